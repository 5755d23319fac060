#pragma once
// Whether documents already carry the page asked, for pipelines: every
// section compared with the desired values and the orientation.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/DocumentStream.h"
#include "session/DesiredValues.h"

namespace tavirel {

// One place where a section's page differs from the page asked.
struct PageDifference {
    std::size_t section = 1;  // 1 for the first section
    // The keyword's index in MarginKeywords, or nothing for the orientation.
    std::optional<std::size_t> keyword;
    // As shown: "1800", "absent (1440)", "endommagé ('-x')", "portrait", "paysage".
    std::string found;
    std::string wanted;
    // A page asked that cannot exist (see PageFaults): what is wrong, in
    // French; keyword, found and wanted are then unused.
    std::string fault;
    // A difference said in words, in French ("\\landscape avec une taille
    // portrait": a flag that contradicts the sizes); the rest is then unused.
    std::string note;
};

// Compares every section of the document at path with request, as readers
// lay it out: a missing word counts as the value readers take in its place
// (a section word as its document word, then the readers' default), and
// differs where one reader lays it out otherwise (no margl: LibreOffice 1440,
// AbiWord and Word 1800); a section's orientation is judged by its sizes,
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
