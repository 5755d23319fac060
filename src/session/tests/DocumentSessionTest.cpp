#include "session/DocumentSession.h"

#include <gtest/gtest.h>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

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
    typed[0] = u"  +0720";
    typed[1] = u"$2D0";
    typed[2] = u"";
    const DesiredValues values = CheckDesiredTexts(typed);
    EXPECT_EQ(values.twips[0], "720");
    EXPECT_EQ(values.twips[1], "720");
    EXPECT_EQ(values.twips[2], "");
    EXPECT_EQ(values.twips[14], "1134");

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
        EXPECT_EQ(index, read.size());
        read.push_back(value);
    });
    ASSERT_EQ(read.size(), MarginCount);
    EXPECT_EQ(ToUtf8(read[0].shown), "12240 TWIPS :21,59 cm");
    EXPECT_EQ(read[0].digits, "12240");
    EXPECT_EQ(ToUtf8(read[1].shown), "");
    EXPECT_EQ(read[1].digits, "");
    EXPECT_TRUE(session.HasText());

    DesiredValues values;
    values.twips[2] = "1134";
    EXPECT_TRUE(session.SaveCopy(dir / "out.rtf", values, Overwrite::Refuse));
    EXPECT_EQ(ReadBytes(dir / "out.rtf"), "{\\rtf1\\paperw12240\\margl1134\\margr1800 x}\r\n");

    // A second copy starts again from the opened document.
    values.twips[2] = "567";
    EXPECT_FALSE(session.SaveCopy(dir / "out.rtf", values, Overwrite::Refuse));
    EXPECT_EQ(ReadBytes(dir / "out.rtf"), "{\\rtf1\\paperw12240\\margl1134\\margr1800 x}\r\n");
    EXPECT_TRUE(session.SaveCopy(dir / "out.rtf", values, Overwrite::Replace));
    EXPECT_EQ(ReadBytes(dir / "out.rtf"), "{\\rtf1\\paperw12240\\margl567\\margr1800 x}\r\n");
}

TEST(DesiredTexts, RoundTripThroughTheSettingsFile)
{
    TempDir dir;
    const IniFile settings(dir / "OSTREVITAVIREL.ini");
    EXPECT_EQ(ReadDesiredTexts(settings), Defaults());
    DesiredTexts typed = Defaults();
    typed[14] = u"708";
    typed[0] = u"";
    RememberDesiredTexts(settings, typed);
    EXPECT_EQ(ReadDesiredTexts(settings), typed);
}

}  // namespace
}  // namespace tavirel
