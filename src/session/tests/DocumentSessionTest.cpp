/*
 * Takes RTF documents through opening, rewriting, checking and reading, along with the typed
 * values and settings that drive those steps. Texts become twips through CheckDesiredTexts or on
 * their way back from the settings file; twips and a PageMode then steer SaveCopy or
 * RewriteDocument, and the copies are judged by their bytes, by CheckDocument or by ReadDocument.
 * The tests share no files: each one that needs the disk works in its own TempDir. For long
 * documents the expected copy is built by separate functions that read the whole file first, so
 * the two ways must agree.
 */
#include "session/DocumentSession.h"
#include "session/DesiredSettings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/DocumentStream.h"
#include "engine/MarginValues.h"
#include "files/DocumentFiles.h"
#include "files/Paths.h"
#include "session/PageCheck.h"
#include "session/PageFaults.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The default text of each keyword, in the index order of MarginKeywords, so that a test can spoil
// single entries and leave the others valid.
DesiredTexts Defaults()
{
    DesiredTexts texts;
    for (std::size_t i = 0; i < MarginCount; ++i)
        texts[i] = FromUtf8(MarginKeywords[i].defaultTwips);
    return texts;
}

TEST(CheckDesiredTexts, TakesWholeNumbersInPlainDecimalAndKeepsEmptyOnes)
{
    DesiredTexts typed = Defaults();
    // Leading blanks, a plus sign and a leading zero are accepted, and $ marks hexadecimal: $2D0
    // is 2 × 256 + 13 × 16 = 720. An empty text is no error but gives no value.
    typed[0] = u"  +0720";
    typed[1] = u"$2D0";
    typed[2] = u"";
    const DesiredValues values = CheckDesiredTexts(typed);
    EXPECT_EQ(values[0], 720);
    EXPECT_EQ(values[1], 720);
    EXPECT_EQ(values[2], std::nullopt);
    EXPECT_EQ(values[14], 1134);

    // Two entries are bad, and the message names the one with the lower index.
    typed[3] = u"2,5";
    typed[4] = u"x";
    try {
        CheckDesiredTexts(typed);
        FAIL() << "2,5 is not a whole number";
    } catch (const Error& e) {
        EXPECT_EQ(ToUtf8(e.message()), "'2,5' n'est pas une valeur entière correcte");
    }
}

TEST(DocumentSession, OpensShowsAndSavesCopiesFromTheDocumentAsOpened)
{
    TempDir dir;
    WriteBytes(dir / "in.rtf", "{\\rtf1\\paperw12240\\margl1800\\margr1800 x}");
    DocumentSession session(NumberFormat::Comma());
    std::vector<CurrentValue> read;
    session.Open(dir / "in.rtf", [&](std::size_t index, const CurrentValue& value) {
        // The callback must run in index order without gaps; the size check below then proves one
        // call per keyword, including those the document lacks.
        EXPECT_EQ(index, read.size());
        read.push_back(value);
    });
    ASSERT_EQ(read.size(), MarginCount);
    EXPECT_EQ(ToUtf8(read[0].shown), "12240 TWIPS :21,59 cm");
    EXPECT_EQ(read[0].digits, "12240");
    EXPECT_EQ(ToUtf8(read[1].shown), "");
    EXPECT_EQ(read[1].digits, "");
    EXPECT_TRUE(session.HasText());

    // Only margl is asked for, so margr keeps its 1800 although margl had the same number.
    DesiredValues values;
    values[2] = 1134;
    EXPECT_TRUE(session.SaveCopy(dir / "out.rtf", values, Overwrite::Refuse));
    EXPECT_EQ(ReadBytes(dir / "out.rtf"), "{\\rtf1\\paperw12240\\margl1134\\margr1800 x}\r\n");

    // A second copy starts again from the opened document.
    values[2] = 567;
    // Refuse reports an existing target by returning false, not by throwing, and leaves its bytes
    // alone.
    EXPECT_FALSE(session.SaveCopy(dir / "out.rtf", values, Overwrite::Refuse));
    EXPECT_EQ(ReadBytes(dir / "out.rtf"), "{\\rtf1\\paperw12240\\margl1134\\margr1800 x}\r\n");
    EXPECT_TRUE(session.SaveCopy(dir / "out.rtf", values, Overwrite::Replace));
    EXPECT_EQ(ReadBytes(dir / "out.rtf"), "{\\rtf1\\paperw12240\\margl567\\margr1800 x}\r\n");
}

TEST(SettingsStore, DesiredValuesAndModeRoundTripThroughTheSettingsFile)
{
    TempDir dir;
    // No file exists at this path yet, so the first reads below yield the built-in defaults.
    const SettingsStore settings(dir / "OSTREVITAVIREL.ini");
    DesiredValues defaults;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        defaults[i] = settings.ReadDesired().values[i].twips;
        // A keyword whose default text is empty must read as no value, not as zero.
        EXPECT_EQ(FromUtf8(MarginKeywords[i].defaultTwips), defaults[i] ? TwipsText(*defaults[i]) : u"");
    }
    EXPECT_EQ(settings.ReadWindow().mode, PageMode{});
    DesiredTexts typed;
    for (std::size_t i = 0; i < MarginCount; ++i)
        typed[i] = defaults[i] ? TwipsText(*defaults[i]) : u"";
    // One entry for each kind of text: hexadecimal ($2C4 is 512 + 192 + 4 = 708), empty, and not a
    // number at all.
    typed[14] = u"$2C4";
    typed[0] = u"";
    typed[1] = u"abc";
    const PageMode mode{ApplyMode::Complete, PageOrientation::Landscape, {}};
    settings.RememberApplied(typed, mode);
    // What is read back is twips, or the text that is none with its message.
    const DesiredSettings read = settings.ReadDesired();
    DesiredValues expected = defaults;
    expected[14] = 708;
    expected[0] = expected[1] = std::nullopt;
    for (std::size_t i = 0; i < MarginCount; ++i)
        EXPECT_EQ(read.values[i].twips, expected[i]) << i;
    // A text that is no number survives the round trip as typed, with a message naming its keyword
    // and the file, so it can still be shown.
    EXPECT_EQ(read.values[1].unusable, u"abc");
    EXPECT_EQ(ToUtf8(read.values[1].message),
        "Valeur de paperh dans \"" + FullPath(dir / "OSTREVITAVIREL.ini") +
            "\" : 'abc' n'est pas une valeur entière correcte");
    EXPECT_EQ(settings.ReadWindow().mode, mode);
    EXPECT_TRUE(ReadBytes(dir / "OSTREVITAVIREL.ini").starts_with("[TAVIREL]\r\npaperw=\r\npaperh=abc\r\n"));
}

// A portrait first section, then a landscape one that writes its own margin.
const std::string kMixed = "{\\rtf1\\paperw12240\\paperh15840\\margl1800\\sectd\\marglsxn1800\\pard a\\sect"
                           "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\marglsxn900\\pard b\\par}";

TEST(RewriteDocument, CompleteModeGivesEverySectionItsPageAndCheckAgrees)
{
    TempDir dir;
    WriteBytes(dir / "in.rtf", kMixed);
    DesiredValues values;
    // Paper size is set under both the document's and the section's keywords, because kMixed gives
    // its first section's page with the former and its second's with the latter.
    for (const char* key : {"pgwsxn", "paperw"})
        values[MarginKeywordIndex(key)] = 11906;
    for (const char* key : {"pghsxn", "paperh"})
        values[MarginKeywordIndex(key)] = 16838;
    values[MarginKeywordIndex("marglsxn")] = 1134;
    const PageRequest request = PageRequestFor(values, PageOrientation::Keep);

    // The exact rewrite changes only the first section's numbers: check names the rest.
    ASSERT_TRUE(RewriteDocument(dir / "in.rtf", dir / "rewritten.rtf", values, PageMode{}, Overwrite::Refuse));
    std::vector<PageDifference> differences = CheckDocument(dir / "rewritten.rtf", request);
    ASSERT_FALSE(differences.empty());
    EXPECT_EQ(differences.front().section, 2u);
    // The first marglsxn read is 1800, so the exact rewrite replaces that number and leaves the
    // second section's 900 for the check to find.
    const auto margin = std::ranges::find_if(
        differences, [](const PageDifference& d) { return d.keyword == MarginKeywordIndex("marglsxn"); });
    ASSERT_NE(margin, differences.end());
    EXPECT_EQ(margin->found, 900);
    EXPECT_EQ(margin->wanted, 1134);

    const PageMode complete{ApplyMode::Complete, PageOrientation::Keep, {}};
    ASSERT_TRUE(RewriteDocument(dir / "in.rtf", dir / "complete.rtf", values, complete, Overwrite::Refuse));
    EXPECT_TRUE(CheckDocument(dir / "complete.rtf", request).empty());
    const DocumentReport report = ReadDocument(dir / "complete.rtf", NumberFormat::Point());
    ASSERT_EQ(report.sections.size(), 2u);
    EXPECT_FALSE(report.sections[0].landscape);
    EXPECT_TRUE(report.sections[1].landscape);
    // The request is upright, 11906 wide; with Keep, a landscape section takes the longer side as
    // its width.
    EXPECT_EQ(report.sections[1].digits[MarginKeywordIndex("pgwsxn")], "16838");  // turned
    EXPECT_EQ(report.sections[1].digits[MarginKeywordIndex("marglsxn")], "1134");

    // Forcing portrait turns the second section and takes its flag away.
    EXPECT_EQ(CheckDocument(dir / "complete.rtf", PageRequestFor(values, PageOrientation::Portrait)).size(), 3u);
    const PageMode portrait{ApplyMode::Complete, PageOrientation::Portrait, {}};
    ASSERT_TRUE(RewriteDocument(dir / "in.rtf", dir / "complete.rtf", values, portrait, Overwrite::Replace));
    EXPECT_TRUE(CheckDocument(dir / "complete.rtf", PageRequestFor(values, PageOrientation::Portrait)).empty());
    EXPECT_EQ(ReadBytes(dir / "complete.rtf").find("\\lndscpsxn"), std::string::npos);
}

// A rewrite reads the values only as far as the document's head before it
// writes; the copy settles them. Whatever stands past the head, the copy, the
// values it could not change and the pages it checks are those of values read
// from the whole document first.
TEST(RewriteDocument, ValuesDecidedPastTheHeadAreTheWholeDocuments)
{
    // Filler longer than the head, so that what follows it in a case is out of reach of the first
    // read.
    const std::string far(AheadUnits + 100, 'x');
    // Little-endian UTF-16 with its byte-order mark: each character is followed by a zero byte,
    // which is right only for ASCII input.
    const auto asUtf16 = [](const std::string& ascii) {
        std::string bytes = "\xFF\xFE";
        for (const char c : ascii)
            bytes += {c, '\0'};
        return bytes;
    };
    struct Case {
        const char* name;
        std::string document;
        std::int32_t margl;
    };
    // Each case puts something past the filler that can change what the head alone suggests: the
    // same value, another one, a first one, or a damaged one. In the fifth, a left margin of 11000
    // plus the right one of 1800 makes 12800 twips, more than the 12240 of the paper.
    const std::vector<Case> cases = {
        {"the head's value", "{\\rtf1\\margl1800 " + far + "\\margl1800}", 555},
        {"a later value of the first section", "{\\rtf1\\margl1800 " + far + "\\margl900}", 555},
        {"first found in the second section", "{\\rtf1 " + far + "\\sect\\margl700}", 555},
        {"damaged past the head", "{\\rtf1\\margl5 " + far + "\\margl-x}", 555},
        {"a page with no room once the later value is known",
            "{\\rtf1\\paperw12240\\margr1800\\margl1800 " + far + "\\margl900\\sect\\margl1800}", 11000},
        {"UTF-16", asUtf16("{\\rtf1\\margl1 " + far + "\\margl2}"), 555},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "in.rtf", c.document);
        DesiredValues values;
        values[MarginKeywordIndex("margl")] = c.margl;
        std::vector<PageFault> faults;
        // The scan is handed straight to the rewrite, as an apply does; Replace is needed because
        // out.rtf may remain from an earlier case.
        const RewriteReport report = RewriteDocument(ScanForApply(dir / "in.rtf", PageMode{}), dir / "out.rtf", values,
            PageMode{}, Overwrite::Replace, {}, &faults);

        // The reference side: values and faults taken from the document read whole, before any
        // expectation is stated.
        InputFile whole(dir / "in.rtf");
        const ScanResult found = FindCurrentValues(whole, false);
        const std::vector<PageFault> expectedFaults = PageFaultsAfterApply(dir / "in.rtf", values, PageMode{});
        EXPECT_EQ(faults.size(), expectedFaults.size());
        // Bounded by the shorter list, so a difference in count is reported above without reading
        // past the end of either.
        for (std::size_t i = 0; i < std::min(faults.size(), expectedFaults.size()); ++i)
            EXPECT_EQ(faults[i].text, expectedFaults[i].text);
        // Any page fault stops the copy from being written.
        EXPECT_EQ(report.written, expectedFaults.empty());
        const PageValue& margl = found.values[MarginKeywordIndex("margl")];
        // Only margl is asked for, so the list holds one entry when its value cannot be replaced,
        // as with the damaged one, and none otherwise.
        EXPECT_EQ(report.unapplied.size(), margl.state == PageValue::State::Valid ? 0u : 1u);
        // Without a new copy, out.rtf may still hold an earlier case's bytes, and comparing them
        // would mean nothing.
        if (!report.written)
            continue;
        DesiredDigits digits;
        digits.digits[MarginKeywordIndex("margl")] = std::to_string(c.margl);
        InputFile again(dir / "in.rtf");
        std::string expected;
        // The bytes arrive in pieces and are gathered in order into one string.
        WriteRewritten(again, ChangesFor(TokensOf(found), digits), [&](std::string_view bytes) { expected += bytes; });
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both long documents on a
        // failure.
        EXPECT_TRUE(ReadBytes(dir / "out.rtf") == expected) << "the copy differs";
    }
}

TEST(RewriteDocument, RefusesWhatIsNotRtfAndWritesNothing)
{
    TempDir dir;
    const std::string picture = dir / "photo.png";
    WriteBytes(picture, "\x89PNG\r\n\x1a\n");
    DesiredValues values;
    // A value is asked for, so the refusal cannot be explained by having nothing to change.
    values[0] = 1;
    const std::string refused = "« " + picture + " » n'est pas un document RTF.";
    // The exact rewrite and complete mode must both refuse with the same message, even when
    // allowed to replace the output.
    for (const PageMode mode : {PageMode{}, PageMode{ApplyMode::Complete, PageOrientation::Landscape, {}}}) {
        try {
            RewriteDocument(picture, dir / "copy.png", values, mode, Overwrite::Replace);
            ADD_FAILURE() << "a picture was rewritten";
        } catch (const Error& e) {
            EXPECT_EQ(ToUtf8(e.message()), refused);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "copy.png"));
    try {
        ReadDocument(picture, NumberFormat::Point());
        ADD_FAILURE() << "a picture was read";
    } catch (const Error& e) {
        EXPECT_EQ(ToUtf8(e.message()), refused);
    }
    // A byte-order mark and blanks may come first; one section gives no section list.
    WriteBytes(dir / "marked.rtf", "\xEF\xBB\xBF \r\n{\\rtf1\\margl-x\\margr5 a}");
    const DocumentReport report = ReadDocument(dir / "marked.rtf", NumberFormat::Point());
    EXPECT_TRUE(report.sections.empty());
    // The damaged margl is reported under its own keyword and does not stop margr after it from
    // being read.
    EXPECT_EQ(
        ToUtf8(report.damage[MarginKeywordIndex("margl")]), "\\margl : '-' n'est pas une valeur entière correcte");
    EXPECT_EQ(report.digits[MarginKeywordIndex("margr")], "5");
}

}  // namespace
}  // namespace tavirel
