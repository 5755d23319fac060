#pragma once
// Pages that cannot exist: no room left between the margins, a paper of no
// size, a length no page can have. The command line refuses to write them
// (unless asked to) and check reports them; the window can ask the same
// question of the page it is about to write.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/DocumentStream.h"
#include "keywords/MarginKeywords.h"
#include "page/Page.h"
#include "session/DesiredValues.h"
#include "session/PageMode.h"

namespace tavirel {

// The longest length a page can have, in twips: 22 inches, the largest paper
// RTF writers offer (Word refuses more, LibreOffice's dialog too).
inline constexpr std::int32_t LongestPageTwips = 31680;

// What makes page impossible, as readers lay it out: a missing section word
// takes its document word, then the readers' default (the keyword table), and
// top and bottom margins count by their size (Word writes a negative one for
// a text that does not move with the header). Each fault is one French
// sentence naming the words and their values:
// - a paper or section size of 0 or less: "paperw 0 : taille nulle ou négative";
// - a margin, header or footer distance or tab below 0 (top and bottom
//   margins may be negative): "margl -567 : longueur négative";
// - a length whose size exceeds LongestPageTwips: "margl 99999 : au-delà de
//   31680 twips (22 pouces), la plus grande page";
// - margins that leave no room, left + right at least the width or top +
//   bottom at least the height, for the document words (paperw, margl...) and
//   the section words (pgwsxn, marglsxn...) alike: "margl 6236 + margr 6236
//   ≥ paperw 11906 : aucune place pour le texte".
// Only faults that involve a written value count (a section word in force
// through its document word counts as written when that one is): a page the
// write leaves as it was is the document's own business. Never raises.
std::vector<std::u16string> PageFaults(const WrittenPage& page);

// A fault of one section of a document.
struct PageFault {
    std::size_t section = 1;  // 1 for the first section
    std::u16string text;  // see PageFaults
};

// Reads a document's sections into the receiver it is given.
using SectionReader = std::function<void(const SectionReceiver& receiver)>;

// The faults of every section readSections hands over once values are
// applied in mode, each text given once (in the first section that has it);
// first holds the document's current values, which the default mode
// rewrites. Raises what readSections raises.
std::vector<PageFault> SectionPageFaults(
    const FoundDigits& first, const SectionReader& readSections, const DesiredValues& values, const PageMode& mode);

// The faults of every section of the document at path once values are
// applied in mode, as SectionPageFaults gives them. Raises like
// ReadDocument, "« NAME » n'est pas un document RTF." included.
std::vector<PageFault> PageFaultsAfterApply(const std::string& path, const DesiredValues& values, const PageMode& mode);
// PageFaultsAfterApply of a document already read by ScanForApply in mode.
struct ScannedDocument;
std::vector<PageFault> PageFaultsAfterApply(
    const ScannedDocument& scanned, const DesiredValues& values, const PageMode& mode);

// The message that refuses faults (not empty): "page impossible, section 2 :
// margl 6236 + margr 6236 ≥ paperw 11906 : aucune place pour le texte",
// followed by how many more there are.
std::u16string ImpossiblePageMessage(const std::vector<PageFault>& faults);

}  // namespace tavirel
