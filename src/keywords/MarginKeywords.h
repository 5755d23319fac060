#pragma once
// The fifteen page-geometry control words Tavirel reads and rewrites, in the
// one order every list of them follows: the window's rows, the settings file,
// the command line's options and its reports.

#include <array>
#include <cstddef>
#include <string_view>

namespace tavirel {

inline constexpr std::size_t MarginCount = 15;

// One T per margin keyword, in MarginKeywords order: every fifteen-slot list
// of the tree is one of these.
template <class T>
using PerKeyword = std::array<T, MarginCount>;

struct MarginKeyword {
    std::string_view key;  // settings key and command-line option: "paperw"
    std::string_view controlWord;  // as RTF writes it: "\paperw"
    std::string_view defaultTwips;  // the settings default: an A4 page
};

inline constexpr PerKeyword<MarginKeyword> MarginKeywords{{
    {"paperw", "\\paperw", "11906"},
    {"paperh", "\\paperh", "16838"},
    {"margl", "\\margl", "1418"},
    {"margr", "\\margr", "1134"},
    {"margt", "\\margt", "851"},
    {"margb", "\\margb", "794"},
    {"headery", "\\headery", "28"},
    {"footery", "\\footery", "400"},
    {"pgwsxn", "\\pgwsxn", "11906"},
    {"pghsxn", "\\pghsxn", "16838"},
    {"marglsxn", "\\marglsxn", "1418"},
    {"margtsxn", "\\margtsxn", "851"},
    {"margrsxn", "\\margrsxn", "1134"},
    {"margbsxn", "\\margbsxn", "794"},
    {"deftab", "\\deftab", "1134"},
}};

// The position of key in MarginKeywords, or MarginCount when no keyword has it.
constexpr std::size_t MarginKeywordIndex(std::string_view key)
{
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (MarginKeywords[i].key == key)
            return i;
    return MarginCount;
}

}  // namespace tavirel
