// Reading the current values of a document and rewriting its recorded
// tokens: which occurrence counts, how it is shown, and which bytes change.

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/DocumentStream.h"
#include "engine/MarginValues.h"
#include "engine/tests/reference/Runs.h"
#include "engine/tests/reference/ShownValues.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::MessageOf;

const NumberFormat kComma = NumberFormat::Comma();

FoundDigits Found(std::string_view bytes)
{
    MemorySource source(bytes);
    return FindCurrentValues(source, true).digits;
}

std::size_t Index(std::string_view key)
{
    const std::size_t index = MarginKeywordIndex(key);
    EXPECT_LT(index, MarginCount) << key;
    return index;
}

std::u16string IntegerError(std::u16string_view text)
{
    return u"'" + std::u16string(text) + u"' n'est pas une valeur entière correcte";
}

TEST(TextToInteger, AcceptsDecimalAndHexadecimalForms)
{
    const std::vector<std::pair<std::u16string, std::int32_t>> good = {
        {u"720", 720},
        {u"+720", 720},
        {u"0720", 720},
        {u"$2D0", 720},
        {u"  720", 720},
        {u"-0", 0},
        {u"x2d0", 720},
        {u"0X2D0", 720},
        {u"-$10", -16},
        {u"$FFFFFFFF", -1},
        {u"$000000FFFFFFFF", -1},
        {u"-$80000000", INT32_MIN},
        {u"2147483647", INT32_MAX},
        {u"-2147483648", INT32_MIN},
        {u"00000000000000000000012", 12},
    };
    for (const auto& [text, value] : good) {
        SCOPED_TRACE(ToUtf8(text));
        EXPECT_EQ(TextToInteger(text), value);
    }
}

TEST(TextToInteger, RejectsEverythingElseNamingTheText)
{
    for (const std::u16string text : {u"", u"   ", u"-", u"+", u"$", u"0x", u"720 ", u"7 20", u"720}", u"sxn1418",
             u"\t720", u"+-1", u"2147483648", u"-2147483649", u"$100000000", u"2,5", u"-$", u"\uFF11"}) {
        SCOPED_TRACE(ToUtf8(text));
        EXPECT_EQ(MessageOf([&] { TextToInteger(text); }), IntegerError(text));
    }
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::string_view key;
    std::u16string shown;
    std::string digits;  // recorded
};

TEST(ReadOne, ShowsTheValueReadersTakeForEachWord)
{
    const std::vector<ReadCase> cases = {
        {"value followed by the next word", "\\paperw12240\\paperh15840", "paperw", u"12240 TWIPS :21,59 cm", "12240"},
        {"second word", "\\paperw12240\\paperh15840", "paperh", u"15840 TWIPS :27,94 cm", "15840"},
        {"value followed by a blank", "\\paperw12240 \\paperh15840", "paperw", u"12240 TWIPS :21,59 cm", "12240"},
        {"value followed by a brace", "\\deftab708{\\fonttbl", "deftab", u"708 TWIPS :1,25 cm", "708"},
        {"value before the closing brace at the end", "{\\rtf1\\margr1800}", "margr", u"1800 TWIPS :3,17 cm", "1800"},
        {"value before a blank at the end", "\\margr1800 ", "margr", u"1800 TWIPS :3,17 cm", "1800"},
        {"value ending its line, the last one counts", "x\\margb1440\r\n\\margb99", "margb", u"99 TWIPS :0,17 cm",
            "99"},
        {"value on a later line", "{\\rtf1\r\n\\margr1800}", "margr", u"1800 TWIPS :3,17 cm", "1800"},
        {"section word does not count for its prefix", "\\marglsxn1418\\margl1134", "margl", u"1134 TWIPS :2,00 cm",
            "1134"},
        {"section word itself", "\\margl1\\marglsxn1418", "marglsxn", u"1418 TWIPS :2,50 cm", "1418"},
        {"letters after the number", "\\margl1418sxn", "margl", u"1418 TWIPS :2,50 cm", "1418"},
        {"escaped backslash is text", "\\\\margl1800 \\margl567", "margl", u"567 TWIPS :1,00 cm", "567"},
        {"odd run before the word is a real word", "\\\\\\margl1800", "margl", u"1800 TWIPS :3,17 cm", "1800"},
        {"a backslash written \\'5c is text", "\\'5cmargl1800 \\margl567", "margl", u"567 TWIPS :1,00 cm", "567"},
        {"a real word right after \\'5c", "\\'5c\\margl1800", "margl", u"1800 TWIPS :3,17 cm", "1800"},
        {"leading zero kept", "\\paperw011906", "paperw", u"011906 TWIPS :21,00 cm", "011906"},
        {"negative value", "\\margl-567", "margl", u"-567 TWIPS :-1,00 cm", "-567"},
        {"capitals do not match", "\\PAPERW12240\\Paperw1", "paperw", u"", ""},
        {"a longer word is another word", "\\marglx1800\\xmargl1800", "margl", u"", ""},
        {"a word without number is no value", "\\margl \\margl1800", "margl", u"1800 TWIPS :3,17 cm", "1800"},
        {"a blank before the number", "\\margl 1800", "margl", u"", ""},
        {"absent word", "{\\rtf1 hello}", "headery", u"", ""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        MarginTokens tokens;
        const std::size_t index = Index(c.key);
        EXPECT_EQ(ReadOne(Found(c.bytes), index, kComma, tokens), c.shown);
        for (std::size_t i = 0; i < MarginCount; ++i)
            EXPECT_EQ(tokens.digits[i], i == index ? c.digits : "") << MarginKeywords[i].key;
        EXPECT_EQ(
            tokens.token(index), c.digits.empty() ? "" : std::string(MarginKeywords[index].controlWord) + c.digits);
    }
}

TEST(ReadOne, DigitsThatAreNoNumberRaiseAndRecordNothing)
{
    for (const std::string bytes : {"\\margl-", "\\margl- 5", "\\margl--5", "\\margl-}"}) {
        SCOPED_TRACE(bytes);
        MarginTokens tokens;
        tokens.digits[Index("margl")] = "1";  // left from an earlier document
        EXPECT_EQ(MessageOf([&] { ReadOne(Found(bytes), Index("margl"), kComma, tokens); }), IntegerError(u"-"));
        EXPECT_EQ(tokens.digits[Index("margl")], "1");
    }
}

TEST(ReadAll, ReadsEveryKeywordInOrderAndStopsAtAnUnreadableValue)
{
    std::string bytes = "{\\rtf1";
    // The settings defaults, and a gutter of 0.
    const auto digits = [](std::size_t i) {
        return MarginKeywords[i].defaultTwips.empty() ? std::string("0") : std::string(MarginKeywords[i].defaultTwips);
    };
    for (std::size_t i = 0; i < MarginCount; ++i)
        bytes += std::string(MarginKeywords[i].controlWord) + digits(i) + (i % 2 ? " " : "\r\n");
    const std::u16string expected[] = {u"11906 TWIPS :21.00 cm", u"16838 TWIPS :29.70 cm", u"1418 TWIPS :2.50 cm",
        u"1134 TWIPS :2.00 cm", u"851 TWIPS :1.50 cm", u"794 TWIPS :1.40 cm", u"28 TWIPS :0.05 cm",
        u"400 TWIPS :0.71 cm", u"11906 TWIPS :21.00 cm", u"16838 TWIPS :29.70 cm", u"1418 TWIPS :2.50 cm",
        u"851 TWIPS :1.50 cm", u"1134 TWIPS :2.00 cm", u"794 TWIPS :1.40 cm", u"1134 TWIPS :2.00 cm",
        u"0 TWIPS :0.00 cm", u"0 TWIPS :0.00 cm"};
    static_assert(std::size(expected) == MarginCount, "one shown value per keyword");
    MarginTokens tokens;
    std::vector<std::size_t> order;
    ReadAll(Found(bytes), NumberFormat::Point(), tokens, [&](std::size_t index, const std::u16string& shown) {
        order.push_back(index);
        EXPECT_EQ(shown, expected[index]);
        EXPECT_EQ(tokens.digits[index], digits(index)) << "recorded before the text is handed out";
    });
    std::vector<std::size_t> tableOrder(MarginCount);
    std::iota(tableOrder.begin(), tableOrder.end(), std::size_t{0});
    EXPECT_EQ(order, tableOrder);

    tokens = {};
    tokens.digits[Index("margl")] = "1";  // left from an earlier document
    std::vector<std::u16string> shown;
    EXPECT_EQ(MessageOf([&] {
        ReadAll(Found("\\paperw12240\\paperh-\\margl1800"), kComma, tokens,
            [&](std::size_t, const std::u16string& text) { shown.push_back(text); });
    }),
        IntegerError(u"-"));
    EXPECT_EQ(shown, std::vector<std::u16string>{u"12240 TWIPS :21,59 cm"});
    EXPECT_EQ(tokens.digits[Index("paperw")], "12240");
    EXPECT_EQ(tokens.digits[Index("paperh")], "");
    EXPECT_EQ(tokens.digits[Index("margl")], "1");
}

struct RewriteCase {
    const char* name;
    std::string before;
    std::vector<std::pair<std::string_view, std::string>> recorded;  // key, digits
    std::vector<std::pair<std::string_view, std::string>> desired;  // key, twips
    std::string after;
};

TEST(Rewrite, ChangesExactlyTheRealOccurrencesOfEachRecordedToken)
{
    using std::string_literals::operator""s;
    const std::vector<RewriteCase> cases = {
        {"every occurrence on every line", "\\marglsxn1418 a\r\n\\marglsxn1418\n\\marglsxn1418 b",
            {{"marglsxn", "1418"}}, {{"marglsxn", "1134"}},
            "\\marglsxn1134 a\r\n\\marglsxn1134\r\n\\marglsxn1134 b\r\n"},
        {"other values of the same word stay", "\\marglsxn1418\\marglsxn1701", {{"marglsxn", "1418"}},
            {{"marglsxn", "1134"}}, "\\marglsxn1134\\marglsxn1701\r\n"},
        {"a longer number is not the token", "\\margl1800\\margr1800 \\margl18000", {{"margl", "1800"}},
            {{"margl", "1134"}}, "\\margl1134\\margr1800 \\margl18000\r\n"},
        {"a leading zero makes another token", "\\margl01800 \\margl1800", {{"margl", "1800"}}, {{"margl", "7"}},
            "\\margl01800 \\margl7\r\n"},
        {"a negative token", "\\margl-5 \\margl5", {{"margl", "-5"}}, {{"margl", "7"}}, "\\margl7 \\margl5\r\n"},
        {"escaped text stays", "\\\\margl1800 \\margl1800", {{"margl", "1800"}}, {{"margl", "1134"}},
            "\\\\margl1800 \\margl1134\r\n"},
        {"\\'5c text stays", "\\'5cmargl1800 \\margl1800", {{"margl", "1800"}}, {{"margl", "1134"}},
            "\\'5cmargl1800 \\margl1134\r\n"},
        {"case matters", "\\MARGL1418\\margl1418", {{"margl", "1418"}}, {{"margl", "2"}}, "\\MARGL1418\\margl2\r\n"},
        {"letters after the number stay", "\\margl1418sxn", {{"margl", "1418"}}, {{"margl", "2"}}, "\\margl2sxn\r\n"},
        {"the section word next to its prefix", "\\margl1418\\marglsxn1418", {{"margl", "1418"}, {"marglsxn", "1418"}},
            {{"margl", "1"}, {"marglsxn", "2"}}, "\\margl1\\marglsxn2\r\n"},
        {"swapped values are not replaced twice", "\\paperw1\\paperh2", {{"paperw", "1"}, {"paperh", "2"}},
            {{"paperw", "2"}, {"paperh", "1"}}, "\\paperw2\\paperh1\r\n"},
        {"a keyword without token stays", "\\margl1418\\margr1134", {{"margr", "1134"}},
            {{"margl", "1"}, {"margr", "1134"}}, "\\margl1418\\margr1134\r\n"},
        {"an empty desired value keeps the document's number", "\\margl1418", {{"margl", "1418"}}, {{"margl", ""}},
            "\\margl1418\r\n"},
        {"bytes of the code page stay", "\\margl1418\\margr1134 \xE9", {{"margl", "1418"}, {"margr", "1134"}},
            {{"margl", "1"}, {"margr", "22"}}, "\\margl1\\margr22 \xE9\r\n"},
        {"UTF-8 document", "\xEF\xBB\xBF\\margl1418 \xC3\xA9", {{"margl", "1418"}}, {{"margl", "1"}},
            "\xEF\xBB\xBF\\margl1 \xC3\xA9\r\n"},
        {"UTF-16 document",
            "\xFF\xFE\\\0m\0a\0r\0g\0l\0"
            "1\0"
            "8\0"s,
            {{"margl", "18"}}, {{"margl", "7"}},
            "\xFF\xFE\\\0m\0a\0r\0g\0l\0"
            "7\0\r\0\n\0"s},
        {"binary data stays", "{\\bin10 \\margl1418}\\margl1418", {{"margl", "1418"}}, {{"margl", "1"}},
            "{\\bin10 \\margl1418}\\margl1\r\n"},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        MarginTokens tokens;
        for (const auto& [key, digits] : c.recorded)
            tokens.digits[Index(key)] = digits;
        DesiredDigits desired;
        for (const auto& [key, twips] : c.desired)
            desired.digits[Index(key)] = twips;
        MemorySource source(c.before);
        std::string out;
        WriteRewritten(source, ChangesFor(tokens, desired), [&](std::string_view piece) { out.append(piece); });
        EXPECT_EQ(out, c.after);
    }
}

// How many times the control word stands in bytes as a whole word (escaped
// or not: an upper bound).
std::size_t WordCount(std::string_view bytes, std::string_view word)
{
    std::size_t count = 0;
    for (std::size_t at = bytes.find(word); at != std::string_view::npos; at = bytes.find(word, at + 1)) {
        const std::size_t after = at + word.size();
        if (after >= bytes.size() || !std::isalpha(static_cast<unsigned char>(bytes[after])))
            ++count;
    }
    return count;
}

// Random documents of keywords, escapes, braces and line breaks (no binary
// data, no destination): given the tokens the slow reference records, the
// engine rewrites them as the reference does; and where each word stands at
// most once (so that first and last agree) it reads them as the reference
// does, one keyword after the other.
TEST(Rewrite, RandomDocumentsMatchTheReference)
{
    std::mt19937 random(12345);
    const std::vector<std::string> pieces = {"\\margl", "\\marglsxn", "\\paperw", "\\deftab", "\\\\", "\\", "\\'5c",
        "1", "18", "0", "-", " ", "{", "}", "\r\n", "\n", "\r", "x", "sxn", "\xE9"};
    const std::vector<std::string> values = {"", "0", "7", "18", "180", "-5", "1800"};
    int rewritten = 0;
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        // Shorter documents hold each word once more often.
        for (int i = 0; i < (round % 2 ? 12 : 40); ++i)
            bytes += pieces[random() % pieces.size()];
        DesiredDigits desired;
        for (std::string& twips : desired.digits)
            twips = values[random() % values.size()];
        const reference::Run slow = reference::RunReference(bytes, desired);
        if (!slow.error.empty())
            continue;  // the reference keeps no tokens after an error
        MarginTokens tokens;
        for (std::size_t i = 0; i < MarginCount; ++i)
            if (!slow.tokens[i].empty())
                tokens.digits[i] = slow.tokens[i].substr(MarginKeywords[i].controlWord.size());
        MemorySource source(bytes);
        std::string out;
        WriteRewritten(source, ChangesFor(tokens, desired), [&](std::string_view piece) { out.append(piece); });
        ASSERT_EQ(out, slow.output) << bytes;
        ++rewritten;
        if (std::all_of(MarginKeywords.begin(), MarginKeywords.end(),
                [&](const MarginKeyword& k) { return WordCount(bytes, k.controlWord) <= 1; })) {
            const reference::Run engine = reference::RunEngine(bytes, desired);
            ASSERT_EQ(engine.tokens, slow.tokens) << bytes;
            ASSERT_EQ(engine.shown, slow.shown) << bytes;
            ASSERT_EQ(engine.output, slow.output) << bytes;
            ++read;
        }
    }
    EXPECT_GT(rewritten, 1000) << "too few documents were readable to compare their rewriting";
    EXPECT_GT(read, 500) << "too few documents hold each word once: " << read;
}

}  // namespace
}  // namespace tavirel
