#pragma once
// Each keyword's value where a document writes none, as the keyword table
// gives it.

#include <array>
#include <cstdint>

#include "keywords/MarginKeywords.h"

namespace tavirel {

// Each keyword's value when the document has none, in MarginKeywords order.
// A section word ("\pgwsxn"...) takes the value of its document word first
// (see SectionFallback); these are the values when that is missing too.
inline constexpr PerKeyword<std::int32_t> ReaderDefaultTwips = [] {
    PerKeyword<std::int32_t> twips{};
    for (std::size_t i = 0; i < MarginCount; ++i)
        twips[i] = MarginKeywords[i].readerTwips;
    return twips;
}();

}  // namespace tavirel
