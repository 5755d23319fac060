#pragma once
// The page-geometry control words Tavirel reads and rewrites, one row each
// with every fact any layer needs of it, in the one order every list of them
// follows: the window's rows, the settings file, the command line's options
// and its reports. Everything else is derived from this table: the words the
// lexer reports, the value a missing word takes, the page the words describe,
// the options, the help, the completion and the manual's list.
//
// To add a keyword:
//  1. add its row here, in the place its window row takes; its window
//     description also in po/en.po (the catalogue_complete test says so);
//  2. a new PageSide: its rules in RulesOf (the compiler asks), and its effect
//     on the page in page/Page.cpp (where it moves the text, what readers
//     lay out without it) and, for the window's drawing, app/preview;
//  3. the tests that write out every keyword on purpose, as checks of the
//     table rather than copies of it, fail to compile or fail until told of
//     it: the settings defaults (settings/tests/SettingsFileTest.cpp), the
//     shown values (engine/tests/MarginValuesTest.cpp), the command line's
//     full outputs (cli/tests/CliTest.cpp), and the reference engine, the
//     tests' oracle (engine/tests/reference/Margins.cpp);
//  4. the README names each keyword (the readme_lists test checks it).
// The lexer, show, apply in both modes, check, the settings file, the
// options, --help, the completion and the manual page's list follow the
// table by themselves (cli/tests/KeywordRowsTest.cpp proves it of a
// scratch row).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "convert/Translation.h"

namespace tavirel {

// What a keyword measures on the page.
enum class PageSide : unsigned char {
    Width,  // of the paper
    Height,
    Left,  // margins
    Right,
    Top,
    Bottom,
    Header,  // from the top edge to the header
    Footer,  // from the bottom edge to the footer
    Tab,  // the default tab width: no part of the page
    Gutter,  // the binding gutter, added to the left margin (see "\rtlgutter", "\gutterprl")
};

// The rules that follow from what a keyword measures, decided here once for
// every layer: a new side must say each (the switch makes the compiler ask).
struct SideRules {
    // A margin: --margins sets it, and keeping the text block computes it.
    bool margin = false;
    // In complete mode, one value for the page: the section word takes the
    // document word's value, so that readers cannot lay out two pages.
    bool oneForThePage = false;
    // In complete mode, written to every section only once the user chose
    // it since the document was opened; until then each section keeps its own.
    bool writtenOnlyWhenChosen = false;
};

constexpr SideRules RulesOf(PageSide side)
{
    switch (side) {
    case PageSide::Width:
    case PageSide::Height:
        return {};
    case PageSide::Left:
    case PageSide::Right:
    case PageSide::Top:
    case PageSide::Bottom:
        return {.margin = true, .oneForThePage = true};
    case PageSide::Gutter:
        return {.oneForThePage = true};
    case PageSide::Header:
    case PageSide::Footer:
    case PageSide::Tab:
        return {.writtenOnlyWhenChosen = true};
    }
    return {};
}

// Whether the word is set once for the whole document or by each section
// ("\sectd" brings a section's words back to their defaults).
enum class WordScope : unsigned char { Document, Section };

// How the window shows the keyword's row.
struct WindowRowFacts {
    std::u16string_view description;  // French, marked for translation
    bool longLabel = false;  // the current value stands clear of a long keyword label
    int keywordRaise = 0;  // pixels the keyword label stands above the row
    bool caretToEndAfterWrite = false;  // the twips field's caret goes to the end once filled
};

struct MarginKeyword {
    std::string_view key;  // settings key, command-line option and RTF name: "paperw"
    std::string_view controlWord;  // as RTF writes it: "\paperw"
    std::string_view defaultTwips;  // the settings default: an A4 page, and no gutter asked
    PageSide side;
    WordScope scope;
    // What readers lay out when neither this word nor the document word it
    // falls back to is written. LibreOffice 7.4 (readerTwips): a US Letter
    // page with its text 1440 twips from each edge; AbiWord 3.0 and Word
    // (wordTwips), following the defaults of Microsoft's RTF reference, put
    // the text 1800 twips from the left and right edges.
    std::int32_t readerTwips;
    std::int32_t wordTwips;
    WindowRowFacts window;
    // A document word that LibreOffice reads as the section's: "\sectd"
    // takes it away, so complete mode writes it in every section too.
    bool sectionInLibreOffice = false;
};

inline constexpr std::array MarginKeywords{
    MarginKeyword{"paperw", "\\paperw", "11906", PageSide::Width, WordScope::Document, 12240, 12240,
        {TrMark(u"Largeur papier en TWIPS (défault :12240).")}},
    MarginKeyword{"paperh", "\\paperh", "16838", PageSide::Height, WordScope::Document, 15840, 15840,
        {TrMark(u"Hauteur papier en TWIPS (défault :15840).")}},
    MarginKeyword{"margl", "\\margl", "1418", PageSide::Left, WordScope::Document, 1440, 1800,
        {.description = TrMark(u"Marge gauche en TWIPS (défault :1800)."), .caretToEndAfterWrite = true}},
    MarginKeyword{"margr", "\\margr", "1134", PageSide::Right, WordScope::Document, 1440, 1800,
        {TrMark(u"Marge droite en TWIPS (défault :1800).")}},
    MarginKeyword{"margt", "\\margt", "851", PageSide::Top, WordScope::Document, 1440, 1440,
        {TrMark(u"Marge haute en TWIPS (défault :1440).")}},
    MarginKeyword{"margb", "\\margb", "794", PageSide::Bottom, WordScope::Document, 1440, 1440,
        {TrMark(u"Marge basse en TWIPS (défault :1440).")}},
    MarginKeyword{"headery", "\\headery", "28", PageSide::Header, WordScope::Section, 720, 720,
        {TrMark(u"En-Tête en TWIPS (défault :720).")}},
    MarginKeyword{"footery", "\\footery", "400", PageSide::Footer, WordScope::Section, 720, 720,
        {TrMark(u"Pied de Page en TWIPS (défault :720).")}},
    MarginKeyword{"pgwsxn", "\\pgwsxn", "11906", PageSide::Width, WordScope::Section, 12240, 12240,
        {TrMark(u"Largeur de la section en TWIPS")}},
    MarginKeyword{"pghsxn", "\\pghsxn", "16838", PageSide::Height, WordScope::Section, 15840, 15840,
        {TrMark(u"Hauteur de la section en TWIPS")}},
    MarginKeyword{"marglsxn", "\\marglsxn", "1418", PageSide::Left, WordScope::Section, 1440, 1800,
        {TrMark(u"Marge gauche de la section en TWIPS"), true}},
    MarginKeyword{"margtsxn", "\\margtsxn", "851", PageSide::Top, WordScope::Section, 1440, 1440,
        {TrMark(u"Marge haute de la section en TWIPS"), true}},
    MarginKeyword{"margrsxn", "\\margrsxn", "1134", PageSide::Right, WordScope::Section, 1440, 1800,
        {TrMark(u"Marge droite de la section en TWIPS"), true, 3}},
    MarginKeyword{"margbsxn", "\\margbsxn", "794", PageSide::Bottom, WordScope::Section, 1440, 1440,
        {TrMark(u"Marge basse de la section en TWIPS"), true}},
    MarginKeyword{"deftab", "\\deftab", "1134", PageSide::Tab, WordScope::Document, 720, 720,
        {TrMark(u"Largeur tab par défaut (720) en TWIPS"), true}},
    // LibreOffice and Word add the gutter to the margin it widens; AbiWord
    // lays the page out without it.
    MarginKeyword{"gutter", "\\gutter", "", PageSide::Gutter, WordScope::Document, 0, 0,
        {TrMark(u"Reliure en TWIPS (défault :0).")}, true},
    MarginKeyword{"guttersxn", "\\guttersxn", "", PageSide::Gutter, WordScope::Section, 0, 0,
        {TrMark(u"Reliure de la section en TWIPS"), true}},
#ifdef TAVIREL_SCRATCH_KEYWORD
    // The space between columns: a row only in the build that proves a new
    // row is followed everywhere (option TAVIREL_SCRATCH_KEYWORD).
    MarginKeyword{"colsx", "\\colsx", "", PageSide::Tab, WordScope::Section, 720, 720,
        {TrMark(u"Espace entre colonnes en TWIPS"), true}},
#endif
};

inline constexpr std::size_t MarginCount = MarginKeywords.size();

// One T per margin keyword, in MarginKeywords order: every list of one
// thing per keyword is one of these.
template <class T>
using PerKeyword = std::array<T, MarginCount>;

// Whether the keyword is a section word, which each section sets for itself;
// the others are document words, set once for the whole document.
constexpr bool IsSectionKeyword(std::size_t index) { return MarginKeywords[index].scope == WordScope::Section; }

// The position of key in MarginKeywords, or MarginCount when no keyword has it.
constexpr std::size_t MarginKeywordIndex(std::string_view key)
{
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (MarginKeywords[i].key == key)
            return i;
    return MarginCount;
}

// The keyword measuring side with scope, or MarginCount when none does.
constexpr std::size_t KeywordOf(PageSide side, WordScope scope)
{
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (MarginKeywords[i].side == side && MarginKeywords[i].scope == scope)
            return i;
    return MarginCount;
}

// The document word a missing section word takes its value from (the one
// measuring the same side), or index itself for the words that have none.
constexpr std::size_t SectionFallback(std::size_t index)
{
    const MarginKeyword& word = MarginKeywords[index];
    if (word.scope == WordScope::Document)
        return index;
    const std::size_t document = KeywordOf(word.side, WordScope::Document);
    return document == MarginCount ? index : document;
}

// The margin keywords, of the page and of the sections (see SideRules).
constexpr bool IsMarginKeyword(std::size_t index) { return RulesOf(MarginKeywords[index].side).margin; }

// The page-size keywords (paper and section).
constexpr bool IsSizeKeyword(std::size_t index)
{
    return MarginKeywords[index].side == PageSide::Width || MarginKeywords[index].side == PageSide::Height;
}

namespace keyword_checks {

constexpr bool ControlWordsFollowKeys()
{
    for (const MarginKeyword& word : MarginKeywords)
        if (word.controlWord.size() != word.key.size() + 1 || word.controlWord[0] != '\\' ||
            word.controlWord.substr(1) != word.key)
            return false;
    return true;
}
static_assert(ControlWordsFollowKeys(), "a control word is its key after a backslash");

constexpr bool KeysAreUnique()
{
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (MarginKeywordIndex(MarginKeywords[i].key) != i)
            return false;
    return true;
}
static_assert(KeysAreUnique(), "each key names one keyword");

}  // namespace keyword_checks

}  // namespace tavirel
