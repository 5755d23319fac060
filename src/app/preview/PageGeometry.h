#pragma once
// The page the fifteen margin values describe, without Qt: paper size, the
// four margins, the header and footer distances, and whether they make a page
// at all. The page preview draws from it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keywords/MarginKeywords.h"
#include "page/Page.h"

namespace tavirel {

// One twips value per keyword in MarginKeywords order; nothing where not set.
using PageValues = PageTwips;

// One text per keyword in MarginKeywords order: twips as typed, or the digits
// a document writes; the empty text where there is none.
using PageTexts = PerKeyword<std::u16string>;

// The value of a twips text read as TextToInteger reads it; nothing for the
// empty text or a text that is not a whole number (one still being typed).
std::optional<std::int32_t> TwipsValue(std::u16string_view text);

PageValues ReadPageValues(const PageTexts& texts);

// The values an opened document carries once the desired values are applied,
// keyword by keyword as the exact rewrite applies them (see RewrittenPage in
// page/Page.h).
PageValues ValuesAfterApply(const PageValues& desired, const PageValues& current);

// In twips. Header and footer distances are measured from the top and bottom
// edges of the paper.
struct PageDescription {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t header = 0;
    std::int32_t footer = 0;
    // False when no page can be laid out: a size not above zero, a margin or
    // distance below zero, margins that leave no room between them, or a
    // header or footer distance beyond the paper.
    bool makesPage = false;

    bool operator==(const PageDescription&) const = default;
};

// What RTF readers lay out where neither the section nor the document sets a
// value (the keyword table's readers' values): a US Letter page with
// 1440-twips margins.
inline constexpr PageDescription AssumedPage = [] {
    const auto twips = [](PageSide side) { return MarginKeywords[KeywordOf(side, WordScope::Document)].readerTwips; };
    return PageDescription{twips(PageSide::Width), twips(PageSide::Height), twips(PageSide::Left),
        twips(PageSide::Right), twips(PageSide::Top), twips(PageSide::Bottom),
        MarginKeywords[KeywordOf(PageSide::Header, WordScope::Section)].readerTwips,
        MarginKeywords[KeywordOf(PageSide::Footer, WordScope::Section)].readerTwips, true};
}();

// The section's size and margins where they are set, else the document's,
// else AssumedPage's. The default tab width plays no part.
PageDescription DescribePage(const PageValues& values);

// The first section's page in a copy written in complete mode, as the page
// model gives it: each desired value where one is set, else the document's,
// with the sizes turned to the orientation asked. currentLandscape is the
// document's "\landscape" (or its first section's "\lndscpsxn").
PageDescription CompletedPage(
    const PageValues& desired, const PageValues& current, bool currentLandscape, PageOrientation orientation);

}  // namespace tavirel
