#pragma once
// Whether documents already carry the page asked, for pipelines: every
// section compared with the desired values and the orientation.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/DocumentStream.h"
#include "session/DesiredValues.h"

namespace tavirel {

// What each reader lays out for a keyword, in twips.
struct ReaderTwips {
    std::int32_t libreOffice = 0;
    std::int32_t abiWord = 0;
    std::int32_t word = 0;
    bool operator==(const ReaderTwips&) const = default;
};

// One place where a section's page differs from the page asked.
struct PageDifference {
    std::size_t section = 1;  // 1 for the first section
    // The keyword's index in MarginKeywords, or nothing for the orientation
    // and for a fault or a note.
    std::optional<std::size_t> keyword;
    // A keyword's difference: the number the section has written (nothing
    // when it is missing or damaged), a damaged one as written ("-x", "…"
    // after it when more was written), what each reader lays out where one
    // lays out other than what is written (always for a missing word), and
    // the value wanted.
    std::optional<std::int32_t> found;
    std::string damaged;
    std::optional<ReaderTwips> readers;
    std::int32_t wanted = 0;
    // The orientation's difference: whether the section is landscape, and
    // whether it is wanted so.
    bool landscape = false;
    bool wantedLandscape = false;
    // A page asked that cannot exist (see PageFaults): what is wrong, in
    // French; the rest is then unused.
    std::string fault;
    // A difference said in words, in French ("\\landscape avec une taille
    // portrait": a flag that contradicts the sizes); the rest is then unused.
    std::string note;
    // A note rather than a failure unless the check is strict: what AbiWord
    // alone lays out otherwise (it ignores gutters and a section size
    // without the paper size, and prints a blank page for a negative top or
    // bottom margin), and mirror margins not asked that swap the sides asked.
    bool minor = false;
};

// Compares every section of the document at path with request, as readers
// lay it out: a missing word counts as the value readers take in its place
// (a section word as its document word, then the readers' default), and
// differs where one reader lays it out otherwise (no margl: LibreOffice 1440,
// AbiWord and Word 1800). A document margin word is not judged in a section
// that has its own (no reader uses it there); "\\guttersxn" is Word's alone
// (LibreOffice takes "\\gutter", AbiWord no gutter); a negative top or
// bottom margin in force is a difference of AbiWord's, which prints a blank
// page for it. A section's orientation is judged by its sizes,
// and a flag against them is a difference of its own; a
// damaged one always differs, and the sizes are wanted turned for a section
// that stays (Keep) or is asked landscape, as complete mode writes them.
// Orientation Keep accepts either orientation. A document word (see
// IsSectionKeyword) that differs the same way in several sections is given
// once, in the first. The page asked is also checked with PageFaults (each
// fault given once), since a copy cannot carry a page that cannot exist.
// Returns the differences in section order, each section's in keyword
// order, the orientation, then the faults. Raises like ReadDocument.
std::vector<PageDifference> CheckDocument(const std::string& path, const PageRequest& request);

// CheckDocument handing each difference to receiver as it is found, in
// fixed memory whatever the number of sections.
using PageDifferenceReceiver = std::function<void(const PageDifference& difference)>;
void CheckDocument(const std::string& path, const PageRequest& request, const PageDifferenceReceiver& receiver);
// The same for the desired values, the orientation and the mirror margins
// asked (see PageRequestFor).
void CheckDocument(const std::string& path, const DesiredValues& values, PageOrientation orientation,
    std::optional<bool> mirror, const PageDifferenceReceiver& receiver);

}  // namespace tavirel
