#pragma once
// A lexer over the code units of an RTF document (bytes for Windows-1252 and
// UTF-8, 16-bit units for UTF-16) that knows what RTF readers know: control
// words with their parameter, control symbols ("\\", "\{", "\}", "\'hh" and
// the rest), groups, destinations, and "\binN" followed by N raw units that
// are data, never text.
//
// It reports the words Tavirel needs (the margin keywords, and the few words
// that shape sections and orientation) with their parameter exactly as
// written and where they stand: inside a destination readers never apply to
// the page, or after the document's closing brace; and each run of binary
// data. The document is fed in pieces of any size; a construct cut by the
// end of a piece is left for the next one, except the digits of a parameter
// longer than any number RTF allows, which are read past in fixed memory.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include <emmintrin.h>

#include "keywords/MarginKeywords.h"

namespace tavirel {

// The words the lexer reports: the fifteen margin keywords (their index in
// MarginKeywords), then these.
enum LexedWord : std::size_t {
    WordSect = MarginCount,  // "\sect": the end of a section
    WordSectd,  // "\sectd": section properties back to their defaults
    WordLandscape,  // "\landscape": the document's pages are landscape
    WordLndscpsxn,  // "\lndscpsxn": this section's pages are landscape
    WordMargmirror,  // "\margmirror": left and right margins swap on even pages
    WordMargmirsxn,  // "\margmirsxn": the same for this section only
    WordRtlgutter,  // "\rtlgutter": the gutter widens the right margin
    WordGutterprl,  // "\gutterprl": the gutter widens the top margin
    WordPard,  // "\pard", "\plain" and "\par": the text of a section has begun
    WordPlain,
    WordPar,
    LexedWordCount
};

inline constexpr std::array<std::string_view, LexedWordCount - MarginCount> OtherLexedWords{"sect", "sectd",
    "landscape", "lndscpsxn", "margmirror", "margmirsxn", "rtlgutter", "gutterprl", "pard", "plain", "par"};

// A parameter has at most this many digits; a longer one is damaged and the
// lexer reads past its digits without keeping them.
inline constexpr std::size_t MaxParameterDigits = 10;
// A damaged parameter cut by the end of a piece is read past only once its
// token holds more than this many units of it ("-" and digits), so that what
// is shown of it, and whether more was written, do not hang on where the
// pieces end.
inline constexpr std::size_t KeptParameterUnits = 12;

template <class Unit>
struct KeywordToken {
    std::size_t keyword;  // a LexedWord: below MarginCount, the index in MarginKeywords
    std::size_t begin;  // the backslash, in the piece
    std::size_t end;  // just after the parameter (or the end of the piece, see digitsContinue)
    std::basic_string_view<Unit> digits;  // "-"? and the digits that follow the name, as written
    // After a "\*" or a destination word such as "\fonttbl" in a group that
    // has not closed since.
    bool inIgnorableDestination;
    bool afterDocument;  // after the brace that closes the document's group
    // The parameter runs on past the end of the piece with more than
    // MaxParameterDigits digits; the rest reaches the visitor's parameterRest.
    bool digitsContinue;
    // Inside the page-style table "{\*\pgdsctbl ...}" that LibreOffice and
    // OpenOffice write and read (a destination too).
    bool inPageStyleTable;
};

namespace lexer_detail {

inline bool IsLetter(unsigned c) { return (c | 0x20u) - 'a' < 26u; }
inline bool IsDigit(unsigned c) { return c - '0' < 10u; }
inline bool IsBlank(unsigned c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

template <class Unit>
bool NameIs(const Unit* name, std::size_t length, std::string_view word)
{
    if (word.size() != length)
        return false;
    for (std::size_t k = 0; k < length; ++k)
        if (static_cast<unsigned>(name[k]) != static_cast<unsigned char>(word[k]))
            return false;
    return true;
}

// The name of reported word i.
constexpr std::string_view LexedWordName(std::size_t i)
{
    return i < MarginCount ? MarginKeywords[i].key : OtherLexedWords[i - MarginCount];
}

// What every reported word's name has, so that most words are passed over
// after one look: its length range and the set of its first letters.
struct LexedNameFilter {
    std::size_t shortest = SIZE_MAX;
    std::size_t longest = 0;
    std::uint32_t firstLetters = 0;  // bit c - 'a'

    bool MayMatch(unsigned first, std::size_t length) const
    {
        return length >= shortest && length <= longest && first - 'a' < 26u && (firstLetters >> (first - 'a') & 1u);
    }
};

inline constexpr LexedNameFilter LexedNames = [] {
    LexedNameFilter filter;
    for (std::size_t i = 0; i < LexedWordCount; ++i) {
        const std::string_view name = LexedWordName(i);
        filter.shortest = std::min(filter.shortest, name.size());
        filter.longest = std::max(filter.longest, name.size());
        filter.firstLetters |= std::uint32_t{1} << (name[0] - 'a');
    }
    return filter;
}();

// The reported words of each first letter and length (index (first - 'a') *
// LexedShapeLengths + length), one bit each: most names that pass the filter
// above have none, the others one to four.
inline constexpr std::size_t LexedShapeLengths = LexedNames.longest + 1;
static_assert(LexedWordCount <= 32, "one bit per reported word");
inline constexpr std::array<std::uint32_t, 26 * LexedShapeLengths> LexedWordsByShape = [] {
    std::array<std::uint32_t, 26 * LexedShapeLengths> words{};
    for (std::size_t i = 0; i < LexedWordCount; ++i) {
        const std::string_view name = LexedWordName(i);
        words[static_cast<std::size_t>(name[0] - 'a') * LexedShapeLengths + name.size()] |= std::uint32_t{1} << i;
    }
    return words;
}();

// The reported word whose name is exactly the given letters, or LexedWordCount.
template <class Unit>
std::size_t WordNamed(const Unit* name, std::size_t length)
{
    const auto first = static_cast<unsigned>(name[0]);
    if (!LexedNames.MayMatch(first, length))
        return LexedWordCount;
    for (std::uint32_t words = LexedWordsByShape[(first - 'a') * LexedShapeLengths + length]; words != 0;
         words &= words - 1) {
        const auto i = static_cast<std::size_t>(__builtin_ctz(words));
        if (NameIs(name, length, LexedWordName(i)))
            return i;
    }
    return LexedWordCount;
}

// Control symbols that stand for a character of the text: "\'hh", "\\",
// "\{", "\}", "\~", "\_", "\-", and a backslash before a line break (a
// paragraph mark).
inline bool IsTextSymbol(unsigned c)
{
    return c == '\'' || c == '\\' || c == '{' || c == '}' || c == '~' || c == '_' || c == '-' || c == '\r' || c == '\n';
}

// Control words that write a character or a table row, so that the text has
// begun where they stand.
inline constexpr auto TextWords = std::to_array<std::string_view>(
    {"bullet", "cell", "chdate", "chpgn", "emdash", "emspace", "endash", "enspace", "ldblquote", "line", "lquote",
        "page", "qmspace", "rdblquote", "row", "rquote", "sectnum", "tab", "trowd", "u"});

// The letters a text word starts with, one bit each from 'a'.
inline constexpr std::uint32_t TextWordFirstLetters = [] {
    std::uint32_t letters = 0;
    for (const std::string_view word : TextWords)
        letters |= std::uint32_t{1} << (word[0] - 'a');
    return letters;
}();

template <class Unit>
bool IsTextWord(const Unit* name, std::size_t length)
{
    // Most words, the page words among them, start with another letter.
    const unsigned first = static_cast<unsigned>(name[0]) - 'a';
    if (first >= 26u || ((TextWordFirstLetters >> first) & 1u) == 0)
        return false;
    return std::any_of(
        TextWords.begin(), TextWords.end(), [&](std::string_view word) { return NameIs(name, length, word); });
}

// The destination words: from one of these words to the end of its group
// stand header tables, headers and footers, notes, pictures, fields, objects
// and other text that readers never take the page from. Sorted for the
// search.
inline constexpr auto DestinationWords = std::to_array<std::string_view>(
    {"aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnicn", "atnid", "atnparent", "atnref",
        "atntime", "atrfend", "atrfstart", "author", "background", "bkmkend", "bkmkstart", "blipuid", "buptim",
        "category", "colorschememapping", "colortbl", "comment", "company", "creatim", "datafield", "datastore",
        "defchp", "defpap", "do", "doccomm", "docvar", "dptxbxtext", "ebcend", "ebcstart", "factoidname", "falt",
        "fchars", "ffdeftext", "ffentrymcr", "ffexitmcr", "ffformat", "ffhelptext", "ffl", "ffname", "ffstattext",
        "field", "file", "filetbl", "fldinst", "fldrslt", "fldtype", "fname", "fontemb", "fontfile", "fonttbl",
        "footer", "footerf", "footerl", "footerr", "footnote", "formfield", "ftncn", "ftnsep", "ftnsepc", "generator",
        "gridtbl", "header", "headerf", "headerl", "headerr", "hl", "hlfr", "hlinkbase", "hlloc", "hlsrc", "hsv",
        "htmltag", "info", "keycode", "keywords", "latentstyles", "lchars", "levelnumbers", "leveltext", "lfolevel",
        "linkval", "list", "listlevel", "listname", "listoverride", "listoverridetable", "listpicture", "liststylename",
        "listtable", "listtext", "lsdlockedexcept", "manager", "mhtmltag", "mmath", "mmathPr", "nesttableprops",
        "nextfile", "nonesttables", "nonshppict", "objalias", "objclass", "objdata", "object", "objname", "objsect",
        "objtime", "oldcprops", "oldpprops", "oldsprops", "oldtprops", "operator", "panose", "password", "passwordhash",
        "pgdsctbl", "pict", "pn", "pntext", "pntxta", "pntxtb", "printim", "private", "protusertbl", "revtbl", "revtim",
        "rsidtbl", "rxe", "shp", "shpinst", "shppict", "shprslt", "shptxt", "sn", "sp", "stylesheet", "subject", "sv",
        "tc", "template", "themedata", "title", "txe", "ud", "upr", "userprops", "wgrffmtfilter", "xe", "xmlnstbl"});
inline constexpr std::size_t LongestDestinationWord = 18;
// The destination words that start a document's content where they open a
// group ("{\bkmkstart ...}", "{\*\bkmkstart ...}"): bookmarks, fields,
// pictures, objects, notes and the tags of a document that wraps HTML.
// Readers take no page word after them.
inline constexpr auto ContentDestinationWords = std::to_array<std::string_view>(
    {"annotation", "atnid", "atrfend", "atrfstart", "bkmkend", "bkmkstart", "field", "fldinst", "footnote", "htmltag",
        "mhtmltag", "nonshppict", "object", "pict", "rxe", "shp", "shppict", "tc", "txe", "xe"});
// The blanks looked past after a brace for the group's first word.
inline constexpr std::size_t MaxBlanksBeforeWord = 16;

// Each pair of first letters, 'a' to 'z' (index 26 * first + second), and
// the lengths of the destination words that start with it, one bit each: most
// words, the page words among them, are told from every destination word by
// these alone.
inline constexpr std::array<std::uint32_t, 26 * 26> DestinationLengths = [] {
    std::array<std::uint32_t, 26 * 26> lengths{};
    for (const std::string_view word : DestinationWords)
        lengths[static_cast<std::size_t>((word[0] - 'a') * 26 + (word[1] - 'a'))] |= std::uint32_t{1} << word.size();
    return lengths;
}();

// The first three units of the destination words, one bit each (index 27 *
// (26 * first + second) + third, third 26 for a name of two letters): what
// lets the fast path pass over a word without reading its name whole.
inline constexpr std::array<std::uint32_t, (26 * 26 * 27 + 31) / 32> DestinationStarts = [] {
    std::array<std::uint32_t, (26 * 26 * 27 + 31) / 32> starts{};
    for (const std::string_view word : DestinationWords) {
        const std::size_t third = word.size() > 2 ? static_cast<std::size_t>(word[2] - 'a') : 26;
        const std::size_t index = static_cast<std::size_t>((word[0] - 'a') * 26 + (word[1] - 'a')) * 27 + third;
        starts[index / 32] |= std::uint32_t{1} << (index % 32);
    }
    return starts;
}();

static_assert(std::all_of(DestinationWords.begin(), DestinationWords.end(),
                  [](std::string_view word) {
                      return word.size() >= 2 && word.size() <= LongestDestinationWord && word[0] >= 'a' &&
                          word[0] <= 'z' && word[1] >= 'a' && word[1] <= 'z' && (word.size() == 2 || word[2] >= 'a');
                  }),
    "the filters above take two lowercase letters then a third or the name's end");

// Whether the control word whose name starts at name (a letter) may be a
// destination word, from its first three units; available: the units that
// may be read from name. Where fewer are there, it may.
template <class Unit>
bool MayBeDestination(const Unit* name, std::size_t available)
{
    if (available < 3)
        return true;
    const unsigned first = static_cast<unsigned>(name[0]) - 'a';
    const unsigned second = static_cast<unsigned>(name[1]) - 'a';
    if (first >= 26u || second >= 26u)
        return false;
    // Any unit but a lowercase letter may end the name: taken as its end.
    const std::size_t third = std::min(static_cast<unsigned>(name[2]) - 'a', 26u);
    const std::size_t index = (first * 26 + second) * 27 + third;
    return (DestinationStarts[index / 32] >> (index % 32) & 1u) != 0;
}

template <class Unit>
bool InDestinationWords(const Unit* name, std::size_t length)
{
    char letters[LongestDestinationWord];
    for (std::size_t k = 0; k < length; ++k)
        letters[k] = static_cast<char>(name[k]);
    const std::string_view word(letters, length);
    return std::binary_search(DestinationWords.begin(), DestinationWords.end(), word);
}

// Whether a destination word starts with the name's two letters and has its
// length: a look at a table that most names stop at.
template <class Unit>
bool MayBeDestinationNamed(const Unit* name, std::size_t length)
{
    if (length < 2 || length > LongestDestinationWord)
        return false;
    const unsigned first = static_cast<unsigned>(name[0]) - 'a';
    const unsigned second = static_cast<unsigned>(name[1]) - 'a';
    return first < 26u && second < 26u && (DestinationLengths[first * 26 + second] >> length & 1u) != 0;
}

template <class Unit>
bool IsDestination(const Unit* name, std::size_t length)
{
    return MayBeDestinationNamed(name, length) && InDestinationWords(name, length);
}

template <class Unit>
bool IsContentDestination(const Unit* name, std::size_t length)
{
    return std::any_of(ContentDestinationWords.begin(), ContentDestinationWords.end(),
        [&](std::string_view word) { return NameIs(name, length, word); });
}

// The lexer looks for destination words, and text words, only among the
// words it does not report.
static_assert(
    [] {
        for (std::size_t i = 0; i < LexedWordCount; ++i)
            if (std::binary_search(DestinationWords.begin(), DestinationWords.end(), LexedWordName(i)) ||
                std::find(TextWords.begin(), TextWords.end(), LexedWordName(i)) != TextWords.end())
                return false;
        return true;
    }(),
    "a reported word is never a destination word nor a text word");

// The first backslash or brace at or after from, sixteen bytes or eight
// units at a time; size when there is none.
inline std::size_t FindSpecial(const char* data, std::size_t from, std::size_t size)
{
    std::size_t i = from;
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hit =
            _mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close)));
        if (const int mask = _mm_movemask_epi8(hit); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i < size; ++i)
        if (data[i] == '\\' || data[i] == '{' || data[i] == '}')
            return i;
    return size;
}

inline std::size_t FindSpecial(const char16_t* data, std::size_t from, std::size_t size)
{
    std::size_t i = from;
    const __m128i backslash = _mm_set1_epi16(u'\\');
    const __m128i open = _mm_set1_epi16(u'{');
    const __m128i close = _mm_set1_epi16(u'}');
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hit = _mm_or_si128(
            _mm_cmpeq_epi16(v, backslash), _mm_or_si128(_mm_cmpeq_epi16(v, open), _mm_cmpeq_epi16(v, close)));
        if (const int mask = _mm_movemask_epi8(hit); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
    for (; i < size; ++i)
        if (data[i] == u'\\' || data[i] == u'{' || data[i] == u'}')
            return i;
    return size;
}

// The end of the letters that start at from, looked for up to limit (at
// most size); sixteen bytes at a time where the piece allows.
inline std::size_t LettersEnd(const char* data, std::size_t from, std::size_t limit, std::size_t size)
{
    if (from + 16 <= size) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        // A letter once lowered is 'a' to 'z': moved to start at -128, below -128 + 26.
        const __m128i lowered = _mm_sub_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
        const __m128i letters =
            _mm_cmplt_epi8(_mm_xor_si128(lowered, _mm_set1_epi8(static_cast<char>(0x80))), _mm_set1_epi8(-128 + 26));
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(letters)) & 0xFFFFu;
        if (others != 0)
            return std::min(limit, from + static_cast<std::size_t>(__builtin_ctz(others)));
        from += 16;
    }
    while (from < limit && IsLetter(static_cast<unsigned>(data[from])))
        ++from;
    return std::min(from, limit);
}

inline std::size_t LettersEnd(const char16_t* data, std::size_t from, std::size_t limit, std::size_t)
{
    while (from < limit && IsLetter(static_cast<unsigned>(data[from])))
        ++from;
    return from;
}

// The end of the digits that start at from (at most size).
inline std::size_t DigitsEnd(const char* data, std::size_t from, std::size_t size)
{
    for (; from + 16 <= size; from += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
        const __m128i digits =
            _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(v, _mm_set1_epi8('0')), _mm_set1_epi8(static_cast<char>(0x80))),
                _mm_set1_epi8(-128 + 10));
        const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(digits)) & 0xFFFFu;
        if (others != 0)
            return from + static_cast<std::size_t>(__builtin_ctz(others));
    }
    while (from < size && IsDigit(static_cast<unsigned>(data[from])))
        ++from;
    return from;
}

inline std::size_t DigitsEnd(const char16_t* data, std::size_t from, std::size_t size)
{
    while (from < size && IsDigit(static_cast<unsigned>(data[from])))
        ++from;
    return from;
}

// The last name WordNamed was asked about, and its answer: documents write
// the same words again and again ("\par", "\f0", a page word in every
// section), and comparing sixteen bytes at once costs less than the lookup.
template <class Unit>
class LastWord {
public:
    std::size_t Named(const Unit* name, std::size_t length, std::size_t) { return WordNamed(name, length); }
};

template <>
class LastWord<char> {
public:
    // available: the units that may be read from name.
    std::size_t Named(const char* name, std::size_t length, std::size_t available)
    {
        if (available < 16 || length > 16)
            return WordNamed(name, length);
        const __m128i kept = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(length)),
            _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        const __m128i key = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(name)), kept);
        if (length == length_ && _mm_movemask_epi8(_mm_cmpeq_epi8(key, key_)) == 0xFFFF)
            return word_;
        key_ = key;
        length_ = length;
        word_ = WordNamed(name, length);
        return word_;
    }

private:
    __m128i key_ = _mm_setzero_si128();  // the name's units, then zeros
    std::size_t length_ = 0;
    std::size_t word_ = 0;
};

// Whether a control word starting with letter c may be a reported word (the
// first letters of the keyword table's words and the others reported) or
// "\\bin".
inline bool StartsWordOfInterest(unsigned c)
{
    constexpr std::uint32_t kLetters = LexedNames.firstLetters | std::uint32_t{1} << ('b' - 'a');
    return c - 'a' < 26u && ((kLetters >> (c - 'a')) & 1u) != 0;
}

inline std::uint64_t AddDigit(std::uint64_t count, unsigned c)
{
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // A count past any file means data to the end.
    return count > (std::numeric_limits<std::uint64_t>::max() - digit) / 10 ? std::numeric_limits<std::uint64_t>::max()
                                                                            : count * 10 + digit;
}

}  // namespace lexer_detail

// The lexer's events a visitor may leave alone, each doing nothing: a
// visitor derives from this and declares only Keyword(), DocumentClosed()
// and the events it needs (see RtfLexer::Scan).
template <class Unit>
struct IgnoredLexerEvents {
    void Begin(const Unit*, std::size_t) { }
    void End(std::size_t) { }
    void Binary(std::size_t, std::size_t) { }
    void ParameterRest(std::size_t, std::size_t) { }
    void GroupOpened(std::size_t, bool, std::size_t) { }
    void GroupClosed(std::size_t) { }
    void DestinationBegins(std::size_t) { }
    void ContentOpened(std::size_t) { }
    bool watchingText() const { return false; }
    void TextBegins(std::size_t) { }
};

template <class Unit>
class RtfLexer {
public:
    // Scans data[0, size), calling in document order visitor.Keyword(const
    // KeywordToken<Unit>&) for each reported word, visitor.ParameterRest(begin,
    // end) for the digits of a reported word's damaged parameter that ran on
    // from an earlier piece, visitor.Binary(begin, end) for each run of binary data,
    // visitor.GroupOpened(at, destination, depth) for each brace that opens a
    // group (whether the group is a destination from its first word on or
    // stands in one, and the depth outside it), visitor.GroupClosed(at) for
    // each that closes one, and visitor.DestinationBegins(at) where a "\*" or
    // a destination word that is not the first of its group hides the rest
    // of it; visitor.ContentOpened(at) after GroupOpened for a group, outside
    // destinations, that a content destination word opens, alone or after
    // "\*" (see ContentDestinationWords).
    // The visitor's Keyword call, and its DocumentClosed() call when the
    // document's group closes, return false to stop the scan at once.
    //
    // While visitor.watchingText() is true, every control word is read whole
    // and visitor.TextBegins(at) is called at each unit of the document's
    // text met outside destinations: a character other than a blank, a
    // control symbol or a control word that stands for one (see TextWords).
    // Reading words whole costs time, so a visitor watches only as long as
    // it must.
    //
    // Returns how many units were consumed: all of them when last is true
    // (the end of the document), otherwise all but a trailing construct that
    // the next units could still change (at most a control word of
    // LongestCarriedWord units). The caller hands those units again at the
    // start of the next piece. Returns `Stopped` when the visitor stopped.
    template <class Visitor>
    std::size_t Scan(const Unit* data, std::size_t size, bool last, Visitor& visitor);

    static constexpr std::size_t Stopped = std::numeric_limits<std::size_t>::max();
    // The longest construct left for the next piece: a backslash, a name of
    // up to LongestDestinationWord letters, the parameter's units kept and
    // the unit after them.
    static constexpr std::size_t LongestCarriedWord = 1 + lexer_detail::LongestDestinationWord + KeptParameterUnits + 1;

    // Whether the document ended inside binary data whose count ran past it.
    bool inBinaryData() const { return binaryLeft_ > 0; }
    // Whether the document's last unit is a backslash that starts nothing.
    bool endsInLoneBackslash() const { return endsInLoneBackslash_; }
    std::size_t depth() const { return depth_; }
    bool inIgnorableDestination() const { return ignorableDepth_ != 0; }
    bool inPageStyleTable() const { return pageStyleTable_; }

private:
    // Inside the document's group and outside destinations: where text is.
    bool inDocumentText() const { return ignorableDepth_ == 0 && inDocumentGroup_ && !documentEnded_ && depth_ > 0; }

    std::uint64_t binaryLeft_ = 0;
    std::size_t depth_ = 0;
    // The depth inside the group whose end ends the outermost destination, or 0.
    std::size_t ignorableDepth_ = 0;
    bool groupJustOpened_ = false;  // nothing but blanks since the last "{"
    bool starJustRead_ = false;  // the last unit read closed a "\\*" that opened a destination
    bool pageStyleTable_ = false;  // the outermost destination is "pgdsctbl"
    bool inDocumentGroup_ = false;  // the outermost group opened with "{\rtf"
    bool documentEnded_ = false;  // and it has closed
    bool endsInLoneBackslash_ = false;
    bool skippingDigits_ = false;  // inside a damaged parameter cut by the end of a piece
    bool skippingBin_ = false;  // that parameter is the count of "\bin"
    bool restReported_ = false;  // that parameter is a reported word's
    std::uint64_t binCount_ = 0;
    lexer_detail::LastWord<Unit> lastWord_;
};

template <class Unit>
template <class Visitor>
std::size_t RtfLexer<Unit>::Scan(const Unit* data, std::size_t size, bool last, Visitor& visitor)
{
    using namespace lexer_detail;
    std::size_t i = 0;
    if (skippingDigits_) {
        while (i < size && IsDigit(static_cast<unsigned>(data[i]))) {
            if (skippingBin_)
                binCount_ = AddDigit(binCount_, static_cast<unsigned>(data[i]));
            ++i;
        }
        if (restReported_)
            visitor.ParameterRest(std::size_t{0}, i);
        if (i == size && !last)
            return size;
        skippingDigits_ = false;
        if (skippingBin_) {
            skippingBin_ = false;
            if (i < size && data[i] == Unit(' '))
                ++i;
            binaryLeft_ = binCount_;
        }
    }
    while (i < size) {
        if (binaryLeft_ > 0) {
            const std::size_t n = binaryLeft_ < size - i ? static_cast<std::size_t>(binaryLeft_) : size - i;
            visitor.Binary(i, i + n);
            binaryLeft_ -= n;
            i += n;
            continue;
        }
        // A word most often follows another at once or after one blank: the
        // backslash is then found without a search, and no text stands
        // before it.
        const bool nextWord =
            data[i] == Unit('\\') || (i + 1 < size && data[i] == Unit(' ') && data[i + 1] == Unit('\\'));
        const std::size_t special = !nextWord ? FindSpecial(data, i, size) : data[i] == Unit('\\') ? i : i + 1;
        if (groupJustOpened_ && !nextWord) {
            for (std::size_t k = i; k < special; ++k)
                if (!IsBlank(static_cast<unsigned>(data[k]))) {
                    groupJustOpened_ = false;
                    break;
                }
        }
        // Read once for the text before the next special unit and for that
        // unit: only a brace, which is read apart, or TextBegins changes it.
        bool watching = visitor.watchingText() && inDocumentText();
        if (watching && !nextWord) {
            // A tab character is text: readers lay it out as "\tab".
            for (std::size_t k = i; k < special; ++k)
                if (!IsBlank(static_cast<unsigned>(data[k])) || data[k] == Unit('\t')) {
                    visitor.TextBegins(k);
                    watching = visitor.watchingText();
                    break;
                }
        }
        i = special;
        if (i == size)
            break;
        const unsigned c = static_cast<unsigned>(data[i]);
        if (c == '{') {
            // Whether the group is a destination hangs on its first word:
            // read it before telling the visitor.
            bool destination = ignorableDepth_ != 0;
            bool content = false;
            if (!destination) {
                std::size_t k = i + 1;
                while (k < size && k - i <= MaxBlanksBeforeWord && IsBlank(static_cast<unsigned>(data[k])))
                    ++k;
                std::size_t nameEnd = k + 1;
                while (nameEnd < size && nameEnd - k <= LongestDestinationWord &&
                    IsLetter(static_cast<unsigned>(data[nameEnd])))
                    ++nameEnd;
                if (nameEnd >= size && !last && k - i <= MaxBlanksBeforeWord)
                    return i;
                if (k + 1 < size && data[k] == Unit('\\')) {
                    destination = data[k + 1] == Unit('*') || IsDestination(data + k + 1, nameEnd - k - 1);
                    content = destination && IsContentDestination(data + k + 1, nameEnd - k - 1);
                }
                // "{\*\name": the name after the star.
                if (destination && !content && k + 2 < size && data[k + 1] == Unit('*') && data[k + 2] == Unit('\\')) {
                    std::size_t starNameEnd = k + 3;
                    while (starNameEnd < size && starNameEnd - k - 3 <= LongestDestinationWord &&
                        IsLetter(static_cast<unsigned>(data[starNameEnd])))
                        ++starNameEnd;
                    if (starNameEnd >= size && !last)
                        return i;
                    content = IsContentDestination(data + k + 3, starNameEnd - k - 3);
                } else if (destination && k + 2 >= size && data[k + 1] == Unit('*') && !last) {
                    return i;
                }
            }
            visitor.GroupOpened(i, destination, depth_);
            if (content)
                visitor.ContentOpened(i);
            starJustRead_ = false;
            ++depth_;
            groupJustOpened_ = true;
            ++i;
            continue;
        }
        if (c == '}') {
            starJustRead_ = false;
            visitor.GroupClosed(i);
            if (depth_ > 0) {
                if (depth_ == ignorableDepth_) {
                    ignorableDepth_ = 0;
                    pageStyleTable_ = false;
                }
                --depth_;
                if (depth_ == 0 && inDocumentGroup_ && !documentEnded_) {
                    documentEnded_ = true;
                    if (!visitor.DocumentClosed())
                        return Stopped;
                }
            }
            groupJustOpened_ = false;
            ++i;
            continue;
        }
        // A backslash: a control symbol or a control word.
        const std::size_t start = i;
        if (i + 1 >= size) {
            if (!last)
                return start;
            groupJustOpened_ = false;
            endsInLoneBackslash_ = true;
            ++i;
            continue;
        }
        const unsigned next = static_cast<unsigned>(data[i + 1]);
        // Whether this word names a "{\*\name ...}" destination.
        const bool namesStarDestination = starJustRead_;
        starJustRead_ = false;
        if (!IsLetter(next)) {
            if (watching && IsTextSymbol(next))
                visitor.TextBegins(start);
            // "\*" hides the rest of its group from readers, wherever it stands.
            const bool opensDestination = next == '*' && ignorableDepth_ == 0 && depth_ > 0;
            if (opensDestination) {
                ignorableDepth_ = depth_;
                if (!groupJustOpened_)
                    visitor.DestinationBegins(start);
            }
            // "\\", "\{", "\}", "\'hh" and every other symbol: what follows
            // the two units is never a backslash or a brace of their own.
            groupJustOpened_ = false;
            starJustRead_ = opensDestination;
            i += 2;
            continue;
        }
        const bool firstInGroup = groupJustOpened_;
        // Only these letters start a reported word or "\bin"; the letters and
        // digits of any other word hold no backslash or brace to look at,
        // unless the word opens a group, follows a "\*" or may be a
        // destination word outside destinations.
        if (!watching && !firstInGroup && !namesStarDestination && !StartsWordOfInterest(next) &&
            (ignorableDepth_ != 0 || !MayBeDestination(data + i + 1, size - i - 1))) {
            groupJustOpened_ = false;
            i += 2;
            continue;
        }
        std::size_t end = LettersEnd(data, i + 1, std::min(size, i + 2 + LongestDestinationWord), size);
        const std::size_t nameEnd = end;
        const std::size_t nameLength = nameEnd - i - 1;
        // A name longer than any word of interest: what follows is plain,
        // however long the word runs on into the next piece.
        if (nameLength > LongestDestinationWord) {
            groupJustOpened_ = false;
            i = nameEnd;
            if (watching) {
                // The rest of the word, so that its letters and digits are
                // not taken for text.
                while (i < size && IsLetter(static_cast<unsigned>(data[i])))
                    ++i;
                if (i < size && data[i] == Unit('-'))
                    ++i;
                while (i < size && IsDigit(static_cast<unsigned>(data[i])))
                    ++i;
                if (i >= size && !last)
                    return start;
            }
            continue;
        }
        if (end < size && data[end] == Unit('-'))
            ++end;
        const std::size_t digitsBegin = end;
        end = DigitsEnd(data, end, size);
        const bool readPast = end - digitsBegin > MaxParameterDigits && end - nameEnd > KeptParameterUnits;
        // The unit after the parameter decides where the word ends, and a
        // blank after "\binN" is its delimiter, not data. A parameter already
        // too long is damaged whatever follows: once the token holds what is
        // kept of it, its digits are read past.
        if (end >= size && !last && !readPast) {
            starJustRead_ = namesStarDestination;  // the word is read again with the next piece
            return start;
        }
        const bool continues = end >= size && !last;
        groupJustOpened_ = false;
        const Unit* name = data + i + 1;
        const std::size_t word = lastWord_.Named(name, nameLength, size - i - 1);
        // A destination word hides the rest of its group from readers,
        // wherever it stands: the words before it in the group still count.
        bool opensDestination = false;
        if (word == LexedWordCount && ignorableDepth_ == 0 && depth_ > 0 && IsDestination(name, nameLength)) {
            ignorableDepth_ = depth_;
            opensDestination = true;
            if (!firstInGroup)
                visitor.DestinationBegins(start);
        }
        if ((opensDestination || namesStarDestination) && ignorableDepth_ == depth_ &&
            NameIs(name, nameLength, "pgdsctbl"))
            pageStyleTable_ = true;
        if (firstInGroup && depth_ == 1 && NameIs(name, nameLength, "rtf"))
            inDocumentGroup_ = true;
        if (watching && word == LexedWordCount && ignorableDepth_ == 0 && IsTextWord(name, nameLength))
            visitor.TextBegins(start);
        if (word != LexedWordCount) {
            const KeywordToken<Unit> token{word, start, end,
                std::basic_string_view<Unit>(data + nameEnd, end - nameEnd), ignorableDepth_ != 0, documentEnded_,
                continues, pageStyleTable_};
            if (!visitor.Keyword(token))
                return Stopped;
        } else if (nameLength == 3 && NameIs(name, 3, "bin")) {
            std::uint64_t count = 0;
            if (nameEnd < end && data[nameEnd] != Unit('-'))
                for (std::size_t k = nameEnd; k < end; ++k)
                    count = AddDigit(count, static_cast<unsigned>(data[k]));
            if (continues) {
                skippingBin_ = nameEnd == end || data[nameEnd] != Unit('-');
                binCount_ = count;
            } else {
                if (end < size && data[end] == Unit(' '))
                    ++end;
                binaryLeft_ = count;
            }
        }
        if (continues) {
            skippingDigits_ = true;
            restReported_ = word != LexedWordCount;
            return size;
        }
        i = end;
    }
    return size;
}

}  // namespace tavirel
