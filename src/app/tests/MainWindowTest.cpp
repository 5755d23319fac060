// The main window on Qt's offscreen platform: start-up from the defaults and
// from a settings file, the change chain of program writes, the start-up
// stop, the window's layout, names, fonts and colours, and closing.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QDate>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

#include "app/preview/PagePreview.h"
#include "app/tests/WindowFixture.h"
#include "convert/Utf.h"

namespace tavirel {
namespace {

using testing::CommaLocale;
using testing::PointLocale;
using testing::Texts;
using testing::WriteBytes;

class MainWindowTest : public testing::WindowFixture {
protected:
    void WriteSettingsFile(const std::string& content) const { WriteBytes(settingsPath, content); }
};

// The start-up values with the settings defaults, comma locale.
struct StartupRow {
    const char* key;
    const char16_t* twips;
    const char16_t* cm;
};

constexpr StartupRow kDefaultStartup[] = {
    {"paperw", u"11906", u"21,00"},
    {"paperh", u"16838", u"29,70"},
    {"margl", u"1418", u"2,50"},
    {"margr", u"1134", u"2,00"},
    {"margt", u"851", u"1,50"},
    {"margb", u"794", u"1,40"},
    {"headery", u"28", u"0,05"},
    {"footery", u"400", u"0,71"},
    {"pgwsxn", u"11906", u"21,00"},
    {"pghsxn", u"16838", u"29,70"},
    {"marglsxn", u"1418", u"2,50"},
    {"margtsxn", u"851", u"1,50"},
    {"margrsxn", u"1134", u"2,00"},
    {"margbsxn", u"794", u"1,40"},
    {"deftab", u"1134", u"2,00"},
    {"gutter", u"", u""},
    {"guttersxn", u"", u""},
};

TEST_F(MainWindowTest, OpensWithTheDefaultsInACommaAndAPointLocale)
{
    static_assert(std::size(kDefaultStartup) == MarginCount);
    for (const bool comma : {true, false}) {
        SCOPED_TRACE(comma ? "comma locale" : "point locale");
        StartWindow(comma ? CommaLocale : PointLocale);
        for (const StartupRow& row : kDefaultStartup) {
            SCOPED_TRACE(row.key);
            std::u16string cm = row.cm;
            if (!comma && !cm.empty())
                cm[cm.find(u',')] = u'.';
            EXPECT_EQ(Row(row.key), Texts(row.twips, cm));
            EXPECT_FALSE(Twips(row.key).IsMarkedInvalid());
            EXPECT_FALSE(Cm(row.key).IsMarkedInvalid());
        }
        EXPECT_TRUE(dialogs.errors.empty());
    }
}

TEST_F(MainWindowTest, OpensWithTheRestOfTheWindowAtRest)
{
    StartWindow();
    EXPECT_EQ(PathField().Text(), u"");
    EXPECT_EQ(Label("stateLabel").text(), QStringLiteral("Non chargé"));
    EXPECT_EQ(Label("savedPathLabel").text(), QStringLiteral("..."));
    EXPECT_EQ(Label("fileInfoLabel").text(), QStringLiteral("..."));
    EXPECT_EQ(CurrentLabels(), std::vector<QString>(MarginCount, QStringLiteral("...")));
    // The maker's line: a fixed text ending with a hyphen, then the year.
    EXPECT_EQ(Label("makerLabel").text(), QStringLiteral("Ostrevi -") + QString::number(QDate::currentDate().year()));
    // Starting never writes the settings file.
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(MainWindowTest, OpensWithTheValuesOfTheSettingsFile)
{
    // margr is empty; margt in hexadecimal settles in plain decimal.
    WriteSettingsFile(
        "; kept\r\n[other]\r\npaperw=1\r\n[tavirel]\r\n PAPERW = 11340 \r\nmargl=\"567\"\r\nmargr=\r\nmargt=$2D0\r\n");
    StartWindow();
    EXPECT_EQ(Row("paperw"), Texts(u"11340", u"20,00"));
    EXPECT_EQ(Row("margl"), Texts(u"567", u"1,00"));
    // An empty value leaves the centimetre field empty too.
    EXPECT_EQ(Row("margr"), Texts(u"", u""));
    EXPECT_EQ(Row("margt"), Texts(u"720", u"1,27"));
    // Keys missing from the file take their defaults.
    EXPECT_EQ(Row("paperh"), Texts(u"16838", u"29,70"));
    EXPECT_EQ(Row("deftab"), Texts(u"1134", u"2,00"));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(MainWindowTest, ABadSettingsValueIsToldWithItsKeyAndTheOtherRowsAreFilled)
{
    WriteSettingsFile("[TAVIREL]\r\nmargl=abc\r\nmargt=567\r\ndeftab=-\r\n");
    StartWindow();
    const std::u16string file = u"\"" + FromUtf8(settingsPath) + u"\"";
    EXPECT_EQ(TakeErrors(),
        std::vector<std::u16string>{u"Valeur de margl dans " + file +
            u" : 'abc' n'est pas une valeur entière correcte.\n" + u"Valeur de deftab dans " + file +
            u" : '-' n'est pas une valeur entière correcte."});
    EXPECT_EQ(Row("margl"), Texts(u"abc", u""));
    EXPECT_TRUE(Twips("margl").IsMarkedInvalid());
    EXPECT_EQ(Row("deftab"), Texts(u"-", u""));
    EXPECT_EQ(Row("margt"), Texts(u"567", u"1,00"));
    for (const StartupRow& row : kDefaultStartup) {
        const std::string_view key = row.key;
        if (key != "margl" && key != "margt" && key != "deftab") {
            EXPECT_EQ(Row(row.key), Texts(row.twips, row.cm)) << row.key;
        }
    }
    EXPECT_EQ(Label("makerLabel").text(), QStringLiteral("Ostrevi -") + QString::number(QDate::currentDate().year()));

    // The window is usable.
    ShowAndActivate();
    Cm("margr").setFocus();
    Cm("margr").selectAll();
    QTest::keyClicks(&Cm("margr"), QStringLiteral("2"));
    EXPECT_EQ(Row("margr"), Texts(u"1134", u"2"));
    QTest::keyClick(&Cm("margr"), Qt::Key_Return);
    EXPECT_EQ(Row("margr"), Texts(u"1134", u"2,00"));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(MainWindowTest, ASettingsFileThatCannotBeReadIsToldOnceAndNeverReplaced)
{
    // Root reads a file of mode 000: a folder and a file beyond 1 MiB stand
    // for it there, through the same path of the window.
    const std::string document = folder / "modele.rtf";
    WriteBytes(document, "{\\rtf1\\margl1800 x}\r\n");
    const std::string original = "[TAVIREL]\r\nmargl=567\r\n";
    const std::u16string file = u"\"" + FromUtf8(settingsPath) + u"\"";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::u16string message;  // its start
    };
    std::vector<Case> cases = {
        {"beyond 1 MiB",
            [&] {
                WriteSettingsFile(original);
                std::filesystem::resize_file(settingsPath, 200 * 1024 * 1024);
            },
            u"Le fichier " + file + u" dépasse 1 Mio : il n'est pas lu. Les valeurs par défaut sont affichées."},
        {"folder", [&] { std::filesystem::create_directory(settingsPath); },
            u"Impossible d'ouvrir le fichier " + file + u". "},
    };
    if (::geteuid() != 0) {
        cases.push_back({"mode 000",
            [&] {
                WriteSettingsFile(original);
                std::filesystem::permissions(settingsPath, std::filesystem::perms::none);
            },
            u"Impossible d'ouvrir le fichier " + file + u". "});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(settingsPath);
        c.make();
        StartWindow();
        std::vector<std::u16string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].substr(0, c.message.size()), c.message);
        EXPECT_TRUE(errors[0].ends_with(u" Les valeurs par défaut sont affichées.")) << ToUtf8(errors[0]);
        EXPECT_EQ(Row("margl"), Texts(u"1418", u"2,50"));

        // The copy is written; the settings file is not replaced, and that is told.
        window->OpenDocument(QString::fromStdString(document));
        const std::string output = folder / "sortie.rtf";
        std::filesystem::remove(output);
        dialogs.saveAnswers.push_back(FromUtf8(output));
        Button("applyButton").click();
        EXPECT_EQ(testing::ReadBytes(output), "{\\rtf1\\margl1418 x}\r\n");
        EXPECT_EQ(
            TakeErrors(), std::vector<std::u16string>{u"Impossible d'écrire dans " + FromUtf8(settingsPath) + u"."});
        window.reset();
        std::filesystem::permissions(settingsPath, std::filesystem::perms::owner_all);
        if (std::string_view(c.name) == "beyond 1 MiB") {
            EXPECT_EQ(std::filesystem::file_size(settingsPath), 200u * 1024 * 1024);
        } else if (!std::filesystem::is_directory(settingsPath)) {
            EXPECT_EQ(testing::ReadBytes(settingsPath), original);
        }
    }
}

TEST_F(MainWindowTest, ProgramWritesKeepTheirTwipsAndSettleTheirCentimetres)
{
    StartWindow();
    const struct {
        const char* key;
        bool intoTwips;  // written into the twips field, else the centimetre one
        const char16_t* otherText;  // what the other field shows first
        const char16_t* written;
        const char16_t* twips;
        const char16_t* cm;
    } cases[] = {
        // Twips stay the value written, in plain decimal; the centimetres
        // show it rounded.
        {"paperw", true, u"21,00", u"11906", u"11906", u"21,00"},
        {"paperw", true, u"9,99", u"11906", u"11906", u"21,00"},
        {"paperw", true, u"21,00", u"1", u"1", u"0,00"},
        {"margt", true, u"9,99", u"0720", u"720", u"1,27"},
        {"margt", true, u"9,99", u"+720", u"720", u"1,27"},
        {"margt", true, u"9,99", u"$2D0", u"720", u"1,27"},
        {"margt", true, u"9,99", u" 720", u"720", u"1,27"},
        {"margt", true, u"1,27", u"$2D0", u"720", u"1,27"},
        // Centimetres settle on the twips of their rounded text: 21,004 is
        // 11909 twips, shown 21,00, which is 11907.
        {"paperw", false, u"5", u"21,004", u"11907", u"21,00"},
        {"margl", false, u"5", u"2,50", u"1417", u"2,50"},
        {"margl", false, u"5", u"2.5", u"1417", u"2,50"},
        {"deftab", false, u"5", u"-2,5", u"-1418", u"-2,50"},
        // Emptying leaves the other field as it was.
        {"margr", true, u"7,77", u"", u"", u"7,77"},
        {"margr", false, u"123", u"", u"123", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + QString::fromUtf16(c.written).toStdString());
        EditField& field = c.intoTwips ? Twips(c.key) : Cm(c.key);
        EditField& other = c.intoTwips ? Cm(c.key) : Twips(c.key);
        // Start from the given texts without running any handler.
        field.QLineEdit::setText(QStringLiteral("x"));
        other.QLineEdit::setText(QString::fromUtf16(c.otherText));
        field.SetText(c.written);
        EXPECT_EQ(Row(c.key), Texts(c.twips, c.cm));
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(MainWindowTest, ProgramWritesRaiseTheirErrorsToTheWriter)
{
    StartWindow();
    const struct {
        const char* key;
        bool intoTwips;
        const char16_t* written;
        const char16_t* error;
        const char16_t* twips;  // afterwards
        const char16_t* cm;
    } cases[] = {
        {"margr", true, u"-", u"'-' n'est pas une valeur entière correcte", u"-", u"2,00"},
        {"margb", false, u"2cm", u"'2cm' n'est pas une valeur en virgule flottante correcte", u"794", u"2cm"},
        // A value of a thousand centimetres and more cannot read back.
        {"paperw", true, u"566998", u"'1\u00A0000,00' n'est pas une valeur en virgule flottante correcte", u"566998",
            u"1\u00A0000,00"},
        {"paperh", false, u"1000", u"'1\u00A0000,00' n'est pas une valeur en virgule flottante correcte", u"567000",
            u"1\u00A0000,00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + QString::fromUtf16(c.written).toStdString());
        EditField& field = c.intoTwips ? Twips(c.key) : Cm(c.key);
        EXPECT_EQ(testing::MessageOf([&] { field.SetText(c.written); }), c.error);
        EXPECT_EQ(Row(c.key), Texts(c.twips, c.cm));
        EXPECT_TRUE(field.IsMarkedInvalid());
    }
    // The largest value that converts back.
    Twips("paperw").SetText(u"566997");
    EXPECT_EQ(Row("paperw"), Texts(u"566997", u"999,99"));
    EXPECT_FALSE(Twips("paperw").IsMarkedInvalid());
    EXPECT_FALSE(Cm("paperw").IsMarkedInvalid());
}

TEST_F(MainWindowTest, TheMarglTwipsFieldPutsItsCaretAtTheEndOfAWrite)
{
    StartWindow();
    // The written text settles in plain decimal, the caret behind it.
    Twips("margl").SetText(u"01417");
    EXPECT_EQ(Twips("margl").Text(), u"1417");
    EXPECT_EQ(Twips("margl").cursorPosition(), 4);
    // Written through its centimetre field.
    Twips("margl").PlaceCaret(0);
    Cm("margl").SetText(u"20,14");
    EXPECT_EQ(Row("margl"), Texts(u"11419", u"20,14"));
    EXPECT_EQ(Twips("margl").cursorPosition(), 5);
    Twips("margl").SetText(u"");
    EXPECT_EQ(Twips("margl").cursorPosition(), 0);
    EXPECT_EQ(Cm("margl").Text(), u"20,14");
}

TEST_F(MainWindowTest, ALocaleChangeIsReadAgain)
{
    bool comma = true;
    StartWindow([&comma] { return comma ? CommaLocale() : PointLocale(); });
    comma = false;
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(window.get(), &change);
    Twips("paperw").SetText(u"567");
    EXPECT_EQ(Cm("paperw").Text(), u"1.00");
    Cm("paperh").SetText(u"3.5");
    EXPECT_EQ(Row("paperh"), Texts(u"1984", u"3.50"));
    // A comma is still taken, and shown as the new locale's point.
    Cm("paperh").SetText(u"2,5");
    EXPECT_EQ(Row("paperh"), Texts(u"1417", u"2.50"));
}

// From the path field: the page controls and the section shown, the twips
// fields of the rows before the default tab, then their centimetre fields,
// the default tab's pair, each later row's pair (the gutters), the mirror
// margins that go with them, then the buttons. Controls that cannot be used
// (complete mode's, out of it) are passed over.
TEST_F(MainWindowTest, TabVisitsTheFieldsInTheirOrderThenTheButtons)
{
    StartWindow();
    // "Appliquer" takes the focus once a document is open.
    WriteBytes(folder / "modele.rtf", "{\\rtf1\\margl1800 x}\r\n");
    window->OpenDocument(QString::fromStdString(folder / "modele.rtf"));
    ShowAndActivate();
    EXPECT_EQ(QApplication::focusWidget(), &PathField());

    // The rows' fields in their order, of the rows typed in.
    const std::size_t tab = KeywordOf(PageSide::Tab, WordScope::Document);
    const auto rows = [tab](std::vector<QString>& names, const std::function<bool(std::size_t)>& typedIn) {
        for (std::size_t i = 0; i < tab; ++i)
            if (typedIn(i))
                names.push_back(Name(MarginKeywords[i].key, "TwipsEdit"));
        for (std::size_t i = 0; i < tab; ++i)
            if (typedIn(i))
                names.push_back(Name(MarginKeywords[i].key, "CmEdit"));
        for (std::size_t i = tab; i < MarginCount; ++i) {
            if (typedIn(i)) {
                names.push_back(Name(MarginKeywords[i].key, "TwipsEdit"));
                names.push_back(Name(MarginKeywords[i].key, "CmEdit"));
            }
        }
    };
    const auto visit = [](std::size_t count) {
        std::vector<QString> visited;
        for (std::size_t i = 0; i < count; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget()->objectName());
        }
        return visited;
    };
    std::vector<QString> expected{QStringLiteral("completeCheckBox"), QStringLiteral("formatCombo")};
    rows(expected, [](std::size_t) { return true; });
    for (const char* name : {"applyButton", "closeButton", "browseButton", "pathEdit"})
        expected.push_back(QString::fromLatin1(name));
    EXPECT_EQ(visit(expected.size()), expected);

    // In complete mode the orientation, the text block and the mirror
    // margins take their places; the section margins, which follow the
    // page's, are passed over.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Find<QWidget>(QStringLiteral("completeCheckBox")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    expected = {
        QStringLiteral("orientationCombo"), QStringLiteral("formatCombo"), QStringLiteral("keepTextBlockCheckBox")};
    rows(expected, [](std::size_t i) {
        const auto& pairs = SectionMarginPairs;
        return std::ranges::none_of(pairs, [i](const auto& pair) { return MarginKeywordIndex(pair.second) == i; });
    });
    expected.push_back(QStringLiteral("mirrorCheckBox"));
    expected.push_back(QStringLiteral("applyButton"));
    EXPECT_EQ(visit(expected.size()), expected);
}

TEST_F(MainWindowTest, ControlsStandWhereTheFormPutsThem)
{
    StartWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavirel"));
    EXPECT_EQ(window->size(), MainWindow::DesignSize());
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    const struct {
        const char* name;
        QRect geometry;
    } fixed[] = {
        {"pathEdit", QRect(64, 71, 768, 19)},
        {"paperwTwipsEdit", QRect(512, 112, 73, 19)},
        {"paperwCmEdit", QRect(632, 112, 73, 19)},
        {"deftabTwipsEdit", QRect(512, 560, 73, 19)},
        {"deftabCmEdit", QRect(632, 560, 73, 19)},
        {"applyButton", QRect(760, 524, 102, 25)},
        {"closeButton", QRect(760, 555, 102, 25)},
        {"browseButton", QRect(835, 69, 27, 22)},
        {"pictureLabel", QRect(8, 29, 50, 62)},
        {"pagePreview", PagePreview::PlaceInWindow},
        {"completeCheckBox", QRect(320, 34, 160, 17)},
        {"orientationCombo", QRect(404, 52, 92, 18)},
        {"formatCombo", QRect(644, 32, 92, 20)},
    };
    for (const auto& control : fixed)
        EXPECT_EQ(Find<QWidget>(QLatin1String(control.name))->geometry(), control.geometry) << control.name;
    const struct {
        const char* name;
        QPoint position;
    } labels[] = {
        {"savedPathLabel", {16, 8}},
        {"companionLabel", {744, 24}},
        {"titleLabel", {64, 32}},
        {"makerLabel", {760, 40}},
        {"pathCaptionLabel", {64, 56}},
        {"currentHeadingLabel", {320, 96}},
        {"desiredHeadingLabel", {512, 96}},
        {"stateHeadingLabel", {752, 96}},
        {"stateLabel", {752, 117}},
        {"fileInfoLabel", {752, 136}},
        {"paperwDescriptionLabel", {64, 117}},
        {"paperwKeywordLabel", {320, 117}},
        {"paperwCurrentLabel", {368, 117}},
        {"paperwTwipsUnitLabel", {592, 117}},
        {"paperwCmUnitLabel", {712, 117}},
        {"pghsxnCurrentLabel", {368, 405}},
        {"margrsxnKeywordLabel", {320, 498}},  // 3 pixels above its row
        {"marglsxnCurrentLabel", {376, 437}},
        {"margrsxnCurrentLabel", {376, 501}},
        {"margbsxnCurrentLabel", {376, 533}},
        {"deftabCurrentLabel", {376, 565}},
        {"deftabDescriptionLabel", {64, 565}},
    };
    for (const auto& label : labels)
        EXPECT_EQ(Find<QWidget>(QLatin1String(label.name))->pos(), label.position) << label.name;

    // The page controls keep to the band right of the title, whole, and
    // clear of every other control.
    const QStringList pageControls{QStringLiteral("completeCheckBox"), QStringLiteral("orientationCombo"),
        QStringLiteral("formatCaptionLabel"), QStringLiteral("formatCombo")};
    const auto children =
        Find<QWidget>(QStringLiteral("pageContent"))->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_GT(children.size(), 60);
    for (const QString& name : pageControls) {
        const QWidget& control = *Find<QWidget>(name);
        if (!qobject_cast<const QLabel*>(&control)) {  // a label is sized to its text
            EXPECT_LE(control.sizeHint().width(), control.width()) << name.toStdString();
        }
        for (const QWidget* other : children) {
            if (other != &control && !other->isHidden()) {
                EXPECT_FALSE(control.geometry().intersects(other->geometry()))
                    << name.toStdString() << " and " << other->objectName().toStdString();
            }
        }
    }

    for (const MarginKeyword& keyword : MarginKeywords) {
        // The description column ends before the keyword column, which ends
        // before the current values.
        const QRect description = Find<QWidget>(Name(keyword.key, "DescriptionLabel"))->geometry();
        const QRect word = Find<QWidget>(Name(keyword.key, "KeywordLabel"))->geometry();
        EXPECT_LT(description.right(), 320) << keyword.key;
        EXPECT_LT(word.right(), Current(keyword.key).x()) << keyword.key;
        EXPECT_EQ(Find<QLabel>(Name(keyword.key, "KeywordLabel"))->text(), Name(keyword.key, " :"));
    }

    // Resizing moves nothing.
    window->resize(500, 300);
    EXPECT_EQ(Cm("deftab").geometry(), QRect(632, 560, 73, 19));
    window->resize(1200, 900);
    EXPECT_EQ(Button("closeButton").geometry(), QRect(760, 555, 102, 25));
}

TEST_F(MainWindowTest, FieldsAreNamedForScreenReaders)
{
    StartWindow();
    EXPECT_EQ(PathField().accessibleName(), QStringLiteral("Fichier RTF"));
    EXPECT_EQ(Twips("margl").accessibleName(), QStringLiteral("margl souhaité (twips)"));
    EXPECT_EQ(Cm("margl").accessibleName(), QStringLiteral("margl souhaité (cm)"));
    EXPECT_EQ(Label("margtDescriptionLabel").text(), QStringLiteral("Marge haute en TWIPS (défault :1440)."));
    EXPECT_EQ(Label("deftabDescriptionLabel").text(), QStringLiteral("Largeur tab par défaut (720) en TWIPS"));
}

TEST_F(MainWindowTest, FontsColoursCursorsAndTheOneTooltip)
{
    StartWindow();
    EXPECT_EQ(window->font().pixelSize(), 11);
    EXPECT_FALSE(Twips("paperw").font().bold());
    EXPECT_EQ(QFontInfo(Twips("paperw").font()).family(), QStringLiteral("Tahoma"));

    EXPECT_TRUE(Label("titleLabel").font().bold());
    EXPECT_EQ(Label("titleLabel").font().pixelSize(), 19);
    for (const char* bold : {"pathCaptionLabel", "currentHeadingLabel", "desiredHeadingLabel", "stateHeadingLabel"}) {
        EXPECT_TRUE(Label(bold).font().bold()) << bold;
        EXPECT_EQ(Label(bold).font().pixelSize(), 11) << bold;
    }
    const struct {
        const char* name;
        QColor colour;
    } colours[] = {
        {"savedPathLabel", QColor(128, 128, 128)},
        {"companionLabel", QColor(128, 128, 128)},
        {"makerLabel", QColor(128, 128, 128)},
        {"fileInfoLabel", QColor(128, 128, 128)},
        {"titleLabel", QColor(71, 89, 135)},
        {"stateLabel", QColor(71, 89, 135)},
        {"paperwDescriptionLabel", QColor(0, 128, 192)},
        {"deftabDescriptionLabel", QColor(0, 128, 192)},
    };
    for (const auto& c : colours)
        EXPECT_EQ(Label(c.name).palette().color(QPalette::WindowText), c.colour) << c.name;

    // Besides "..." and "Appliquer" (which says why it waits), only the page
    // preview, which tells its pages in words, and complete mode's controls,
    // which say why they wait for it.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool withTooltip = widget->objectName() == QStringLiteral("browseButton") ||
            widget->objectName() == QStringLiteral("applyButton") ||
            widget->objectName() == QStringLiteral("pagePreview") ||
            widget->objectName() == QStringLiteral("mirrorCheckBox") ||
            widget->objectName() == QStringLiteral("orientationCombo") ||
            widget->objectName() == QStringLiteral("keepTextBlockCheckBox");
        EXPECT_EQ(widget->toolTip().isEmpty(), !withTooltip) << widget->objectName().toStdString();
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
            EXPECT_FALSE(button->isDefault() || button->autoDefault());
        }
    }
    EXPECT_EQ(Button("browseButton").toolTip(), QStringLiteral("Ouvrir un fichier RTF (Ctrl+O)"));
}

// Échap presses no button either (WindowKeysTest).
TEST_F(MainWindowTest, EnterPressesNoButton)
{
    StartWindow();
    ShowAndActivate();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(&Twips("paperw"), key);
        QTest::keyClick(&Button("closeButton"), key);
        QTest::keyClick(&PathField(), key);
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(dialogs.openShown.empty());
}

TEST_F(MainWindowTest, ASmallWindowScrollsToEveryControlAndALargeOneGivesThePreviewTheFreeSpace)
{
    StartWindow();
    ShowAndActivate();
    auto& scroll = *Find<QScrollArea>(QStringLiteral("pageScroll"));
    const QWidget& preview = *Find<QWidget>(QStringLiteral("pagePreview"));
    // At the form's size nothing scrolls and nothing moved.
    EXPECT_EQ(window->size(), MainWindow::DesignSize());
    EXPECT_FALSE(scroll.horizontalScrollBar()->isVisible() || scroll.verticalScrollBar()->isVisible());
    EXPECT_EQ(preview.geometry(), QRect(752, 232, 110, 284));

    // Smaller: scroll bars, and Tab brings each control into view.
    window->resize(500, 350);
    QApplication::processEvents();
    EXPECT_TRUE(scroll.horizontalScrollBar()->isVisible() && scroll.verticalScrollBar()->isVisible());
    Cm("guttersxn").setFocus(Qt::TabFocusReason);
    // No document: "Appliquer" is off; out of complete mode, the mirror margins too.
    for (const char* name : {"closeButton", "browseButton", "pathEdit", "completeCheckBox"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
        QWidget& control = *Find<QWidget>(QLatin1String(name));
        ASSERT_EQ(QApplication::focusWidget(), &control);
        const QRect shown(control.mapTo(scroll.viewport(), QPoint(0, 0)), control.size());
        // The path field is wider than the window: its caret end shows.
        if (control.width() > scroll.viewport()->width())
            EXPECT_TRUE(scroll.viewport()->rect().intersects(shown)) << name;
        else
            EXPECT_TRUE(scroll.viewport()->rect().contains(shown)) << name;
    }

    // Larger: the preview takes the free space; the buttons keep to the corner.
    window->resize(1177, 952);
    QApplication::processEvents();
    EXPECT_FALSE(scroll.horizontalScrollBar()->isVisible() || scroll.verticalScrollBar()->isVisible());
    EXPECT_EQ(preview.geometry(), QRect(752, 232, 410, 584));
    EXPECT_EQ(Button("closeButton").geometry(), QRect(1060, 855, 102, 25));
    // The mirror margins move with the buttons, clear of them.
    const QRect mirror = Find<QWidget>(QStringLiteral("mirrorCheckBox"))->geometry();
    EXPECT_EQ(mirror.topLeft(), QPoint(752 + 300, MainWindow::DesignSize().height() - 26 + 300));
    EXPECT_FALSE(mirror.intersects(Button("closeButton").geometry()));
    EXPECT_EQ(PathField().width(), 768 + 300);
    EXPECT_EQ(Twips("paperw").geometry(), QRect(512, 112, 73, 19));
}

// The frame follows the number of keyword rows: at its default size and at
// the sizes tried, every control stands inside the window, each row whole
// and none over another of the right-hand column; a window too small
// scrolls to them.
TEST_F(MainWindowTest, EveryRowAndControlStandsInsideTheWindowAtEverySize)
{
    StartWindow();
    ShowAndActivate();
    // Complete mode shows every control it has.
    QTest::mouseClick(Find<QWidget>(QStringLiteral("completeCheckBox")), Qt::LeftButton);
    const QWidget& content = *Find<QWidget>(QStringLiteral("pageContent"));
    const auto& scroll = *Find<QScrollArea>(QStringLiteral("pageScroll"));
    for (const QSize size : {MainWindow::DesignSize(), QSize(900, 720), QSize(1177, 952), QSize(500, 350)}) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        QApplication::processEvents();
        const bool scrolls = size.width() < MainWindow::DesignSize().width();
        EXPECT_EQ(scroll.verticalScrollBar()->isVisible(), scrolls);
        std::vector<QWidget*> column;
        for (QWidget* control : content.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!control->isVisible())
                continue;
            EXPECT_TRUE(content.rect().contains(control->geometry())) << control->objectName().toStdString();
            if (!scrolls) {
                EXPECT_TRUE(window->rect().contains(QRect(control->mapTo(window.get(), QPoint(0, 0)), control->size())))
                    << control->objectName().toStdString();
            }
            if (control->x() >= 752 && control->objectName() != QStringLiteral("stateHeadingLabel"))
                column.push_back(control);
        }
        for (const char* name : {"applyButton", "closeButton", "mirrorCheckBox", "pagePreview"})
            for (QWidget* other : column) {
                if (other->objectName() != QLatin1String(name)) {
                    EXPECT_FALSE(Find<QWidget>(QLatin1String(name))->geometry().intersects(other->geometry()))
                        << name << " " << other->objectName().toStdString();
                }
            }
        for (const MarginKeyword& keyword : MarginKeywords)
            EXPECT_LE(Cm(keyword.key).geometry().bottom(), content.height()) << keyword.key;
    }
}

TEST_F(MainWindowTest, TheWindowRemembersItsSizeAndTheLastFolderAndNamesTheDocument)
{
    StartWindow();
    ShowAndActivate();
    std::filesystem::create_directory(folder / "rapports");
    const std::string document = folder / "rapports/rapport.rtf";
    WriteBytes(document, "{\\rtf1\\margl1800 x}\r\n");
    window->OpenDocument(QString::fromStdString(document));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("rapport.rtf — Tavirel"));
    window->resize(1000, 700);
    window->close();

    StartWindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Tavirel"));
    EXPECT_EQ(window->size(), QSize(1000, 700));
    dialogs.openAnswers.push_back(std::nullopt);
    Button("browseButton").click();
    ASSERT_EQ(dialogs.openShown.size(), 1u);
    EXPECT_EQ(dialogs.openShown[0].folder, FromUtf8(folder / "rapports"));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(MainWindowTest, FermerAndTheTitleBarCloseTheWindow)
{
    for (const bool fermer : {true, false}) {
        SCOPED_TRACE(fermer ? "Fermer" : "title bar");
        StartWindow();
        window->show();
        if (fermer)
            QTest::mouseClick(&Button("closeButton"), Qt::LeftButton);
        else
            window->close();
        EXPECT_FALSE(window->isVisible());
        // Nothing opens once closed.
        window->OpenDocument(QString::fromStdString(folder / "absent.rtf"));
        EXPECT_EQ(PathField().Text(), u"");
    }
    // Starting and closing never writes the settings file.
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace tavirel
