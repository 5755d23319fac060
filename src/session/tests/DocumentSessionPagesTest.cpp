// What the window's session reads beyond the keywords' shown values: damaged
// and unused values, the page of the first section and the number of
// sections, the refusal of what is not RTF, and a complete-mode copy.

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <utility>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "session/DocumentSession.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::vector<CurrentValue> OpenAll(DocumentSession& session, const std::string& path)
{
    std::vector<CurrentValue> read;
    session.Open(path, [&read](std::size_t, const CurrentValue& value) { read.push_back(value); });
    return read;
}

TEST(DocumentSessionPages, ADamagedValueIsToldAndTheOthersAreRead)
{
    TempDir dir;
    WriteBytes(dir / "in.rtf", "{\\rtf1{\\*\\pgdsctbl\\margr2000}\\paperw12240\\margl-x\\margt900 x\\sect\\sect y}");
    DocumentSession session(NumberFormat::Comma());
    const std::vector<CurrentValue> read = OpenAll(session, dir / "in.rtf");
    ASSERT_EQ(read.size(), MarginCount);
    EXPECT_EQ(ToUtf8(read[0].shown), "12240 TWIPS :21,59 cm");
    EXPECT_EQ(read[2].shown, u"");
    EXPECT_EQ(read[2].damage, u"\\margl : '-' n'est pas une valeur entière correcte");
    EXPECT_EQ(read[2].digits, "");
    EXPECT_EQ(ToUtf8(read[4].shown), "900 TWIPS :1,59 cm");
    EXPECT_TRUE(read[3].onlyInDestination);
    EXPECT_FALSE(read[4].onlyInDestination);

    const DocumentPages& pages = session.pages();
    EXPECT_EQ(pages.sectionCount, 3u);
    EXPECT_EQ(pages.firstSection[0], 12240);
    EXPECT_EQ(pages.firstSection[2], std::nullopt);  // damaged
    EXPECT_EQ(pages.firstSection[3], std::nullopt);  // only where no reader uses it
    EXPECT_EQ(pages.firstSection[4], 900);
}

TEST(DocumentSessionPages, WhatIsNotRtfIsRefusedAndTheOpenedDocumentStays)
{
    TempDir dir;
    WriteBytes(dir / "in.rtf", "\xEF\xBB\xBF \r\n{\\rtf1\\landscape\\margl1800 x}");
    WriteBytes(dir / "photo.png", "\x89PNG\r\n");
    DocumentSession session(NumberFormat::Comma());
    OpenAll(session, dir / "in.rtf");
    EXPECT_EQ(session.pages().firstSection[MarginKeywordIndex("margl")], 1800);
    try {
        OpenAll(session, dir / "photo.png");
        FAIL() << "a picture was opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), u"« photo.png » n'est pas un document RTF.");
    }
    EXPECT_EQ(session.pages().sectionCount, 1u);
    EXPECT_TRUE(session.HasText());
    // Its values too: a copy still replaces them.
    DesiredValues values;
    values[2] = 1000;
    ASSERT_TRUE(session.SaveCopy(dir / "out.rtf", values, Overwrite::Refuse));
    EXPECT_EQ(ReadBytes(dir / "out.rtf"), "\xEF\xBB\xBF \r\n{\\rtf1\\landscape\\margl1000 x}\r\n");
}

TEST(DocumentSessionPages, CompleteModeSendsThePageMarginsToTheSectionsAndKeepsWhatWasNotChosen)
{
    DesiredTexts typed;
    for (std::size_t i = 0; i < MarginCount; ++i)
        typed[i] = TwipsText(static_cast<std::int64_t>(100 + i));
    ChosenRows chosen{};
    chosen[MarginKeywordIndex("footery")] = true;
    typed[MarginKeywordIndex("margr")].clear();
    const DesiredTexts texts = CompleteModeValues(typed, chosen);
    const std::vector<std::u16string> expected = {u"100", u"101", u"102", u"", u"104", u"105", u"", u"107", u"108",
        u"109", u"102", u"104", u"", u"105", u"", u"115", u"115"};
    EXPECT_EQ(std::vector<std::u16string>(texts.begin(), texts.end()), expected);
}

TEST(DocumentSessionPages, CompleteModeWritesEverySectionAndAddsWhatIsMissing)
{
    TempDir dir;
    WriteBytes(dir / "in.rtf", "{\\rtf1\\paperw15840\\paperh12240\\margl1800 a\\sect\\sectd\\marglsxn900 b}");
    DocumentSession session(NumberFormat::Comma());
    OpenAll(session, dir / "in.rtf");
    DesiredValues values;
    values[0] = 11906;
    values[1] = 16838;
    values[10] = 1134;  // marglsxn
    const PageMode complete{ApplyMode::Complete, PageOrientation::Keep, {}};
    ASSERT_TRUE(session.SaveCopy(dir / "out.rtf", values, Overwrite::Refuse, complete));
    const std::string copy = ReadBytes(dir / "out.rtf");
    // Turned for the landscape page, the flag added; both sections get the section margin.
    EXPECT_NE(copy.find("\\paperw16838\\paperh11906"), std::string::npos) << copy;
    EXPECT_NE(copy.find("\\landscape"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("marglsxn900"), std::string::npos) << copy;
    std::size_t sections = 0;
    for (std::size_t at = copy.find("\\marglsxn1134"); at != std::string::npos;
         at = copy.find("\\marglsxn1134", at + 1))
        ++sections;
    EXPECT_EQ(sections, 2u) << copy;

    // The default mode is the exact rewrite: nothing added, and only the
    // numbers equal to the value read (the first occurrence, after the first
    // section that has none) change.
    ASSERT_TRUE(session.SaveCopy(dir / "exact.rtf", values, Overwrite::Refuse));
    EXPECT_EQ(ReadBytes(dir / "exact.rtf"),
        "{\\rtf1\\paperw11906\\paperh16838\\margl1800 a\\sect\\sectd\\marglsxn1134 b}\r\n");
}

// The page each section has in the copy a save would write, and why it could
// not exist: the values alone before a document is open; the section's own
// page, gutter included, with the exact rewrite; the kept text block's
// margins in complete mode.
TEST(DocumentSessionPages, EachSectionsPageInTheCopy)
{
    const auto values = [](std::initializer_list<std::pair<const char*, std::int32_t>> set) {
        DesiredValues asked;
        for (const auto& [key, twips] : set)
            asked[MarginKeywordIndex(key)] = twips;
        return asked;
    };
    DocumentSession session(NumberFormat::Comma());
    const CopyPage alone =
        session.PageOfCopy(1, values({{"paperw", 11906}, {"margl", 6237}, {"margr", 6237}}), PageMode{});
    ASSERT_EQ(alone.faults.size(), 1u);
    EXPECT_EQ(ToUtf8(UserText(alone.faults[0], NumberFormat::Comma())),
        "marge gauche 11,00 cm + marge droite 11,00 cm ≥ largeur du papier 21,00 cm");

    TempDir dir;
    WriteBytes(dir / "in.rtf",
        "{\\rtf1\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440\\sectd a\\sect"
        "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\guttersxn567 b}");
    OpenAll(session, dir / "in.rtf");
    const CopyPage second = session.PageOfCopy(2, {}, PageMode{});
    EXPECT_TRUE(IsLandscape(second.page));
    EXPECT_EQ(LayOut(second.page).left, 1800 + 567);
    EXPECT_TRUE(second.faults.empty());
    // The exact rewrite replaces the paper width the document writes.
    const DesiredValues a4 = values({{"paperw", 11906}, {"paperh", 16838}});
    EXPECT_EQ(LayOut(session.PageOfCopy(1, a4, PageMode{}).page).size, (Sides{11906, 16838}));
    // Keeping the text block: 8640 × 12960 twips of text centred on A4.
    PageMode keep{ApplyMode::Complete, PageOrientation::Keep, {}, true};
    const CopyPage kept = session.PageOfCopy(1, a4, keep);
    ASSERT_TRUE(kept.keptMargins);
    EXPECT_EQ(
        (std::array{kept.keptMargins->left, kept.keptMargins->right, kept.keptMargins->top, kept.keptMargins->bottom}),
        (std::array{1633, 1633, 1939, 1939}));
    EXPECT_EQ(LayOut(kept.page).left, 1633);
    EXPECT_TRUE(kept.faults.empty());
}

}  // namespace
}  // namespace tavirel
