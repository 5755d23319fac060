// Values read as RTF readers read them: which occurrence of a word counts,
// destinations, the document's end, damaged numbers, sections, and files that
// are no RTF documents.

#include <gtest/gtest.h>

#include "convert/Error.h"
#include "engine/DocumentStream.h"
#include "engine/MarginValues.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::MessageOf;
using State = PageValue::State;

// Scans with the UTF-8 check switched on, so malformed UTF-8 throws here. A small pieceUnits makes
// words and numbers fall across the borders between pieces.
ScanResult Read(std::string_view bytes, std::size_t pieceUnits = LexingPieceUnits)
{
    MemorySource source(bytes);
    return FindCurrentValues(source, true, pieceUnits);
}

// The key is the control word without its backslash. With cut set, the document holds more of a
// damaged number than digits shows; onlyInDestination marks a value for which no occurrence on the
// page itself was found.
struct ReadingCase {
    const char* name;
    std::string document;
    const char* key;
    State state;
    std::string digits;  // as shown
    bool onlyInDestination = false;
    bool cut = false;
};

// The last value of the first section outside any destination wins; failing that, the first one
// after that section; failing that, the first one inside a destination, which is then marked. So
// \pgwsxn1\pgwsxn2\sect\pgwsxn3 gives 2, and two starred groups with \headery1 and \headery2 give
// 1 with the mark.
TEST(PageReading, TakesTheValueReadersApply)
{
    // A group becomes a destination at its star or destination word, even after other words, and
    // stays one until its own closing brace. Words before that point still belong to the page:
    // {\margl5\info\margl6} gives 5. The range cases sit on both sides of the limit: 2147483648 is
    // damaged, while -2147483648 is still valid.
    const std::vector<ReadingCase> cases = {
        {"a style sheet is no page", "{\\rtf1{\\stylesheet{\\s0\\margl4000 Normal;}}\\margl1800}", "margl",
            State::Valid, "1800"},
        {"header tables are no page", "{\\rtf1{\\fonttbl{\\f0\\margr1 x;}}{\\info{\\margr2}}{\\upr{\\margr3}}\\margr7}",
            "margr", State::Valid, "7"},
        {"a header is no page", "{\\rtf1{\\header\\margt5}{\\footerl\\margt6}\\margt9}", "margt", State::Valid, "9"},
        {"blanks and a tab before the star", "{\\rtf1{ \t\\*\\x\\margb5}\\margb9}", "margb", State::Valid, "9"},
        {"the last of a section's repeated words", "{\\rtf1\\margl1800\\margl2880}", "margl", State::Valid, "2880"},
        {"a word without digits is no value", "{\\rtf1\\margl1800\\margl}", "margl", State::Valid, "1800"},
        {"text after the document is not read", "{\\rtf1\\deftab1}\\deftab2", "deftab", State::Valid, "1"},
        {"the first section's last value", "{\\rtf1\\pgwsxn1\\pgwsxn2\\sect\\pgwsxn3}", "pgwsxn", State::Valid, "2"},
        {"else the first one after it", "{\\rtf1\\sect\\pghsxn3\\sect\\pghsxn4}", "pghsxn", State::Valid, "3"},
        // A destination ending at its first inner brace would read 4000 as the page.
        {"a destination ends with its own group", "{\\rtf1{\\*\\pgdsctbl{\\pgdsc0\\marglsxn1}\\marglsxn4000}}",
            "marglsxn", State::Valid, "1", true},
        {"an unstarred page-style table", "{\\rtf1{\\pgdsctbl{\\pgdsc0\\margrsxn1}\\margrsxn4000}}", "margrsxn",
            State::Valid, "1", true},
        {"a later section's destination does not mark the page's value", "{\\rtf1\\sect{\\*\\x\\margl5}\\margl7}",
            "margl", State::Valid, "7"},
        {"a header after other words is no page", "{\\rtf1{\\b\\header\\margt5}\\margt9}", "margt", State::Valid, "9"},
        {"a star after other words", "{\\rtf1{\\b\\*\\foo\\margb5}\\margb9}", "margb", State::Valid, "9"},
        {"only in destinations started after other words", "{\\rtf1{\\b\\footer\\headery1}{\\i\\*\\x\\headery2}}",
            "headery", State::Valid, "1", true},
        {"the words before a destination word count", "{\\rtf1{\\margl5\\info\\margl6}}", "margl", State::Valid, "5"},
        {"the first value found only in destinations", "{\\rtf1{\\*\\a\\headery1}{\\*\\b\\headery2}}", "headery",
            State::Valid, "1", true},
        {"a lone minus is damaged", "{\\rtf1\\margl-x\\margr1}", "margl", State::Damaged, "-"},
        {"a minus twice is damaged", "{\\rtf1\\margl--5}", "margl", State::Damaged, "-"},
        {"eleven digits are damaged", "{\\rtf1\\margl99999999999}", "margl", State::Damaged, "99999999999"},
        {"past 32 bits is damaged", "{\\rtf1\\margl2147483648}", "margl", State::Damaged, "2147483648"},
        {"the lowest 32-bit number", "{\\rtf1\\margl-2147483648}", "margl", State::Valid, "-2147483648"},
        {"a long number is shown cut", "{\\rtf1\\margl" + std::string(40, '7') + "}", "margl", State::Damaged,
            std::string(DamagedShownUnits, '7'), false, true},
        {"the others are read past a damaged one", "{\\rtf1\\margl-x\\margr1}", "margr", State::Valid, "1"},
    };
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t index = MarginKeywordIndex(c.key);
        // Pieces of three units are shorter than any of the control words, so each case also runs
        // with its words split.
        for (const std::size_t piece : {LexingPieceUnits, std::size_t{3}}) {
            const ScanResult found = Read(c.document, piece);
            EXPECT_EQ(found.values[index].state, c.state);
            EXPECT_EQ(found.values[index].digits, c.digits);
            EXPECT_EQ(found.values[index].cut, c.cut);
            EXPECT_EQ(found.onlyInDestination[index], c.onlyInDestination);
        }
    }
}

// A damaged value fills the damage message and leaves the shown text empty, and it does not keep
// the other keywords from being read.
TEST(PageReading, DamagedValuesAreShownWithTheirWordAndTheOthersRead)
{
    // Forty nines are longer than what is kept, so the message ends in an ellipsis; the lone minus
    // of \headery is complete and gets none.
    const ScanResult found = Read("{\\rtf1\\margl" + std::string(40, '9') + "\\margr1800\\headery-}");
    MarginTokens tokens;
    // ShowOne also writes the token of the keyword it shows into tokens, which the checks further
    // down rely on.
    const ShownValue margl = ShowOne(found, MarginKeywordIndex("margl"), NumberFormat::Comma(), tokens);
    EXPECT_EQ(margl.text, u"");
    EXPECT_EQ(margl.damage, u"\\margl : '999999999999…' n'est pas une valeur entière correcte");
    EXPECT_EQ(ShowOne(found, MarginKeywordIndex("headery"), NumberFormat::Comma(), tokens).damage,
        u"\\headery : '-' n'est pas une valeur entière correcte");
    EXPECT_EQ(ShowOne(found, MarginKeywordIndex("margr"), NumberFormat::Comma(), tokens).text, u"1800 TWIPS :3,17 cm");
    EXPECT_EQ(tokens.token(MarginKeywordIndex("margl")), "") << "a damaged value is never rewritten";
    EXPECT_EQ(tokens.token(MarginKeywordIndex("margr")), "\\margr1800");
    // The only \margb stands in a starred group, so the value is shown but flagged.
    EXPECT_TRUE(ShowOne(Read("{\\rtf1{\\*\\x\\margb5}}"), MarginKeywordIndex("margb"), NumberFormat::Comma(), tokens)
                    .onlyInDestination);
}

// Digits beyond any number, cut anywhere by the pieces, are copied as they are.
TEST(PageReading, HugeParametersAreReadPastAndCopied)
{
    const std::string digits(100000, '5');
    // The words around the huge number show that reading goes on behind it. The count after \bin
    // exceeds the document, so everything after it is binary data and \margb7 there is no control
    // word.
    const std::string document = "{\\rtf1\\margr1800 \\margl" + digits + "\\margt5{\\bin" + digits + " x}\\margb7}";
    // The sizes range from one unit to the default, so the digits are cut at many different
    // places.
    for (const std::size_t piece :
        {LexingPieceUnits, std::size_t{1}, std::size_t{64}, std::size_t{4097}, std::size_t{34}}) {
        SCOPED_TRACE(piece);
        const ScanResult found = Read(document, piece);
        EXPECT_EQ(found.values[MarginKeywordIndex("margl")].state, State::Damaged);
        EXPECT_TRUE(found.values[MarginKeywordIndex("margl")].cut);
        EXPECT_EQ(found.values[MarginKeywordIndex("margl")].digits, digits.substr(0, DamagedShownUnits))
            << "what is shown does not hang on where the pieces end";
        EXPECT_EQ(found.digits[MarginKeywordIndex("margr")], "1800");
        EXPECT_EQ(found.digits[MarginKeywordIndex("margt")], "5");
        EXPECT_EQ(found.digits[MarginKeywordIndex("margb")], std::nullopt) << "a huge count is data to the end";
        MemorySource source(document);
        std::string out;
        DigitsChanges changes;
        // The pair holds the digits to look for and the digits to put in their place, without the
        // control word: \margr1800 becomes \margr1.
        changes[MarginKeywordIndex("margr")] = {"1800", "1"};
        WriteRewritten(
            source, changes, [&](std::string_view bytes) { out.append(bytes); }, piece);
        // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of more than
        // 200,000 characters each.
        EXPECT_TRUE(out == "{\\rtf1\\margr1 \\margl" + digits + "\\margt5{\\bin" + digits + " x}\\margb7}");
    }
}

// What a damaged number shows, and whether more was written, do not hang on
// where the pieces end.
TEST(PageReading, DamagedNumbersReadTheSameInAnyPieces)
{
    // One below, at and one above the number of units kept. All three lengths are already past 32
    // bits and so damaged, but only the longest loses a digit and counts as cut.
    for (const std::size_t length : {DamagedShownUnits - 1, DamagedShownUnits, DamagedShownUnits + 1}) {
        const std::string digits(length, '5');
        for (std::size_t piece = 1; piece <= 40; ++piece) {
            SCOPED_TRACE(std::to_string(length) + " digits, pieces of " + std::to_string(piece));
            const PageValue value = Read("{\\rtf1\\margl" + digits + " x}", piece).values[MarginKeywordIndex("margl")];
            EXPECT_EQ(value.state, State::Damaged);
            EXPECT_EQ(value.digits, digits.substr(0, DamagedShownUnits));
            EXPECT_EQ(value.cut, length > DamagedShownUnits);
        }
    }
}

// A control word longer than a lexing piece makes the piece grow (a piece
// that did not would wait for ever).
TEST(PageReading, WordsLongerThanAPieceAreRead)
{
    // \marglsxn-1234567890 takes 20 units, so the sizes 1 to 19 cannot hold it in one piece. The
    // number itself fits into 32 bits and must come out whole, with its minus.
    const std::string document = "{\\rtf1\\marglsxn-1234567890 \\listoverridetable\\pgwsxn7}";
    for (std::size_t piece = 1; piece <= 40; ++piece) {
        SCOPED_TRACE(piece);
        const ScanResult found = Read(document, piece);
        EXPECT_EQ(found.digits[MarginKeywordIndex("marglsxn")], "-1234567890");
        EXPECT_EQ(found.digits[MarginKeywordIndex("pgwsxn")], "7");
    }
}

// Reading stops early once the first section holds every word, but a UTF-8
// document is still checked to its end.
TEST(PageReading, Utf8IsCheckedToTheEndAfterEveryWordIsFound)
{
    // The byte order mark makes this a UTF-8 document, and giving every keyword a value lets the
    // scan finish its search within the first section.
    std::string all = "\xEF\xBB\xBF{\\rtf1";
    for (const MarginKeyword& k : MarginKeywords)
        all += std::string(k.controlWord) + "1";
    // The filler puts the bad byte many pieces of 64 units behind the point where the search is
    // done.
    const std::string far(10000, 'x');
    // 0xC3 opens a two-byte sequence. In the first text a brace follows instead of the second
    // byte; in the other the file ends there, behind the closing brace of the document.
    for (const std::string& rest : {"\\sect " + far + "\xC3}", "}" + far + "\xC3"}) {
        const std::string document = all + rest;
        // Only the start of the message is compared, which is enough to tell the decoding error
        // from a normal return.
        EXPECT_EQ(MessageOf([&] { Read(document, 64); }).substr(0, 14), u"Aucun mappage ");
        MemorySource source(document);
        // With the check off, the same bytes must give their values without an error.
        const ScanResult found = FindCurrentValues(source, false, 64);
        EXPECT_EQ(found.digits[0], std::optional<std::string>("1")) << "unchecked when not asked";
    }
}

// Values carry over from section to section until something replaces them, and \sectd clears the
// section's own ones but not those of the document. The \sect in the starred group and the one
// behind the closing brace start no section, so the three others make four sections.
TEST(PageReading, EachSectionHasItsValues)
{
    // "\\par1", "\\plain2" and "\\pard3" carry parameters but no page value.
    const std::string document =
        "{\\rtf1\\paperw12240\\marglsxn1\\par1\\plain2\\pard3\\sect\\marglsxn2\\landscape{\\*\\x\\sect}\\sect"
        "\\sectd\\lndscpsxn\\paperw100\\sect}\\sect";
    std::vector<SectionValues> sections;
    MemorySource source(document);
    ReadSections(source, [&](const SectionValues& s) { sections.push_back(s); });
    // This has to stop the test on a wrong count, because the loop below indexes lists of four
    // entries.
    ASSERT_EQ(sections.size(), 4u);
    const std::size_t paperw = MarginKeywordIndex("paperw"), marglsxn = MarginKeywordIndex("marglsxn");
    // Section 3 sets its width to 100 and section 4 inherits it. The margin 2 set in section 2 is
    // gone from section 3 on, because of \sectd.
    const std::vector<std::string> widths = {"12240", "12240", "100", "100"}, margins = {"1", "2", "", ""};
    for (std::size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sections[i].number, i + 1);
        EXPECT_EQ(sections[i].values[paperw].digits, widths[i]);
        EXPECT_EQ(sections[i].values[marglsxn].digits, margins[i]) << "kept until \\sectd";
        // \landscape stands in section 2 and still holds after the \sectd of section 3, whereas
        // \lndscpsxn counts from section 3, where it is set.
        EXPECT_EQ(sections[i].landscape, i >= 1);
        EXPECT_EQ(sections[i].sectionLandscape, i >= 2);
    }

    // "\\sectd" turns a landscape section's successor back to portrait.
    std::vector<bool> landscape;
    MemorySource turning("{\\rtf1\\lndscpsxn\\sect\\sectd\\sect}");
    ReadSections(turning, [&](const SectionValues& s) { landscape.push_back(s.sectionLandscape); });
    EXPECT_EQ(landscape, (std::vector<bool>{true, false, false}));
}

// A byte order mark and white space may come before the opening brace, but nothing may stand
// between the brace and \rtf, and case counts. Neither a version number nor a closing brace is
// needed.
TEST(PageReading, FilesThatAreNoRtfDocumentAreRefused)
{
    using std::string_literals::operator""s;
    // The UTF-16 entry needs the s suffix: it contains zero bytes, and a string built from a plain
    // literal would end at the first one.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"{\\rtf1}", true},
        {"\xEF\xBB\xBF \t\r\n{\\rtf1", true},
        {"\xFF\xFE{\0\\\0r\0t\0f\0"s, true},
        {"{\\rtf", true},
        {"\x89PNG\r\n\x1A\n", false},
        {"", false},
        {"{\\rt", false},
        {"{\\RTF1}", false},
        {"x{\\rtf1}", false},
        {"{ \\rtf1}", false},
    };
    for (const auto& [bytes, rtf] : cases) {
        SCOPED_TRACE(bytes);
        // With pieces of one unit, the opening has to be recognised across several pieces.
        for (const std::size_t piece : {LexingPieceUnits, std::size_t{1}})
            EXPECT_EQ(Read(bytes, piece).startsAsRtf, rtf);
    }
    // RequireRtf puts the given file name into its message and returns normally for a document
    // that starts as RTF.
    EXPECT_EQ(
        MessageOf([] { RequireRtf(Read("\x89PNG"), u"photo.png"); }), u"« photo.png » n'est pas un document RTF.");
    EXPECT_EQ(MessageOf([] { RequireRtf(Read("{\\rtf1}"), u"a.rtf"); }), u"<no error>");
}

}  // namespace
}  // namespace tavirel
