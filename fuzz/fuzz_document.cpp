// Any bytes as a document: load, read the fifteen values, rewrite them with
// desired values drawn from the input, and encode the result as a save would.
// An independent walk over the input and output bytes checks that they differ
// only at the recorded tokens and in line breaks, and reading the output again
// must give the new values. Decoding the bytes in pieces, as a file is read,
// must give the same text.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "convert/Error.h"
#include "engine/DocumentLines.h"
#include "engine/Margins.h"
#include "engine/TextCodec.h"

using namespace tavirel;
using tavirel::fuzz::Check;
using tavirel::fuzz::Line;

namespace {

// What MARGES_INIT gave: the fifteen display texts up to an error, the
// recorded tokens, and the error's keyword and message if one was raised.
struct Reading {
    MARGES tokens;
    std::vector<std::u16string> texts;
    int failedAt = 0;
    std::u16string error;
};

Reading Read(const DocumentLines& doc, const NumberFormat& format)
{
    Reading r;
    MarginReader reader(doc, r.tokens, format);
    reader.MARGES_VIDES();
    try {
        reader.MARGES_INIT([&](int index, const std::u16string& text) {
            Check(index == static_cast<int>(r.texts.size()) + 1, "MARGES_INIT out of index order");
            r.texts.push_back(text);
        });
    } catch (const Error& e) {
        r.failedAt = static_cast<int>(r.texts.size()) + 1;
        r.error = e.message();
    }
    return r;
}

// Get_piwx one keyword at a time must agree with MARGES_INIT.
void CheckGetPiwx(const DocumentLines& doc, const Reading& reading, const NumberFormat& format)
{
    MARGES tokens;
    MarginReader reader(doc, tokens, format);
    for (const KeywordRow& k : KeywordRows) {
        try {
            const std::u16string text = reader.Get_piwx(k.controlWord, k.index);
            Check(k.index <= static_cast<int>(reading.texts.size()), "Get_piwx read where MARGES_INIT failed",
                k.controlWord);
            Check(text == reading.texts[static_cast<std::size_t>(k.index - 1)], "Get_piwx differs from MARGES_INIT",
                text);
        } catch (const Error& e) {
            Check(k.index == reading.failedAt && e.message() == reading.error,
                "Get_piwx failed where MARGES_INIT did not", e.message());
            return;
        }
    }
    Check(tokens.tokens == reading.tokens.tokens, "Get_piwx recorded other tokens");
}

// A desired twips text as the window or the command line may hold it.
std::u16string DesiredText(std::uint8_t kind, std::uint32_t random, const std::u16string& recordedDigits)
{
    const auto number = static_cast<std::int32_t>(random);
    const std::u16string plain = TwipsText(number % 40000);
    switch (kind % 9) {
    case 0:
        return {};  // keeps the document's number
    case 1:
        return recordedDigits;  // the value already there
    case 2:
        return plain;
    case 3: {
        static const std::array<const char16_t*, 5> extremes = {
            u"2147483647", u"-2147483648", u"-0", u"0", u"$FFFFFFFF"};
        return extremes[random % extremes.size()];
    }
    case 4: {
        static const std::array<const char16_t*, 4> prefixes = {u"+", u"0", u" ", u"  -"};
        return prefixes[random % prefixes.size()] + TwipsText(random % 20000);
    }
    case 5: {
        static const std::array<const char16_t*, 3> hex = {u"$", u"0x", u"X"};
        std::u16string digits;
        for (std::uint32_t v = (random >> 4) % 0x10000; digits.empty() || v != 0; v /= 16)
            digits.insert(digits.begin(), u"0123456789ABCDEF"[v % 16]);
        return hex[random % hex.size()] + digits;
    }
    case 6:
        return recordedDigits + TwipsText(random % 10);  // a longer number that begins like the old one
    case 7: {
        static const std::array<const char16_t*, 6> invalid = {u"12.5", u"2,5", u"1 2", u"720 ", u"-", u"abc"};
        return invalid[random % invalid.size()];
    }
    default:
        return TwipsText(number);
    }
}

// The document as code units of its own encoding (bytes, or UTF-16 units),
// split into lines at CR LF, lone CR and lone LF, with no further decoding.
struct UnitLines {
    std::string mark;
    std::vector<std::u16string> lines;
    std::vector<std::u16string> breaks;  // the break after each line, as written
};

UnitLines SplitUnits(std::string_view bytes)
{
    UnitLines u;
    for (Line& line : tavirel::fuzz::SplitUnits(bytes, u.mark)) {
        u.lines.push_back(std::move(line.content));
        u.breaks.push_back(std::move(line.lineBreak));
    }
    return u;
}

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The keyword whose recorded token stands at line[i] as a real control word:
// a backslash not escaped by the run of backslashes before it, exactly the
// keyword's name, exactly the recorded number, and no digit after it. 0 when
// there is none.
int RecordedTokenAt(std::u16string_view line, std::size_t i, std::size_t backslashesBefore, const MARGES& tokens)
{
    if (line[i] != u'\\' || backslashesBefore % 2 == 1)
        return 0;
    std::size_t nameEnd = i + 1;
    while (nameEnd < line.size() && IsLetter(line[nameEnd]))
        ++nameEnd;
    for (const KeywordRow& k : KeywordRows) {
        const std::u16string& token = tokens[k.index];
        if (token.empty() || line.substr(i, nameEnd - i) != k.controlWord)
            continue;
        const std::size_t after = i + token.size();
        if (line.substr(i, token.size()) == token && (after >= line.size() || !IsDigit(line[after])))
            return k.index;
    }
    return 0;
}

void CheckOutputAgainstInput(
    std::string_view input, std::string_view output, const MARGES& tokens, const std::vector<std::u16string>& values)
{
    const UnitLines in = SplitUnits(input);
    const UnitLines out = SplitUnits(output);
    Check(in.mark == out.mark, "the output changed the byte-order mark");
    Check(in.lines.size() == out.lines.size(), "the output has another number of lines");
    for (std::size_t n = 0; n < out.lines.size(); ++n)
        Check(out.breaks[n] == u"\r\n", "an output line does not end with CR LF", out.lines[n]);
    if (in.mark.size() == 2)
        Check(output.size() % 2 == 0, "odd UTF-16 output");

    for (std::size_t n = 0; n < in.lines.size(); ++n) {
        const std::u16string& a = in.lines[n];
        const std::u16string& b = out.lines[n];
        std::size_t i = 0, j = 0;
        std::size_t backslashes = 0;  // the run of backslashes just before a[i]
        while (i < a.size()) {
            if (const int k = RecordedTokenAt(a, i, backslashes, tokens)) {
                const std::u16string expected =
                    std::u16string(KeywordRows[static_cast<std::size_t>(k - 1)].controlWord) +
                    values[static_cast<std::size_t>(k - 1)];
                Check(std::u16string_view(b).substr(j, expected.size()) == expected,
                    "a recorded token was not rewritten to its value", a);
                i += tokens[k].size();
                j += expected.size();
                backslashes = 0;  // a token ends with a digit
            } else {
                Check(j < b.size() && a[i] == b[j], "the output differs outside the recorded tokens", a);
                backslashes = a[i] == u'\\' ? backslashes + 1 : 0;
                ++i;
                ++j;
            }
        }
        Check(j == b.size(), "the output line is longer than the input line", b);
    }
}

// A file is decoded as it is read, piece by piece: wherever the pieces are
// cut, the text, the encoding and the error are those of the whole bytes.
void CheckPiecewiseDecoding(std::string_view bytes, std::uint32_t random, const DocumentLines& whole,
    const std::optional<std::u16string>& wholeError)
{
    TextDecoder decoder(bytes.size());
    std::u16string text;
    std::optional<std::u16string> error;
    try {
        for (std::size_t at = 0; at < bytes.size();) {
            random = random * 1664525u + 1013904223u;
            const std::uint32_t r = random >> 8;
            std::size_t n = r % 4 == 0 ? 1 + r / 4 % 4
                : r % 4 == 1           ? 5 + r / 4 % 36
                : r % 4 == 2           ? 100 + r / 4 % 2000
                                       : bytes.size();
            n = std::min(n, bytes.size() - at);
            decoder.Feed(bytes.substr(at, n));
            at += n;
        }
        text = decoder.Finish();
    } catch (const Error& e) {
        error = e.message();
    }
    Check(error == wholeError, "decoding in pieces fails otherwise", error.value_or(u"<no error>"));
    Check(decoder.encoding() == whole.encoding(), "decoding in pieces detects another encoding");
    if (!error)
        Check(text == whole.Text(), "decoding in pieces gives another text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    // The choices come from the end of the input, the document is the rest.
    std::array<std::uint8_t, RowCount> kinds{};
    for (std::uint8_t& kind : kinds)
        kind = provider.ConsumeIntegral<std::uint8_t>();
    std::uint32_t random = provider.ConsumeIntegral<std::uint32_t>();
    const bool pointFormat = provider.ConsumeBool();
    const std::string bytes = provider.ConsumeRemainingBytesAsString();
    const NumberFormat format = pointFormat ? NumberFormat::Point() : NumberFormat::Comma();

    DocumentLines doc;
    std::optional<std::u16string> loadError;
    try {
        doc.LoadFromBytes(bytes);
    } catch (const Error& e) {
        loadError = e.message();
    }
    CheckPiecewiseDecoding(bytes, random, doc, loadError);
    if (loadError) {
        Check(loadError == u"Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible",
            "unexpected load error", *loadError);
        Check(doc.Text().empty(), "a failed load changed the lines");
        return 0;
    }

    const Reading reading = Read(doc, format);
    if (reading.failedAt != 0)
        Check(reading.error.ends_with(u"' n'est pas une valeur entière correcte"), "unexpected read error",
            reading.error);
    CheckGetPiwx(doc, reading, format);

    std::vector<std::u16string> desired;
    for (const KeywordRow& k : KeywordRows) {
        random = random * 1664525u + 1013904223u;
        const std::u16string& token = reading.tokens[k.index];
        const std::u16string digits = token.empty() ? u"1418" : token.substr(k.controlWord.size());
        desired.push_back(DesiredText(kinds[static_cast<std::size_t>(k.index - 1)], random, digits));
    }
    std::vector<std::u16string> values;
    for (;;) {
        try {
            values = DocumentValues(reading.tokens, desired);
            break;
        } catch (const Error& e) {
            // The first text that is not an integer is named; drop it and go on.
            bool named = false;
            for (std::u16string& d : desired) {
                try {
                    if (!d.empty())
                        TextToInteger(d);
                } catch (const Error&) {
                    Check(e.message() == u"'" + d + u"' n'est pas une valeur entière correcte",
                        "DocumentValues named another text", e.message());
                    d.clear();
                    named = true;
                    break;
                }
            }
            Check(named, "DocumentValues rejected valid texts", e.message());
        }
    }

    const std::vector<TextEdit> edits = MarginEdits(doc.Text(), reading.tokens, values);
    const std::string output = doc.EncodedBytes(edits);
    CheckOutputAgainstInput(bytes, output, reading.tokens, values);

    // The same rewrite one keyword after the other, as fifteen replace-all
    // passes; only on small documents, where it does not slow the run down.
    if (bytes.size() <= 4096) {
        DocumentLines stepwise = doc;
        for (const KeywordRow& k : KeywordRows)
            Set_piwx(stepwise, reading.tokens[k.index],
                std::u16string(k.controlWord) + values[static_cast<std::size_t>(k.index - 1)]);
        Check(stepwise.Text() == ApplyEdits(doc.Text(), edits), "Set_piwx passes differ from MarginEdits");
    }
    DocumentLines replaced = doc;
    ReplaceAllMargins(replaced, reading.tokens, values);
    Check(replaced.EncodedBytes() == output, "ReplaceAllMargins differs from MarginEdits");

    // Reading the output again gives the new values, and stops where the input did.
    DocumentLines again;
    again.LoadFromBytes(output);
    Check(again.encoding() == doc.encoding(), "the output reads in another encoding");
    const Reading reread = Read(again, format);
    Check(reread.failedAt == reading.failedAt && reread.error == reading.error, "reading the output stops elsewhere",
        reread.error);
    for (const KeywordRow& k : KeywordRows) {
        if (k.index == reading.failedAt)
            break;
        const std::u16string expected = reading.tokens[k.index].empty()
            ? std::u16string()
            : std::u16string(k.controlWord) + values[static_cast<std::size_t>(k.index - 1)];
        Check(reread.tokens[k.index] == expected, "the output does not read the new value", reread.tokens[k.index]);
    }
    return 0;
}
