/*
 * Finds the first real use of a control word in the document's text, shows its number, and later
 * swaps the recorded token for another. ReadOne passes the position found to ReadAt, which leaves
 * the word and its digits in the shared TokenRecord; ReplaceToken takes such a token as its search
 * text, so reading has to come before replacing.
 */
#include "engine/tests/reference/Margins.h"

#include <vector>

#include "convert/Error.h"

namespace tavirel::reference {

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
    {16, u"gutter", u"\\gutter", u"0"},
    {17, u"guttersxn", u"\\guttersxn", u"0"},
}};

namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// An odd run of backslashes before position makes its backslash an escaped one.
bool IsEscaped(std::u16string_view text, std::size_t position)
{
    // The position is that of the word's own backslash. Two backslashes before margl give a run of
    // 1, an escaped one; three give a run of 2, which is one escaped backslash and then a real
    // control word.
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

}  // namespace

std::size_t FindControlWord(std::u16string_view text, std::u16string_view word, std::size_t from)
{
    // The letter test keeps \margl from matching inside \marglsxn; a digit, a space or the end of
    // the text may follow.
    for (std::size_t p = text.find(word, from); p != std::u16string_view::npos; p = text.find(word, p + 1)) {
        const std::size_t after = p + word.size();
        if (!IsEscaped(text, p) && (after >= text.size() || !IsAsciiLetter(text[after])))
            return p;
    }
    return std::u16string_view::npos;
}

std::u16string MarginReader::ReadAt(std::size_t occurrence, std::u16string_view word, int index)
{
    if (occurrence == std::u16string_view::npos)
        return {};
    const std::u16string_view text = document_.Text();
    // Only the occurrence passed in counts: without digits there, the value is empty even if a
    // later one has a number.
    const std::u16string_view digits = ParameterAt(text, occurrence + word.size());
    if (digits.empty())
        return {};
    const std::int32_t twips = TextToInteger(digits);
    std::u16string result(digits);
    result += u" TWIPS :";
    result += TwipsToCmText(twips, format_);
    result += u" cm";
    if (index >= 1 && index <= RowCount)
        tokens_[index] = std::u16string(word) + std::u16string(digits);
    return result;
}

std::u16string MarginReader::ReadOne(std::u16string_view word, int index)
{
    return ReadAt(FindControlWord(document_.Text(), word), word, index);
}

void ReplaceToken(DocumentLines& document, std::u16string_view from, std::u16string_view to)
{
    // An empty token means that no value was recorded, and a search for it would match at every
    // position.
    if (from.empty() || from == to)
        return;
    const std::u16string_view text = document.Text();
    std::vector<TextEdit> edits;
    const bool controlWord = from.front() == u'\\';
    for (std::size_t p = text.find(from); p != std::u16string_view::npos;) {
        const std::size_t after = p + from.size();
        // Without the digit test, replacing \margl141 would also change the start of \margl1418.
        const bool whole = (after >= text.size() || !IsDigit(text[after])) && !(controlWord && IsEscaped(text, p));
        if (whole) {
            edits.push_back({p, from.size(), std::u16string(to)});
            // Resuming past the match keeps the edits sorted and apart, as ApplyEdits needs them.
            p = text.find(from, after);
        } else {
            p = text.find(from, p + 1);
        }
    }
    // The view points into the document's own string, so the new text is built in full before
    // SetText replaces it.
    if (!edits.empty())
        document.SetText(ApplyEdits(text, edits));
}

}  // namespace tavirel::reference
