// The page mode controls of the window: the "Compléter la mise en page" check
// box and the orientation choice remembered in the settings file, the paper
// format combo box typing the four sizes, and a complete-mode apply, through
// the real window on Qt's offscreen platform with clicks and keys.

#include <map>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>

#include "app/preview/PagePreview.h"
#include "app/tests/WindowFixture.h"
#include "convert/Utf.h"
#include "engine/DocumentStream.h"
#include "files/ByteStreams.h"
#include "session/DocumentSession.h"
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
    QCheckBox& MirrorBox() const { return *Find<QCheckBox>(QStringLiteral("mirrorCheckBox")); }
    QCheckBox& KeepBlockBox() const { return *Find<QCheckBox>(QStringLiteral("keepTextBlockCheckBox")); }
    QComboBox& Format() const { return *Find<QComboBox>(QStringLiteral("formatCombo")); }

    // Picks the item named text of a closed combo box as the keyboard does.
    static void Choose(QComboBox& box, const char* text)
    {
        const int index = box.findText(QString::fromUtf8(text));
        ASSERT_GE(index, 0) << text;
        Choose(box, index);
    }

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
    Choose(Orientation(), "Paysage");
    EXPECT_EQ(Orientation().currentText(), QStringLiteral("Paysage"));
    // Mirror margins: the document's until clicked, then on.
    EXPECT_EQ(MirrorBox().checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(&MirrorBox(), Qt::LeftButton);
    EXPECT_EQ(MirrorBox().checkState(), Qt::Checked);
    const std::string document = folder / "modele.rtf";
    WriteBytes(document, "{\\rtf1\\margl1800 x}\r\n");
    OpenAndApply(document, folder / "copie.rtf");
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_NE(ReadBytes(folder / "copie.rtf").find("\\margmirror"), std::string::npos);

    const std::string stored = ReadBytes(settingsPath);
    EXPECT_EQ(stored.rfind("; mes réglages\r\n[TAVIREL]\r\nmargl=1417\r\n", 0), 0u) << stored;
    EXPECT_NE(
        stored.find("complete=1\r\norientation=landscape\r\nmirror=on\r\nkeeptextblock=0\r\n[AUTRE]\r\ncle=valeur\r\n"),
        std::string::npos)
        << stored;

    Restart();
    EXPECT_TRUE(CompleteBox().isChecked());
    EXPECT_EQ(Orientation().currentText(), QStringLiteral("Paysage"));
    EXPECT_EQ(MirrorBox().checkState(), Qt::Checked);

    // Back to the exact rewrite, kept likewise.
    Choose(Orientation(), "Portrait");
    QTest::keyClick(&CompleteBox(), Qt::Key_Space);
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
    // The orientation is complete mode's: without it a format is portrait.
    Choose(Format(), "Letter");
    EXPECT_EQ(Row("paperw"), (testing::Texts{u"12240", u"21,59"}));
    QTest::mouseClick(&CompleteBox(), Qt::LeftButton);
    const struct {
        const char* orientation;
        const char* name;
        std::u16string width, height, widthCm, heightCm;
    } cases[] = {
        {"Conserver", "A5", u"8391", u"11906", u"14,80", u"21,00"},
        {"Paysage", "Letter", u"15840", u"12240", u"27,94", u"21,59"},
        {"Portrait", "Executive", u"10440", u"15120", u"18,41", u"26,67"},
        {"Paysage", "A3", u"23811", u"16838", u"41,99", u"29,70"},
    };
    for (const auto& c : cases) {
        Choose(Orientation(), c.orientation);
        Choose(Format(), c.name);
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
    EXPECT_EQ(preview.ShownPage().size, (Sides{16838, 11906}));
    EXPECT_TRUE(preview.toolTip().contains(QStringLiteral("Section 1 / 2"))) << preview.toolTip().toStdString();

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
            // The sizes are turned for a landscape page; the rows not typed
            // in keep the document's values, none here.
            const std::string_view key = MarginKeywords[i].key;
            if (key == "headery" || key == "footery" || key == "deftab")
                expected.clear();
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

// The page values of each section of a copy, by key.
std::vector<std::map<std::string, std::string>> SectionsOf(const std::string& copy)
{
    MemorySource read(copy);
    std::vector<std::map<std::string, std::string>> sections;
    ReadSections(read, [&sections](const SectionValues& section) {
        std::map<std::string, std::string>& values = sections.emplace_back();
        for (std::size_t i = 0; i < MarginCount; ++i)
            values[std::string(MarginKeywords[i].key)] = section.values[i].digits;
    });
    return sections;
}

// "Conserver la zone de texte": the copy's margins keep the text's width
// and height on the paper typed in (A4 by default), and the choice is kept.
TEST_F(PageModeTest, KeepingTheTextBlockWorksOutTheMarginsAndIsRemembered)
{
    Restart();
    QTest::mouseClick(&CompleteBox(), Qt::LeftButton);
    QTest::keyClick(&KeepBlockBox(), Qt::Key_Space);
    EXPECT_TRUE(KeepBlockBox().isChecked());
    const std::string document = folder / "lettre.rtf";
    WriteBytes(document, "{\\rtf1\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440 x}\r\n");
    OpenAndApply(document, folder / "a4.rtf");
    EXPECT_TRUE(TakeErrors().empty());
    const std::vector<std::map<std::string, std::string>> sections = SectionsOf(ReadBytes(folder / "a4.rtf"));
    ASSERT_EQ(sections.size(), 1u);
    for (const auto& [key, twips] : std::map<std::string, std::string>{{"paperw", "11906"}, {"margl", "1633"},
             {"margr", "1633"}, {"margt", "1939"}, {"marglsxn", "1633"}, {"margbsxn", "1939"}})
        EXPECT_EQ(sections[0].at(key), twips) << key;
    Restart();
    EXPECT_TRUE(KeepBlockBox().isChecked());
}

// No control is silently ignored: what only complete mode writes waits for
// "Compléter la mise en page", and says so; keeping the text block, the
// margin fields show read-only the margins the copy gets, and the preview
// draws them.
TEST_F(PageModeTest, CompleteModesControlsWaitForItAndShowWhatIsWritten)
{
    Restart();
    for (QWidget* control : {static_cast<QWidget*>(&Orientation()), static_cast<QWidget*>(&MirrorBox()),
             static_cast<QWidget*>(&KeepBlockBox())}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_EQ(control->toolTip(), QStringLiteral("Avec « Compléter la mise en page » seulement."));
    }
    // A click on the mirror margins changes nothing there.
    QTest::mouseClick(&MirrorBox(), Qt::LeftButton);
    EXPECT_EQ(MirrorBox().checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(&CompleteBox(), Qt::LeftButton);
    EXPECT_TRUE(CompleteBox().isChecked());
    for (QWidget* control : {static_cast<QWidget*>(&Orientation()), static_cast<QWidget*>(&MirrorBox()),
             static_cast<QWidget*>(&KeepBlockBox())})
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();

    const std::string document = folder / "lettre.rtf";
    WriteBytes(document, "{\\rtf1\\paperw12240\\paperh15840\\margl1800\\margr1800\\margt1440\\margb1440 x}\r\n");
    window->OpenDocument(QString::fromStdString(document));
    QTest::mouseClick(&KeepBlockBox(), Qt::LeftButton);
    ASSERT_TRUE(KeepBlockBox().isChecked());
    // The text block of Letter with its margins, on A4: the fields show it.
    EXPECT_EQ(Row("margl"), (testing::Texts{u"1633", u"2,88"}));
    EXPECT_EQ(Row("margt"), (testing::Texts{u"1939", u"3,42"}));
    EXPECT_EQ(Row("margrsxn"), (testing::Texts{u"1633", u"2,88"}));
    EXPECT_TRUE(Twips("margl").isReadOnly() && Cm("margl").isReadOnly());
    EXPECT_EQ(Twips("margl").focusPolicy(), Qt::NoFocus);
    const PagePreview& preview = *Find<PagePreview>(QStringLiteral("pagePreview"));
    // The header and footer move with the top and bottom margins (720 + 499).
    EXPECT_EQ(preview.ShownPage(), (LaidOutPage{{11906, 16838}, 1633, 1633, 1939, 1939, 1219, 1219}));
    EXPECT_TRUE(preview.toolTip().contains(QStringLiteral("gauche 2,88, droite 2,88, haut 3,42, bas 3,42 cm")))
        << preview.toolTip().toStdString();

    OpenAndApply(document, folder / "a4.rtf");
    EXPECT_TRUE(TakeErrors().empty());
    const std::string copy = ReadBytes(folder / "a4.rtf");
    EXPECT_NE(copy.find("\\margl1633\\margr1633\\margt1939\\margb1939"), std::string::npos) << copy;

    // Unchecked, the margins typed come back, to be typed in; the settings
    // kept them all along.
    QTest::mouseClick(&KeepBlockBox(), Qt::LeftButton);
    EXPECT_EQ(Row("margl"), (testing::Texts{u"1418", u"2,50"}));
    EXPECT_FALSE(Twips("margl").isReadOnly());
    EXPECT_EQ(IniFile(settingsPath).ReadString(SettingsSection, u"margl", u""), u"1418");
}

TEST_F(PageModeTest, CompleteModeWritesThePaperAndOneSetOfMarginsAndKeepsWhatWasNotTypedIn)
{
    // Two sections with their own header and footer distances and margins.
    const std::string source = folder / "rapport.rtf";
    WriteBytes(source,
        "{\\rtf1\\ansi\\deftab1298\\paperw12240\\paperh15840\\margl1800\\margt1440\r\n"
        "\\sectd\\headery700\\footery702\\marglsxn1800\\margtsxn1000 Un\\sect\r\n"
        "\\sectd\\headery500\\footery600 Deux\\par}\r\n");
    // Typed before the document is opened: chosen for no document.
    Cm("headery").setFocus(Qt::TabFocusReason);
    QTest::keyClicks(&Cm("headery"), QStringLiteral("9"));
    CompleteBox().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&CompleteBox(), Qt::Key_Space);
    ASSERT_TRUE(CompleteBox().isChecked());
    window->OpenDocument(QString::fromStdString(source));
    Choose(Format(), "A4");
    for (const char* key : {"margl", "margr", "margt", "margb"}) {
        Cm(key).setFocus(Qt::TabFocusReason);
        QTest::keyClicks(&Cm(key), QStringLiteral("2"));
        QTest::keyClick(&Cm(key), Qt::Key_Return);
    }
    // The rows the copy does not receive are greyed; the section margins
    // show the page's and cannot be typed in.
    for (const char* key : {"headery", "footery", "deftab"})
        EXPECT_TRUE(Twips(key).IsKept() && Cm(key).IsKept()) << key;
    EXPECT_FALSE(Twips("margl").IsKept());
    for (const char* key : {"marglsxn", "margrsxn", "margtsxn", "margbsxn"}) {
        EXPECT_EQ(Row(key), (testing::Texts{u"1134", u"2,00"})) << key;
        EXPECT_FALSE(Twips(key).isEnabled()) << key;
        EXPECT_FALSE(Cm(key).isEnabled()) << key;
    }

    const auto apply = [&](const char* name) {
        dialogs.saveAnswers.push_back(FromUtf8(folder / name));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(TakeErrors().empty());
        return SectionsOf(ReadBytes(folder / name));
    };
    const std::vector<std::map<std::string, std::string>> sections = apply("copie.rtf");
    ASSERT_EQ(sections.size(), 2u);
    const std::string kept[][3] = {{"700", "702", "1298"}, {"500", "600", "1298"}};
    for (std::size_t n = 0; n < 2; ++n) {
        std::map<std::string, std::string> section = sections[n];
        SCOPED_TRACE(n + 1);
        EXPECT_EQ(section["paperw"], "11906");
        EXPECT_EQ(section["pghsxn"], "16838");
        for (const auto& [page, inSection] : SectionMarginPairs) {
            if (page == "gutter")
                continue;  // none typed: the document has none, and gets none
            EXPECT_EQ(section[std::string(page)], "1134") << page;
            EXPECT_EQ(section[std::string(inSection)], "1134") << inSection;
        }
        EXPECT_EQ(section["gutter"] + section["guttersxn"], "");
        EXPECT_EQ(section["headery"], kept[n][0]);
        EXPECT_EQ(section["footery"], kept[n][1]);
        EXPECT_EQ(section["deftab"], kept[n][2]);
    }

    // Typed in once the document is open, the header distance goes to every section.
    Cm("headery").setFocus(Qt::TabFocusReason);
    Cm("headery").selectAll();
    QTest::keyClicks(&Cm("headery"), QStringLiteral("1"));
    EXPECT_FALSE(Twips("headery").IsKept());
    for (std::map<std::string, std::string> section : apply("copie2.rtf")) {
        EXPECT_EQ(section["headery"], "567");
        EXPECT_NE(section["footery"], "400");
    }

    // Out of complete mode the section margins can be typed in again, and
    // every row is written.
    CompleteBox().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&CompleteBox(), Qt::Key_Space);
    EXPECT_TRUE(Cm("marglsxn").isEnabled());
    EXPECT_FALSE(Twips("footery").IsKept());
    // An emptied field says it keeps the document's value.
    Twips("footery").SetText(u"");
    EXPECT_EQ(Twips("footery").placeholderText(), QStringLiteral("conserver"));
}

// Each section shows its own values in force, empty where it has none (as
// show prints them), and the preview draws that section's page.
TEST_F(PageModeTest, EachSectionOfADocumentIsShownAsItIs)
{
    const std::string single = folder / "simple.rtf";
    WriteBytes(single, "{\\rtf1\\margl1800 x}\r\n");
    // The first section has no section size and no header distance; later
    // sections have them.
    const std::string source = folder / "sections.rtf";
    WriteBytes(source,
        "{\\rtf1\\ansi\\paperw12240\\paperh15840\\margl1800 Un\\sect\r\n"
        "\\sectd\\marglsxn900\\headery720 Deux\\sect\r\n"
        "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\guttersxn567\\margmirror Trois\\par}\r\n");
    auto& spin = *Find<QSpinBox>(QStringLiteral("sectionSpin"));
    const PagePreview& preview = *Find<PagePreview>(QStringLiteral("pagePreview"));
    window->OpenDocument(QString::fromStdString(single));
    EXPECT_FALSE(spin.isVisible());

    window->OpenDocument(QString::fromStdString(source));
    ASSERT_TRUE(spin.isVisible());
    EXPECT_EQ(spin.text(), QStringLiteral("Section 1 / 3"));
    const std::vector<QString> first = CurrentLabels();
    EXPECT_EQ(Current("margl").text(), QStringLiteral("1800 TWIPS :3,17 cm"));
    EXPECT_EQ(Current("pgwsxn").text(), QStringLiteral(""));
    EXPECT_EQ(Current("pghsxn").text(), QStringLiteral(""));
    EXPECT_EQ(Current("headery").text(), QStringLiteral(""));
    EXPECT_EQ(Current("paperw").text(), QStringLiteral("12240 TWIPS :21,59 cm"));
    // The preview draws the first section, not a mix of the words of all three.
    EXPECT_EQ(preview.CurrentPage(), (LaidOutPage{{12240, 15840}, 1800, 1440, 1440, 1440, 720, 720}));
    EXPECT_FALSE(preview.ShowsMirrorPages());
    // Reached with Tab from the path field, after the page controls that can
    // be used, and chosen with the arrows.
    PathField().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&PathField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &CompleteBox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &Format());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &spin);
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(spin.text(), QStringLiteral("Section 2 / 3"));
    EXPECT_EQ(Current("marglsxn").text(), QStringLiteral("900 TWIPS :1,59 cm"));
    EXPECT_EQ(Current("headery").text(), QStringLiteral("720 TWIPS :1,27 cm"));
    EXPECT_EQ(preview.CurrentPage()->left, 900);
    QTest::keyClick(&spin, Qt::Key_Up);
    EXPECT_EQ(Current("pgwsxn").text(), QStringLiteral("15840 TWIPS :27,94 cm"));
    EXPECT_EQ(Current("marglsxn").text(), QStringLiteral(""));
    EXPECT_EQ(Current("headery").text(), QStringLiteral(""));
    // Its own page: landscape, the gutter widening the inside margin, even
    // pages mirrored.
    EXPECT_EQ(preview.CurrentPage()->size, (Sides{15840, 12240}));
    EXPECT_EQ(preview.CurrentPage()->left, 1800 + 567);
    EXPECT_TRUE(preview.ShowsMirrorPages());
    EXPECT_TRUE(preview.toolTip().contains(QStringLiteral("Section 3 / 3"))) << preview.toolTip().toStdString();
    QTest::keyClick(&spin, Qt::Key_Down);
    QTest::keyClick(&spin, Qt::Key_Down);
    EXPECT_EQ(CurrentLabels(), first);
    EXPECT_EQ(preview.CurrentPage()->size.width, 12240);
    EXPECT_TRUE(TakeErrors().empty());

    // The copy is the same whichever section is shown.
    QTest::keyClick(&spin, Qt::Key_Up);
    dialogs.saveAnswers.push_back(FromUtf8(folder / "copie.rtf"));
    Button("applyButton").click();
    EXPECT_EQ(ReadBytes(folder / "copie.rtf"),
        "{\\rtf1\\ansi\\paperw11906\\paperh16838\\margl1418 Un\\sect\r\n"
        "\\sectd\\marglsxn1418\\headery28 Deux\\sect\r\n"
        "\\sectd\\lndscpsxn\\pgwsxn11906\\pghsxn16838\\guttersxn567\\margmirror Trois\\par}\r\n");
}

TEST_F(PageModeTest, CtrlZUndoesAWholeFormatChoiceAndCtrlShiftZRedoesIt)
{
    const auto sizes = [this] {
        return std::vector<std::u16string>{
            Twips("paperw").Text(), Twips("paperh").Text(), Twips("pgwsxn").Text(), Twips("pghsxn").Text()};
    };
    const std::vector<std::u16string> a4 = {u"11906", u"16838", u"11906", u"16838"};
    const std::vector<std::u16string> a3 = {u"16838", u"23811", u"16838", u"23811"};
    Cm("margl").setFocus(Qt::TabFocusReason);
    QTest::keyClicks(&Cm("margl"), QStringLiteral("3"));
    QTest::keyClick(&Cm("margl"), Qt::Key_Return);
    Choose(Format(), "A3");
    ASSERT_EQ(sizes(), a3);
    EXPECT_EQ(Format().currentText(), QStringLiteral("A3"));

    // Typed from a field as from the list: the keys are the window's.
    const auto type = [](QWidget& control, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(&control, Qt::Key_Z, modifiers);
    };
    type(Format(), Qt::ControlModifier);
    EXPECT_EQ(sizes(), a4);
    // The list shows what it showed before the choice: no format.
    EXPECT_EQ(Format().currentIndex(), -1);
    EXPECT_EQ(Row("margl"), (testing::Texts{u"1701", u"3,00"}));
    Twips("margt").setFocus(Qt::TabFocusReason);
    type(Twips("margt"), Qt::ControlModifier);
    EXPECT_EQ(Row("margl"), (testing::Texts{u"1418", u"2,50"}));
    type(Twips("margt"), Qt::ControlModifier | Qt::ShiftModifier);
    type(Twips("margt"), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Row("margl"), (testing::Texts{u"1701", u"3,00"}));
    EXPECT_EQ(sizes(), a3);
    EXPECT_EQ(Format().currentText(), QStringLiteral("A3"));

    // Typing not settled yet is undone first; a new change ends the redo.
    QTest::keyClicks(&Twips("margt"), QStringLiteral("9"));
    type(Twips("margt"), Qt::ControlModifier);
    EXPECT_EQ(Twips("margt").Text(), u"851");
    EXPECT_EQ(sizes(), a3);
    EXPECT_TRUE(TakeErrors().empty());
}

}  // namespace
}  // namespace tavirel
