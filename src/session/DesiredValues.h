#pragma once
// The desired values as they travel through the session: twips, or nothing
// where a copy keeps the document's number. Texts stay at the edges (the
// window's fields, the settings file, the command line's arguments), each read
// once into twips; the session writes the digits a copy receives once.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "keywords/MarginKeywords.h"

namespace tavirel {

// One keyword's desired value: its twips, or nothing to keep the document's.
using DesiredValue = std::optional<std::int32_t>;
using DesiredValues = PerKeyword<DesiredValue>;

// The desired twips texts of the window's fields, one per keyword, as typed.
using DesiredTexts = PerKeyword<std::u16string>;

// Reads the window's texts: each non-empty text must be a whole number (the
// first that is not raises "'%s' n'est pas une valeur entière correcte");
// an empty text keeps the document's number.
DesiredValues CheckDesiredTexts(const DesiredTexts& typed);

// Each page word that is one for the page in complete mode (the margins and
// the gutter, see SideRules) and the section word that takes its value, as
// the keyword table pairs them (the same side, document and section).
inline constexpr auto SectionMarginPairs = [] {
    constexpr auto paired = [](std::size_t i) {
        return IsSectionKeyword(i) && RulesOf(MarginKeywords[i].side).oneForThePage && SectionFallback(i) != i;
    };
    constexpr std::size_t count = [paired] {
        std::size_t n = 0;
        for (std::size_t i = 0; i < MarginCount; ++i)
            n += paired(i) ? 1 : 0;
        return n;
    }();
    std::array<std::pair<std::string_view, std::string_view>, count> pairs{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (paired(i))
            pairs[n++] = {MarginKeywords[SectionFallback(i)].key, MarginKeywords[i].key};
    return pairs;
}();

// Which desired values the user chose for the document now open, one flag
// per keyword: typed, or filled by a paper format, since it was opened.
using ChosenRows = PerKeyword<bool>;

// The desired values a complete-mode copy receives (as values or as the
// texts the window shows): the paper and margins as typed (each section gets
// them), the section margins being those of the page, so that readers cannot
// lay out two pages; the header and footer distances and the default tab
// only where chosen, each section keeping its own otherwise (an empty value
// keeps the document's).
template <class Value>
PerKeyword<Value> CompleteModeValues(const PerKeyword<Value>& typed, const ChosenRows& chosen)
{
    PerKeyword<Value> values = typed;
    for (const auto& [page, section] : SectionMarginPairs)
        values[MarginKeywordIndex(section)] = typed[MarginKeywordIndex(page)];
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (RulesOf(MarginKeywords[i].side).writtenOnlyWhenChosen && !chosen[i])
            values[i] = Value{};
    return values;
}

}  // namespace tavirel
