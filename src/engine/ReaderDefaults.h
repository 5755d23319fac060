#pragma once
// The page RTF readers lay out where a document does not write a word, for
// the preview. Checked with LibreOffice 7.4: a document without any of the
// fifteen words is a US Letter page with its text 1440 twips from the left
// and top edges (not the 1800 of the older RTF texts), and where a section
// repeats a word the last one counts.

#include <array>
#include <cstddef>
#include <cstdint>

#include "keywords/MarginKeywords.h"

namespace tavirel {

// Each keyword's value when the document has none, in MarginKeywords order.
// A section word ("\pgwsxn"...) takes the value of its document word first
// (see SectionFallback); these are the values when that is missing too.
inline constexpr std::array<std::int32_t, MarginCount> ReaderDefaultTwips{
    12240,  // paperw
    15840,  // paperh
    1440,  // margl
    1440,  // margr
    1440,  // margt
    1440,  // margb
    720,  // headery
    720,  // footery
    12240,  // pgwsxn
    15840,  // pghsxn
    1440,  // marglsxn
    1440,  // margtsxn
    1440,  // margrsxn
    1440,  // margbsxn
    720,  // deftab
};

// The document word a missing section word falls back to, or index itself
// for the words that have none.
constexpr std::size_t SectionFallback(std::size_t index)
{
    constexpr std::array<std::size_t, MarginCount> fallback{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 4, 3, 5, 14};
    return fallback[index];
}

}  // namespace tavirel
