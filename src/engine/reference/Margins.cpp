/*
 * Finds fifteen page and margin control words in RTF text, reports their values in twips and
 * centimetres, and replaces them. Reading records a token for a keyword, the word with its number
 * exactly as found at its first occurrence; replacing then changes the whole occurrences of that
 * token and leaves the same word with another number alone. So the reader has to run before the
 * replacement, and a keyword without a token is skipped. Keyword indices start at 1, the slots of
 * the arrays at 0.
 */
#include "engine/reference/Margins.h"

#include <emmintrin.h>

#include <limits>
#include <stdexcept>

#include "convert/Error.h"

namespace tavirel::reference {

// Row n has index n and uses slot n - 1. The names have 5 to 8 letters and begin with p, m, h, f
// or d; KeywordIndexOf and ScanMarginWords filter on just that, so a new row outside those limits
// would not be found. The page margins come as left, right, top, bottom, the section ones as left,
// top, right, bottom.
const std::array<KeywordRow, RowCount> KeywordRows = {{
    {1, u"paperw", u"\\paperw", u"11906"},
    {2, u"paperh", u"\\paperh", u"16838"},
    {3, u"margl", u"\\margl", u"1418"},
    {4, u"margr", u"\\margr", u"1134"},
    {5, u"margt", u"\\margt", u"851"},
    {6, u"margb", u"\\margb", u"794"},
    {7, u"headery", u"\\headery", u"28"},
    {8, u"footery", u"\\footery", u"400"},
    {9, u"pgwsxn", u"\\pgwsxn", u"11906"},
    {10, u"pghsxn", u"\\pghsxn", u"16838"},
    {11, u"marglsxn", u"\\marglsxn", u"1418"},
    {12, u"margtsxn", u"\\margtsxn", u"851"},
    {13, u"margrsxn", u"\\margrsxn", u"1134"},
    {14, u"margbsxn", u"\\margbsxn", u"794"},
    {15, u"deftab", u"\\deftab", u"1134"},
}};

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// An odd run of backslashes before position makes its backslash an escaped one.
bool IsEscaped(std::u16string_view text, std::size_t position)
{
    // With two backslashes before margl, the second has a run of 1 before it and is escaped; with
    // three, the third has a run of 2 and starts a real control word.
    std::size_t run = 0;
    while (position > run && text[position - run - 1] == u'\\')
        ++run;
    return run % 2 == 1;
}

// The control word's numeric parameter: an optional "-" and the digits that
// directly follow, exactly as written.
std::u16string_view ParameterAt(std::u16string_view text, std::size_t position)
{
    std::size_t end = position;
    if (end < text.size() && text[end] == u'-')
        ++end;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    return text.substr(position, end - position);
}

// The keyword whose control word is exactly name (without its backslash), or 0.
int KeywordIndexOf(std::u16string_view name)
{
    if (name.size() < 5 || name.size() > 8)
        return 0;
    for (const KeywordRow& k : KeywordRows)
        if (k.field == name)
            return k.index;
    return 0;
}

// The next backslash at or after from, eight characters at a time.
std::size_t FindBackslash(std::u16string_view text, std::size_t from)
{
    const char16_t* data = text.data();
    std::size_t i = from;
    const __m128i backslash = _mm_set1_epi16(u'\\');
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // The mask has two bits per unit, hence the division: a backslash as third unit sets bits
        // 4 and 5, ctz gives 4, and 4 / 2 = 2 is its offset.
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, backslash)); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
    for (; i < text.size(); ++i)
        if (data[i] == u'\\')
            return i;
    return std::u16string_view::npos;
}

// Calls visit(position, keywordIndex, nameEnd) for every real control word of
// the text that is a margin keyword, in reading order, until visit returns
// false. Escaped backslashes are skipped in pairs.
template <class Visit>
void ScanMarginWords(std::u16string_view text, Visit visit)
{
    std::size_t i = FindBackslash(text, 0);
    while (i != std::u16string_view::npos && i + 1 < text.size()) {
        const char16_t next = text[i + 1];
        if (next == u'\\') {
            // Going on after both backslashes keeps the second one from starting a word.
            i = FindBackslash(text, i + 2);
            continue;
        }
        std::size_t end = i + 1;
        // Only these first letters can start a margin keyword.
        if (next == u'p' || next == u'm' || next == u'h' || next == u'f' || next == u'd') {
            // The whole run of letters is compared, so \marglsxn is not taken for \margl.
            while (end < text.size() && IsAsciiLetter(text[end]))
                ++end;
            if (const int index = KeywordIndexOf(text.substr(i + 1, end - i - 1)); index != 0)
                if (!visit(i, index, end))
                    return;
        }
        i = FindBackslash(text, end);
    }
}

// The text is put straight after a control word: a first letter would lengthen the word's name, a
// backslash would start another word, and a line break could be changed by SetText. An empty text
// is allowed.
bool IsPlainReplacement(std::u16string_view desired)
{
    if (!desired.empty() && IsAsciiLetter(desired.front()))
        return false;
    for (const char16_t c : desired)
        if (c == u'\\' || c == u'\r' || c == u'\n')
            return false;
    return true;
}

}  // namespace

std::size_t FindControlWord(std::u16string_view text, std::u16string_view word, std::size_t from)
{
    // Searching \margl in \marglsxn5\margl7 rejects position 0, where a letter follows, and
    // returns 10.
    for (std::size_t p = text.find(word, from); p != std::u16string_view::npos; p = text.find(word, p + 1)) {
        const std::size_t after = p + word.size();
        if (!IsEscaped(text, p) && (after >= text.size() || !IsAsciiLetter(text[after])))
            return p;
    }
    return std::u16string_view::npos;
}

void MarginReader::Clear()
{
    for (std::u16string& token : tokens_.tokens)
        token.clear();
}

std::u16string MarginReader::ReadAt(std::size_t occurrence, std::u16string_view word, int index)
{
    // Without an occurrence or a number no token is written; one from an earlier reading stays
    // until Clear.
    if (occurrence == std::u16string_view::npos)
        return {};
    const std::u16string_view text = document_.Text();
    const std::u16string_view digits = ParameterAt(text, occurrence + word.size());
    if (digits.empty())
        return {};
    const std::int32_t twips = TextToInteger(digits);
    std::u16string result(digits);
    result += u" TWIPS :";
    result += TwipsToCmText(twips, format_);
    result += u" cm";
    // With an index outside the table the value is reported but not recorded for a replacement.
    if (index >= 1 && index <= RowCount)
        tokens_[index] = std::u16string(word) + std::u16string(digits);
    return result;
}

std::u16string MarginReader::ReadOne(std::u16string_view word, int index)
{
    return ReadAt(FindControlWord(document_.Text(), word), word, index);
}

void MarginReader::ReadAll(const Receiver& receiver)
{
    // One pass finds the first occurrence of every keyword; a keyword missing
    // from the document would otherwise cost a scan of the whole text.
    std::array<std::size_t, RowCount> first;
    first.fill(std::u16string_view::npos);
    int found = 0;
    ScanMarginWords(document_.Text(), [&](std::size_t position, int index, std::size_t) {
        std::size_t& slot = first[static_cast<std::size_t>(index - 1)];
        if (slot == std::u16string_view::npos) {
            slot = position;
            ++found;
        }
        return found < RowCount;
    });
    // The receiver is called for every row in table order, with an empty text for a keyword that
    // is missing or whose first occurrence has no number.
    for (const KeywordRow& k : KeywordRows)
        receiver(k.index, ReadAt(first[static_cast<std::size_t>(k.index - 1)], k.controlWord, k.index));
}

void ReplaceToken(DocumentLines& document, std::u16string_view from, std::u16string_view to)
{
    if (from.empty() || from == to)
        return;
    const std::u16string_view text = document.Text();
    std::vector<TextEdit> edits;
    const bool controlWord = from.front() == u'\\';
    for (std::size_t p = text.find(from); p != std::u16string_view::npos;) {
        const std::size_t after = p + from.size();
        // A digit behind the match means a longer number: \margl18 must not change the start of
        // \margl1800.
        const bool whole = (after >= text.size() || !IsDigit(text[after])) && !(controlWord && IsEscaped(text, p));
        if (whole) {
            edits.push_back({p, from.size(), std::u16string(to)});
            p = text.find(from, after);
        } else {
            p = text.find(from, p + 1);
        }
    }
    // The matches were all found in the unchanged text, so a replacement is not searched again.
    if (!edits.empty())
        document.SetText(ApplyEdits(text, edits));
}

// Throws unless all fifteen texts are there and plain, which keeps a replacement from forming new
// control words. The edits come out in ascending order because the scan goes in reading order, as
// ApplyEdits needs.
std::vector<TextEdit> MarginEdits(
    std::u16string_view text, const TokenRecord& tokens, const std::vector<std::u16string>& desired)
{
    if (desired.size() != RowCount)
        throw std::invalid_argument("MarginEdits needs fifteen desired texts");
    std::array<std::u16string, RowCount> replacements;
    bool any = false;
    for (const KeywordRow& k : KeywordRows) {
        const auto slot = static_cast<std::size_t>(k.index - 1);
        if (!IsPlainReplacement(desired[slot]))
            throw std::invalid_argument("MarginEdits needs plain desired texts");
        // With an empty text the word stays but loses its number.
        replacements[slot] = std::u16string(k.controlWord) + desired[slot];
        any = any || (!tokens[k.index].empty() && tokens[k.index] != replacements[slot]);
    }
    std::vector<TextEdit> edits;
    if (!any)
        return edits;
    ScanMarginWords(text, [&](std::size_t position, int index, std::size_t nameEnd) {
        const std::u16string& token = tokens[index];
        const auto slot = static_cast<std::size_t>(index - 1);
        if (token.empty() || token == replacements[slot])
            return true;
        const std::size_t after = position + token.size();
        if (text.substr(position, token.size()) == token && (after >= text.size() || !IsDigit(text[after])))
            edits.push_back({position, token.size(), replacements[slot]});
        (void)nameEnd;
        return true;
    });
    return edits;
}

void ReplaceAllMargins(DocumentLines& document, const TokenRecord& tokens, const std::vector<std::u16string>& desired)
{
    bool plain = desired.size() == RowCount;
    for (const std::u16string& d : desired)
        plain = plain && IsPlainReplacement(d);
    if (!plain) {
        // Texts that could form new tokens are replaced one keyword after the other.
        for (const KeywordRow& k : KeywordRows) {
            const auto slot = static_cast<std::size_t>(k.index - 1);
            const std::u16string d = slot < desired.size() ? desired[slot] : std::u16string();
            // Here each replacement sees the text left by the ones before, so the table order
            // matters. Missing texts count as empty, and ReplaceToken ignores a keyword whose
            // token is empty.
            ReplaceToken(document, tokens[k.index], std::u16string(k.controlWord) + d);
        }
        return;
    }
    const std::vector<TextEdit> edits = MarginEdits(document.Text(), tokens, desired);
    if (!edits.empty())
        document.SetText(ApplyEdits(document.Text(), edits));
}

// Gives fifteen values in table order: the desired number where there is one, else the recorded
// one. Token \margl1418 without its word of 6 units gives 1418; a keyword with neither gives an
// empty text.
std::vector<std::u16string> DocumentValues(const TokenRecord& tokens, const std::vector<std::u16string>& desired)
{
    std::vector<std::u16string> values;
    for (const KeywordRow& k : KeywordRows) {
        const auto slot = static_cast<std::size_t>(k.index - 1);
        const std::u16string text = slot < desired.size() ? desired[slot] : std::u16string();
        if (text.empty()) {
            const std::u16string& token = tokens[k.index];
            values.push_back(token.empty() ? std::u16string() : token.substr(k.controlWord.size()));
        } else {
            values.push_back(TwipsText(TextToInteger(text)));
        }
    }
    return values;
}

}  // namespace tavirel::reference
