// The page mode controls of the window: the "Compléter la mise en page" check
// box and the orientation choice remembered in the settings file, the paper
// format combo box typing the four sizes, and a complete-mode apply, through
// the real window on Qt's offscreen platform with clicks and keys.

#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>

#include "app/preview/PagePreview.h"
#include "app/tests/WindowFixture.h"
#include "convert/Utf.h"
#include "engine/DocumentStream.h"
#include "files/ByteStreams.h"
#include "settings/SettingsFile.h"

namespace tavirel {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

class PageModeTest : public testing::WindowFixture {
public:
    void SetUp() override
    {
        StartWindow();
        ShowAndActivate();
    }

    void Restart()
    {
        StartWindow();
        ShowAndActivate();
    }

    QCheckBox& CompleteBox() const { return *Find<QCheckBox>(QStringLiteral("completeCheckBox")); }
    QComboBox& Orientation() const { return *Find<QComboBox>(QStringLiteral("orientationCombo")); }
    QComboBox& Format() const { return *Find<QComboBox>(QStringLiteral("formatCombo")); }

    // Picks an item of a closed combo box as the keyboard does: Home, then
    // Down arrows (each one a choice of its own).
    static void Choose(QComboBox& box, int index)
    {
        box.setFocus(Qt::TabFocusReason);
        QTest::keyClick(&box, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(&box, Qt::Key_Down);
        EXPECT_EQ(box.currentIndex(), index);
    }

    void OpenAndApply(const std::string& source, const std::string& target)
    {
        window->OpenDocument(QString::fromStdString(source));
        dialogs.saveAnswers.push_back(FromUtf8(target));
        QTest::mouseClick(&Button("applyButton"), Qt::LeftButton);
    }
};

TEST_F(PageModeTest, TheModeIsRememberedWithTheValuesAndOtherLinesStay)
{
    WriteBytes(settingsPath, "; mes réglages\r\n[TAVIREL]\r\nmargl=1417\r\n[AUTRE]\r\ncle=valeur\r\n");
    Restart();
    EXPECT_FALSE(CompleteBox().isChecked());
    EXPECT_EQ(Orientation().currentText(), QStringLiteral("Conserver"));

    QTest::mouseClick(&CompleteBox(), Qt::LeftButton);
    EXPECT_TRUE(CompleteBox().isChecked());
    Choose(Orientation(), 2);
    EXPECT_EQ(Orientation().currentText(), QStringLiteral("Paysage"));
    const std::string document = folder / "modele.rtf";
    WriteBytes(document, "{\\rtf1\\margl1800 x}\r\n");
    OpenAndApply(document, folder / "copie.rtf");
    EXPECT_TRUE(TakeErrors().empty());

    const std::string stored = ReadBytes(settingsPath);
    EXPECT_EQ(stored.rfind("; mes réglages\r\n[TAVIREL]\r\nmargl=1417\r\n", 0), 0u) << stored;
    EXPECT_NE(stored.find("complete=1\r\norientation=landscape\r\n[AUTRE]\r\ncle=valeur\r\n"), std::string::npos)
        << stored;

    Restart();
    EXPECT_TRUE(CompleteBox().isChecked());
    EXPECT_EQ(Orientation().currentText(), QStringLiteral("Paysage"));

    // Back to the exact rewrite, kept likewise.
    QTest::keyClick(&CompleteBox(), Qt::Key_Space);
    Choose(Orientation(), 1);
    OpenAndApply(document, folder / "copie2.rtf");
    Restart();
    EXPECT_FALSE(CompleteBox().isChecked());
    EXPECT_EQ(Orientation().currentText(), QStringLiteral("Portrait"));
    EXPECT_EQ(IniFile(settingsPath).ReadString(SettingsSection, OrientationKey, u""), u"portrait");
}

TEST_F(PageModeTest, AFormatTypesThePaperAndSectionSizesInTheChosenOrientation)
{
    // The sizes are the formats' own twips, not those of their rounded
    // centimetres: Letter stays 12240 x 15840, not 12241 x 15842.
    const struct {
        int orientation;  // Conserver, Portrait, Paysage
        int format;  // A3, A4, A5, B5, Letter, Legal, Executive
        const char* name;
        std::u16string width, height, widthCm, heightCm;
    } cases[] = {
        {0, 2, "A5", u"8391", u"11906", u"14,80", u"21,00"},
        {2, 4, "Letter", u"15840", u"12240", u"27,94", u"21,59"},
        {1, 6, "Executive", u"10440", u"15120", u"18,41", u"26,67"},
        {2, 0, "A3", u"23811", u"16838", u"41,99", u"29,70"},
    };
    for (const auto& c : cases) {
        Choose(Orientation(), c.orientation);
        Choose(Format(), c.format);
        EXPECT_EQ(Format().currentText(), QString::fromLatin1(c.name));
        EXPECT_EQ(Row("paperw"), (testing::Texts{c.width, c.widthCm})) << c.name;
        EXPECT_EQ(Row("paperh"), (testing::Texts{c.height, c.heightCm})) << c.name;
        EXPECT_EQ(Row("pgwsxn"), (testing::Texts{c.width, c.widthCm})) << c.name;
        EXPECT_EQ(Row("pghsxn"), (testing::Texts{c.height, c.heightCm})) << c.name;
    }
    // The margins are left as they were.
    EXPECT_EQ(Twips("margl").Text(), u"1418");
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PageModeTest, CompleteModeGivesEverySectionThePageInItsOrientation)
{
    // Two landscape sections; the second has its own left margin and lacks
    // the paper height words.
    const std::string source = folder / "listing.rtf";
    WriteBytes(source,
        "{\\rtf1\\ansi\\paperw15840\\paperh12240\\landscape\\margl1000\r\n"
        "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240 Un\\sect\r\n"
        "\\sectd\\pgwsxn15840\\marglsxn900 Deux\\par}\r\n");
    QTest::mouseClick(&CompleteBox(), Qt::LeftButton);
    window->OpenDocument(QString::fromStdString(source));

    // The preview shows the first section as the copy will have it: the
    // desired A4 page, turned.
    const PagePreview& preview = *Find<PagePreview>(QStringLiteral("pagePreview"));
    EXPECT_EQ(preview.ShownPage().width, 16838);
    EXPECT_EQ(preview.ShownPage().height, 11906);
    EXPECT_TRUE(preview.toolTip().contains(QStringLiteral("2 sections"))) << preview.toolTip().toStdString();

    const std::string target = folder / "copie.rtf";
    OpenAndApply(source, target);
    EXPECT_TRUE(TakeErrors().empty());
    const std::string copy = ReadBytes(target);
    MemorySource read(copy);
    std::vector<SectionValues> sections;
    ReadSections(read, [&sections](const SectionValues& section) { sections.push_back(section); });
    ASSERT_EQ(sections.size(), 2u) << copy;
    const std::vector<std::u16string> desired = DesiredTwips();
    for (const SectionValues& section : sections) {
        EXPECT_TRUE(section.landscape && section.sectionLandscape) << section.number << copy;
        for (std::size_t i = 0; i < MarginCount; ++i) {
            std::u16string expected = desired[i];
            // The sizes are turned for a landscape page.
            const std::string_view key = MarginKeywords[i].key;
            if (key == "paperw" || key == "pgwsxn")
                expected = desired[i + 1];
            if (key == "paperh" || key == "pghsxn")
                expected = desired[i - 1];
            EXPECT_EQ(FromUtf8(section.values[i].digits), expected) << section.number << ' ' << key << copy;
        }
    }

    // The default mode replaces only the numbers equal to those read, and
    // leaves the flags as they were.
    QTest::mouseClick(&CompleteBox(), Qt::LeftButton);
    dialogs.saveAnswers.push_back(FromUtf8(folder / "exacte.rtf"));
    QTest::mouseClick(&Button("applyButton"), Qt::LeftButton);
    const std::string exact = ReadBytes(folder / "exacte.rtf");
    EXPECT_EQ(exact,
        "{\\rtf1\\ansi\\paperw11906\\paperh16838\\landscape\\margl1418\r\n"
        "\\sectd\\lndscpsxn\\pgwsxn11906\\pghsxn16838 Un\\sect\r\n"
        "\\sectd\\pgwsxn11906\\marglsxn1418 Deux\\par}\r\n");
}

}  // namespace
}  // namespace tavirel
