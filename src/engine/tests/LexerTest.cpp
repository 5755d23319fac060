// Reading and rewriting documents as RTF: control symbols, groups, ignorable
// destinations and binary data, also when the document reaches the lexer in
// pieces that cut these constructs.

#include <gtest/gtest.h>

#include "convert/Utf.h"
#include "engine/DocumentStream.h"
#include "engine/RtfLexer.h"
#include "engine/tests/reference/Runs.h"

namespace tavirel {
namespace {

using reference::RunEngine;

struct LexCase {
    const char* name;
    std::string document;
    const char* key;  // the keyword the case is about
    std::string current;  // its recorded token, or empty
    std::string rewritten;  // the document once that keyword is given 555
};

DesiredDigits Desired(const char* key, const char* twips)
{
    DesiredDigits values;
    values.digits[MarginKeywordIndex(key)] = twips;
    return values;
}

std::string Bytes(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (const std::string_view p : parts)
        out.append(p);
    return out;
}

// Binary data holding what would otherwise be a control word, both braces,
// a backslash and lone line breaks: fourteen bytes.
const std::string kData = Bytes({"\\margl99", "\r", "}", "{", "\n", "\\", "x"});

const std::vector<LexCase> kCases = {
    {"an escaped backslash is text", "{\\rtf1\\\\margl1800\\margl900}", "margl", "\\margl900",
        "{\\rtf1\\\\margl1800\\margl555}\r\n"},
    {"three backslashes end in a control word", "{\\\\\\margl900}", "margl", "\\margl900", "{\\\\\\margl555}\r\n"},
    {"a hexadecimal escape of a backslash is text", "{\\'5cmargl1800\\margl900}", "margl", "\\margl900",
        "{\\'5cmargl1800\\margl555}\r\n"},
    {"an escaped brace opens no group", "{\\*\\x \\}\\margl1}\\margl2", "margl", "\\margl2",
        "{\\*\\x \\}\\margl1}\\margl555\r\n"},
    {"binary data is neither searched nor changed",
        Bytes({"{\\rtf1\\paperw12240{\\pict\\bin14 ", kData, "}\\margl1800\\par}"}), "margl", "\\margl1800",
        Bytes({"{\\rtf1\\paperw12240{\\pict\\bin14 ", kData, "}\\margl555\\par}\r\n"})},
    {"binary data right after its count", Bytes({"\\bin2\r\n\\margl5\n"}), "margl", "\\margl5",
        "\\bin2\r\n\\margl555\r\n"},
    {"a count past the end takes the rest as data", Bytes({"\\margl1{\\bin100 ab\r\n\\margl1\r"}), "margl", "\\margl1",
        "\\margl555{\\bin100 ab\r\n\\margl1\r"},
    {"no count, a zero count or a negative one is no data", "\\bin \\margl1\\bin0\\margl1\\bin-3\\margl1", "margl",
        "\\margl1", "\\bin \\margl555\\bin0\\margl555\\bin-3\\margl555\r\n"},
    {"a page-style table before the section is skipped", "{\\*\\pgdsctbl{\\pgdsc0\\margtsxn720}}\\sectd\\margtsxn1134",
        "margtsxn", "\\margtsxn1134", "{\\*\\pgdsctbl{\\pgdsc0\\margtsxn720}}\\sectd\\margtsxn555\r\n"},
    {"a table that agrees with the section follows it", "{\\*\\pgdsctbl{\\pgdsc0\\marglsxn1418}}\\marglsxn1418",
        "marglsxn", "\\marglsxn1418", "{\\*\\pgdsctbl{\\pgdsc0\\marglsxn555}}\\marglsxn555\r\n"},
    {"a keyword found only inside a destination", "{\\*\\x\\headery300}\\par{\\*\\y\\headery300}", "headery",
        "\\headery300", "{\\*\\x\\headery555}\\par{\\*\\y\\headery555}\r\n"},
    {"nested destinations end with their outermost group", "{\\*\\a{\\b\\margl1}{\\*\\c\\margl2}}{\\b\\margl3}",
        "margl", "\\margl3", "{\\*\\a{\\b\\margl1}{\\*\\c\\margl2}}{\\b\\margl555}\r\n"},
    {"a header is a destination", "{\\rtf1{\\header\\margl3}\\margl4}", "margl", "\\margl4",
        "{\\rtf1{\\header\\margl3}\\margl555}\r\n"},
    {"line breaks may stand between the brace and the star", "{\r\n\\*\\x\\margl1}\\margl2", "margl", "\\margl2",
        "{\r\n\\*\\x\\margl1}\\margl555\r\n"},
    {"a star after text hides the rest of its group", "\\margl2{x\\*\\margl1}", "margl", "\\margl2",
        "\\margl555{x\\*\\margl1}\r\n"},
    {"a star after other words hides the rest of its group", "{\\rtf1\\margl4{\\b\\*\\foo \\margl5}}", "margl",
        "\\margl4", "{\\rtf1\\margl555{\\b\\*\\foo \\margl5}}\r\n"},
    {"a header after other words hides the rest of its group", "{\\rtf1\\margl4{\\b\\header \\margl5 h}}", "margl",
        "\\margl4", "{\\rtf1\\margl555{\\b\\header \\margl5 h}}\r\n"},
    {"the words before a header in its group count", "{\\rtf1\\margl4{\\margl5\\header\\margl6 h}}", "margl",
        "\\margl5", "{\\rtf1\\margl4{\\margl555\\header\\margl6 h}}\r\n"},
    {"a destination started inside a group ends with it", "{\\rtf1{\\b{\\i\\footer\\margl5}\\margl6}}", "margl",
        "\\margl6", "{\\rtf1{\\b{\\i\\footer\\margl5}\\margl555}}\r\n"},
    {"a closing brace too many is ignored", "}}{\\*\\x}\\margl7", "margl", "\\margl7", "}}{\\*\\x}\\margl555\r\n"},
    {"a keyword with no digits is no value", "\\margl\\margl5\\margl", "margl", "\\margl5",
        "\\margl\\margl555\\margl\r\n"},
    {"a longer word is not a keyword", "\\paperwidth12240\\paperw1", "paperw", "\\paperw1",
        "\\paperwidth12240\\paperw555\r\n"},
    {"the section word is another keyword", "\\marglsxn8\\margl9", "margl", "\\margl9", "\\marglsxn8\\margl555\r\n"},
};

TEST(Lexer, ReadsAndRewritesRtfConstructs)
{
    for (const LexCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto run = RunEngine(c.document, Desired(c.key, "555"));
        EXPECT_EQ(ToUtf8(run.error), "");
        EXPECT_EQ(run.tokens[MarginKeywordIndex(c.key)], c.current);
        EXPECT_EQ(run.output, c.rewritten);
    }
}

// Wherever a destination word stands in its group, what follows it in the
// group is no page; a word that only looks like one is no destination.
TEST(Lexer, DestinationWordsHideTheRestOfTheirGroupWhereverTheyStand)
{
    std::vector<std::pair<std::string, bool>> words;  // a control word, whether it hides
    for (const std::string_view word : lexer_detail::DestinationWords)
        words.emplace_back(word, true);
    words.insert(words.end(),
        {{"info2", true}, {"tc1", true}, {"do", true}, {"headery7", false}, {"footery", false}, {"listid3", false},
            {"upr", true}, {"up3", false}, {"sub", false}, {"dobxpage", false}, {"objw100", false}, {"shpleft0", false},
            {"mmathPr", true}, {"mmathpr", false}, {"Header", false}, {"he", false}});
    for (const auto& [word, hides] : words) {
        SCOPED_TRACE(word);
        const std::string document = "{\\rtf1\\margl1{\\b\\" + word + " \\margl2}}";
        for (const std::size_t piece : {LexingPieceUnits, std::size_t{1}, std::size_t{14}}) {
            const auto run = RunEngine(document, Desired("margl", "5"), piece);
            ASSERT_EQ(run.tokens[MarginKeywordIndex("margl")], hides ? "\\margl1" : "\\margl2") << piece;
        }
    }
}

TEST(Lexer, UnitsOfUtf16DocumentsAreLexedTheSame)
{
    // "\bin2 " then two units of data that spell "\m", then "\margl9".
    const std::u16string body = u"\\bin2 \\m\\margl9";
    for (const bool big : {false, true}) {
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t u : body) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            bytes += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        const auto run = RunEngine(bytes, Desired("margl", "7"));
        EXPECT_EQ(run.tokens[MarginKeywordIndex("margl")], "\\margl9");
        std::string expected = big ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t u : std::u16string(u"\\bin2 \\m\\margl7\r\n")) {
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            expected += big ? std::string{hi, lo} : std::string{lo, hi};
        }
        EXPECT_EQ(run.output, expected);
    }
}

// Every construct cut at every place by the end of a lexing piece.
TEST(Lexer, ConstructsCutBetweenPiecesReadAndRewriteAsWhole)
{
    // Three bytes of data, "\m" and a lone CR, stay as they are.
    const std::string tail = "\\'5c{\r\n\\*\\pgdsctbl\\margt1}\\margt-0020\\bin3 \\m\r\\margt-0020 \\\\margt-0020\n";
    const std::string rewritten = "\\'5c{\r\n\\*\\pgdsctbl\\margt1}\\margt44\\bin3 \\m\r\\margt44 \\\\margt-0020\r\n";
    for (std::size_t cut = 0; cut <= tail.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string padding(LexingPieceUnits - cut, 'a');
        const auto run = RunEngine(padding + tail, Desired("margt", "44"));
        ASSERT_EQ(run.tokens[MarginKeywordIndex("margt")], "\\margt-0020");
        ASSERT_TRUE(run.output == padding + rewritten);
    }
}

}  // namespace
}  // namespace tavirel
