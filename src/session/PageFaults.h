#pragma once
// Pages that cannot exist: no room left between the margins, a paper of no
// size, a length no page can have. The command line refuses to write them
// (unless asked to) and check reports them; the window can ask the same
// question of the page it is about to write.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/Conversions.h"
#include "engine/DocumentStream.h"
#include "keywords/MarginKeywords.h"
#include "page/Page.h"
#include "session/DesiredValues.h"
#include "session/PageMode.h"

namespace tavirel {

// The longest length a page can have, in twips: 22 inches, the largest paper
// RTF writers offer (Word refuses more, LibreOffice's dialog too).
inline constexpr std::int32_t LongestPageTwips = 31680;

// What makes a page impossible, as readers lay it out: a missing section
// word takes its document word, then the readers' default (the keyword
// table), and top and bottom margins count by their size (Word writes a
// negative one for a text that does not move with the header):
// - NoSize: a paper or section size of 0 or less;
// - Negative: a margin, header or footer distance or tab below 0 (top and
//   bottom margins may be negative);
// - TooLong: a length whose size exceeds LongestPageTwips;
// - NoRoom: margins that leave no room, left + right at least the width or
//   top + bottom at least the height, for the document words (paperw,
//   margl...) and the section words (pgwsxn, marglsxn...) alike.
// Only faults that involve a written value count (a section word in force
// through its document word counts as written when that one is): a page the
// write leaves as it was is the document's own business.
enum class FaultKind { NoSize, Negative, TooLong, NoRoom };
struct FaultFacts {
    FaultKind kind = FaultKind::NoRoom;
    // The keyword (MarginKeywords index) whose value is in force, and that
    // value: one for a single length; for NoRoom, the two margins, the
    // width or height they leave no room in, then the gutter that widens one
    // of them (MarginCount when none does).
    std::array<std::size_t, 4> words{};
    std::array<std::int32_t, 4> twips{};
    bool operator==(const FaultFacts&) const = default;
};

// The faults of page, each once. Never raises.
std::vector<FaultFacts> FaultsOfPage(const WrittenPage& page);

// A fault in keywords and twips, as check reports it: "paperw 0 : taille
// nulle ou négative", "margl -567 : longueur négative", "margl 99999 :
// au-delà de 31680 twips (22 pouces), la plus grande page", "margl 6236 +
// margr 6236 ≥ paperw 11906 : aucune place pour le texte".
std::u16string KeywordText(const FaultFacts& fault);

// The same in the user's words, each length named as the window's row names
// it and given in centimetres: "marge gauche 11,00 cm + marge droite
// 11,00 cm ≥ largeur du papier 21,00 cm".
std::u16string UserText(const FaultFacts& fault, const NumberFormat& numbers);

// The name of keyword index's row in a sentence: "marge gauche", "largeur du
// papier", "marge gauche de la section"; it follows from the side it
// measures and its scope.
std::u16string RowName(std::size_t index);

// The KeywordText of each of FaultsOfPage(page).
std::vector<std::u16string> PageFaults(const WrittenPage& page);

// A fault of one section of a document.
struct PageFault {
    std::size_t section = 1;  // 1 for the first section
    std::u16string text;  // see KeywordText
    FaultFacts facts;
};

// The page section has in a copy written with request in mode: complete
// mode's (CompletedPage), or by the exact rewrite each value the section
// writes equal to the document's first (first) taking the one asked.
WrittenPage PageInCopy(
    const SectionValues& section, const FoundDigits& first, const PageRequest& request, ApplyMode mode);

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

// The message that refuses faults (not empty), in the user's words (see
// UserText): "La page ne peut pas exister : marge gauche 11,00 cm + marge
// droite 11,00 cm ≥ largeur du papier 21,00 cm", "La page de la section 2 ne
// peut pas exister : ...", followed by how many more there are. withKeywords
// adds the keywords and twips in brackets after the first fault, for the
// command line: "(margl 6237 + margr 6237 ≥ paperw 11906)".
std::u16string ImpossiblePageMessage(
    const std::vector<PageFault>& faults, const NumberFormat& numbers, bool withKeywords = false);

}  // namespace tavirel
