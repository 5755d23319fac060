/*
 * Checks the margin engine from parsing numbers through reading values to rewriting them. The
 * reader tests load a text, let a MarginReader show the value of a control word and record the
 * matched source text as a token in a MARGES table, then check both. The rewrite tests hand such a
 * table and a list of desired texts to ReplaceAllMargins, which must change just the occurrences
 * of the recorded tokens. MARGES counts keywords from 1, while KeywordRows and the desired texts
 * count from 0, hence the index - 1 in many places.
 */
#include <gtest/gtest.h>

#include <random>

#include "convert/Error.h"
#include "engine/Margins.h"

using namespace tavirel;

namespace {

const NumberFormat kComma = NumberFormat::Comma();

// Gives the message of the Error that TextToInteger throws. The bracketed text stands for a normal
// return, so an input accepted by mistake appears as a plain mismatch in the comparison.
std::u16string IntegerError(std::u16string_view text)
{
    try {
        TextToInteger(text);
    } catch (const Error& e) {
        return e.message();
    }
    return u"<no error>";
}

// The buffer closes the last line itself: \margl1418 comes back from Text() with \r\n behind it,
// which is why the expected texts of the rewrite tests end that way.
DocumentLines Document(std::u16string_view text)
{
    DocumentLines doc;
    doc.SetText(text);
    return doc;
}

// Starts from the default of each row and overrides the listed ones, so the result has an entry
// for every keyword. The pair {11, 1134} lands in desired[10].
std::vector<std::u16string> Desired(std::initializer_list<std::pair<int, std::u16string>> changes)
{
    std::vector<std::u16string> desired;
    for (const KeywordRow& k : KeywordRows)
        desired.emplace_back(k.defaultValue);
    for (const auto& [index, value] : changes)
        desired[static_cast<std::size_t>(index - 1)] = value;
    return desired;
}

}  // namespace

// Hexadecimal input covers 32 bits and wraps into the signed range: $FFFFFFFF is 4294967295, and
// less 4294967296 that is -1. Leading zeros do not count towards the size, and a minus is applied
// to the finished number, so -$10 is -16.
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
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_EQ(TextToInteger(text), value);
    }
}

TEST(TextToInteger, RejectsEverythingElseNamingTheText)
{
    // Blanks may lead but not follow or divide the digits, and a tab is no blank. The text sxn1418
    // is what is left of \marglsxn1418 once \margl is taken off. Both decimal limits are tried one
    // past the end of the 32-bit range.
    for (const std::u16string text : {u"", u"   ", u"-", u"+", u"$", u"0x", u"720 ", u"7 20", u"720}", u"sxn1418",
             u"\t720", u"+-1", u"2147483648", u"-2147483649", u"$100000000", u"2,5", u"-$", u"\uFF11"}) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        EXPECT_EQ(IntegerError(text), u"'" + text + u"' n'est pas une valeur entière correcte");
    }
}

// One text and the keyword to look up in it. The token is the exact source text of the match,
// leading zeros included; it and the shown text are both empty when no value is found.
struct ReadCase {
    const char* name;
    std::u16string text;
    int index;
    std::u16string shown;
    std::u16string token;
};

TEST(MarginReader, ReadsTheFirstRealOccurrenceOfEachWord)
{
    // Centimetres are twips / 1440 * 2.54: 12240 is 8.5 inches, shown as 21,59, and 1800 gives
    // 3.175, shown as 3,17. The run of backslashes decides whether a word is real: two form an
    // escaped backslash and leave margl1800 as text, while the third of three starts a control
    // word.
    const std::vector<ReadCase> cases = {
        {"value followed by the next word", u"\\paperw12240\\paperh15840", 1, u"12240 TWIPS :21,59 cm",
            u"\\paperw12240"},
        {"second word on the same line", u"\\paperw12240\\paperh15840", 2, u"15840 TWIPS :27,94 cm", u"\\paperh15840"},
        {"value followed by a blank", u"\\paperw12240 \\paperh15840", 1, u"12240 TWIPS :21,59 cm", u"\\paperw12240"},
        {"value followed by a brace", u"\\deftab708{\\fonttbl", 15, u"708 TWIPS :1,25 cm", u"\\deftab708"},
        {"value ending its line", u"x\\margb1440\r\n\\margb99", 6, u"1440 TWIPS :2,54 cm", u"\\margb1440"},
        {"section word does not count for its prefix", u"\\marglsxn1418\\margl1134", 3, u"1134 TWIPS :2,00 cm",
            u"\\margl1134"},
        {"section word itself", u"\\margl1\\marglsxn1418", 11, u"1418 TWIPS :2,50 cm", u"\\marglsxn1418"},
        {"escaped backslash is text", u"\\\\margl1800 \\margl567", 3, u"567 TWIPS :1,00 cm", u"\\margl567"},
        {"odd run before the word is a real word", u"\\\\\\margl1800", 3, u"1800 TWIPS :3,17 cm", u"\\margl1800"},
        {"leading zero kept", u"\\paperw011906", 1, u"011906 TWIPS :21,00 cm", u"\\paperw011906"},
        {"negative value", u"\\margl-567", 3, u"-567 TWIPS :-1,00 cm", u"\\margl-567"},
        {"capitals do not match", u"\\PAPERW12240", 1, u"", u""},
        {"no number: first occurrence decides", u"\\margl \\margl1800", 3, u"", u""},
        {"number on a later line when the first has none", u"{\\rtf1\r\n\\margr1800}", 4, u"1800 TWIPS :3,17 cm",
            u"\\margr1800"},
        {"absent word", u"{\\rtf1 hello}", 7, u"", u""},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentLines doc = Document(c.text);
        MARGES tokens;
        MarginReader reader(doc, tokens, kComma);
        const KeywordRow& k = KeywordRows[static_cast<std::size_t>(c.index - 1)];
        EXPECT_EQ(reader.Get_piwx(k.controlWord, c.index), c.shown);
        EXPECT_EQ(tokens[c.index], c.token);
        // Reading one keyword must leave the entries of all the others untouched.
        for (int other = 1; other <= RowCount; ++other) {
            if (other != c.index) {
                EXPECT_EQ(tokens[other], u"");
            }
        }
    }
}

TEST(MarginReader, InitReadsAllFifteenInOrderAndRecordsEachToken)
{
    std::u16string text = u"{\\rtf1";
    // Odd rows end with a blank and even ones with a line break, so values are read up to both
    // kinds of end.
    for (const KeywordRow& k : KeywordRows)
        text += std::u16string(k.controlWord) + std::u16string(k.defaultValue) + (k.index % 2 ? u" " : u"\r\n");
    const DocumentLines doc = Document(text);
    MARGES tokens;
    MarginReader reader(doc, tokens, NumberFormat::Point());
    std::vector<int> order;
    // The callback reads the same keyword again while MARGES_INIT is still running; this must give
    // the same text and token and must not disturb the order of the remaining calls.
    reader.MARGES_INIT([&](int index, const std::u16string& shown) {
        order.push_back(index);
        const KeywordRow& k = KeywordRows[static_cast<std::size_t>(index - 1)];
        EXPECT_EQ(shown, reader.Get_piwx(k.controlWord, index));
        EXPECT_EQ(tokens[index], std::u16string(k.controlWord) + std::u16string(k.defaultValue));
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    // MARGES_VIDES empties the table it was given, whatever the document holds. The temporary
    // document lives until the end of this statement, long enough for the call.
    MarginReader(Document(u""), tokens, kComma).MARGES_VIDES();
    for (int i = 1; i <= RowCount; ++i)
        EXPECT_EQ(tokens[i], u"");
}

// MARGES_INIT goes keyword by keyword and undoes nothing when one fails. The first keeps its
// result, the failing one has an empty token, and the third is not reached, so its earlier token
// stays.
TEST(MarginReader, AnUnreadableValueStopsAtItsKeyword)
{
    // The minus is taken as the value of \paperh and the next backslash ends it, so the text that
    // fails to parse is a lone minus.
    const DocumentLines doc = Document(u"\\paperw12240\\paperh-\\margl1800");
    MARGES tokens;
    tokens[3] = u"\\margl1";  // left from an earlier document
    MarginReader reader(doc, tokens, kComma);
    std::vector<std::u16string> shown;
    try {
        reader.MARGES_INIT([&](int, const std::u16string& text) { shown.push_back(text); });
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"'-' n'est pas une valeur entière correcte");
    }
    EXPECT_EQ(shown, std::vector<std::u16string>{u"12240 TWIPS :21,59 cm"});
    EXPECT_EQ(tokens[1], u"\\paperw12240");
    EXPECT_EQ(tokens[2], u"");
    EXPECT_EQ(tokens[3], u"\\margl1");
}

struct RewriteCase {
    const char* name;
    std::u16string before;
    MARGES tokens;
    std::vector<std::u16string> desired;
    std::u16string after;
};

// Entries not listed stay empty, and the rewrite skips a keyword whose token is empty, whatever
// its desired text is.
MARGES Tokens(std::initializer_list<std::pair<int, std::u16string>> recorded)
{
    MARGES tokens;
    for (const auto& [index, token] : recorded)
        tokens[index] = token;
    return tokens;
}

TEST(ReplaceAllMargins, RewritesExactlyTheRealOccurrencesOfEachToken)
{
    // Keywords take effect in row order, and a later one also sees what an earlier one wrote. In
    // the case with sxn5, keyword 3 turns \margl1418 into \marglsxn5; keyword 11 then finds that
    // token twice and makes both \marglsxn9.
    const std::vector<RewriteCase> cases = {
        {"every occurrence in every line", u"\\marglsxn1418 a\r\n\\marglsxn1418\r\n\\marglsxn1418 b",
            Tokens({{11, u"\\marglsxn1418"}}), Desired({{11, u"1134"}}),
            u"\\marglsxn1134 a\r\n\\marglsxn1134\r\n\\marglsxn1134 b\r\n"},
        {"other values of the same word stay", u"\\marglsxn1418\\marglsxn1701", Tokens({{11, u"\\marglsxn1418"}}),
            Desired({{11, u"1134"}}), u"\\marglsxn1134\\marglsxn1701\r\n"},
        {"a longer number is not the token", u"\\margl1800\\margr1800 \\margl18000", Tokens({{3, u"\\margl1800"}}),
            Desired({{3, u"1134"}}), u"\\margl1134\\margr1800 \\margl18000\r\n"},
        {"escaped text is not rewritten", u"\\\\margl1800 \\margl1800", Tokens({{3, u"\\margl1800"}}),
            Desired({{3, u"1134"}}), u"\\\\margl1800 \\margl1134\r\n"},
        {"a keyword without token is skipped", u"\\margl1418\\margr1134", Tokens({{4, u"\\margr1134"}}),
            Desired({{3, u"1"}, {4, u"1134"}}), u"\\margl1418\\margr1134\r\n"},
        {"an empty desired text leaves the bare word", u"\\margl1418\\margr1134", Tokens({{3, u"\\margl1418"}}),
            Desired({{3, u""}}), u"\\margl\\margr1134\r\n"},
        {"case matters", u"\\MARGL1418\\margl1418", Tokens({{3, u"\\margl1418"}}), Desired({{3, u"2"}}),
            u"\\MARGL1418\\margl2\r\n"},
        {"letters after the number still match", u"\\margl1418sxn", Tokens({{3, u"\\margl1418"}}), Desired({{3, u"2"}}),
            u"\\margl2sxn\r\n"},
        {"the section word next to its prefix", u"\\margl1418\\marglsxn1418",
            Tokens({{3, u"\\margl1418"}, {11, u"\\marglsxn1418"}}), Desired({{3, u"1"}, {11, u"2"}}),
            u"\\margl1\\marglsxn2\r\n"},
        {"texts that could form tokens are replaced one keyword after the other", u"\\margl1418\\marglsxn5",
            Tokens({{3, u"\\margl1418"}, {11, u"\\marglsxn5"}}), Desired({{3, u"sxn5"}, {11, u"9"}}),
            u"\\marglsxn9\\marglsxn9\r\n"},
        {"a line break in a desired text splits the line", u"\\margl1418 x", Tokens({{3, u"\\margl1418"}}),
            Desired({{3, u"1\r2"}}), u"\\margl1\r\n2 x\r\n"},
    };
    for (const RewriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        DocumentLines doc = Document(c.before);
        ReplaceAllMargins(doc, c.tokens, c.desired);
        EXPECT_EQ(doc.Text(), c.after);
    }
}

// The one-pass rewrite must give what fifteen Set_piwx calls in order give.
TEST(ReplaceAllMargins, EqualsFifteenSequentialPasses)
{
    // The fixed seed yields the same texts in every run, so the round number in a failure is
    // enough to find the text again.
    std::mt19937 random(12345);
    // The pieces combine into real words, words that are prefixes of others, escaped backslashes,
    // odd and even backslash runs and numbers that grow by another piece, such as 18 and 0.
    const std::vector<std::u16string> pieces = {u"\\margl", u"\\marglsxn", u"\\paperw", u"\\deftab", u"\\\\", u"\\",
        u"1", u"18", u"0", u"-", u" ", u"{", u"}", u"\r\n", u"\n", u"x", u"sxn"};
    const std::vector<std::u16string> values = {u"", u"0", u"1", u"18", u"180", u"-5", u" 7", u"1800", u"+3"};
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        for (int i = 0; i < 40; ++i)
            text += pieces[random() % pieces.size()];
        DocumentLines sequential = Document(text);
        MARGES tokens;
        MarginReader reader(sequential, tokens, kComma);
        try {
            reader.MARGES_INIT([](int, const std::u16string&) {});
        } catch (const Error&) {
            // A word followed by a lone minus makes the read throw and leaves the table partly
            // filled, so such a round compares nothing.
            continue;
        }
        std::vector<std::u16string> desired;
        for (int i = 0; i < RowCount; ++i)
            desired.push_back(values[random() % values.size()]);
        // The copy has to be taken before the passes below change the text, or the one-pass
        // rewrite would start from their result.
        DocumentLines onePass = sequential;
        for (const KeywordRow& k : KeywordRows)
            Set_piwx(sequential, tokens[k.index],
                std::u16string(k.controlWord) + desired[static_cast<std::size_t>(k.index - 1)]);
        ReplaceAllMargins(onePass, tokens, desired);
        ASSERT_EQ(onePass.Text(), sequential.Text()) << "round " << round;
    }
}

// Three ways to have nothing to do: no token, a replacement equal to the token, and a token that
// does not occur. Each returns an empty text.
TEST(Set_piwx, LeavesTheBufferAloneWhenThereIsNothingToDo)
{
    DocumentLines doc = Document(u"\\margl1418");
    EXPECT_EQ(Set_piwx(doc, u"", u"\\margl1"), u"");
    EXPECT_EQ(Set_piwx(doc, u"\\margl1418", u"\\margl1418"), u"");
    EXPECT_EQ(Set_piwx(doc, u"\\margr1", u"\\margr2"), u"");
    EXPECT_EQ(doc.Text(), u"\\margl1418\r\n");
}
