// The main window on Qt's offscreen platform: start-up from the defaults and
// from a settings file, the paired fields as the user types in them, the
// errors, the start-up stop, and the window's layout.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDate>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "app/tests/QtPrinters.h"
#include "app/tests/ScriptedDialogs.h"

namespace tavirel {
namespace {

using testing::ScriptedDialogs;

// The regional settings Open uses unless told otherwise, which is why the expected centimetre
// texts and error messages mostly have a decimal comma.
RegionalSettings CommaLocale() { return {NumberFormat::Comma(), u'/', u':'}; }

// Differs from CommaLocale in its number format alone, so a changed result comes from the decimal
// separator.
RegionalSettings PointLocale() { return {NumberFormat::Point(), u'/', u':'}; }

class WindowTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    // Declared after folder and dialogs, so it is destroyed before them: the window is gone before
    // the dialogs it was given and the folder of its settings file.
    std::unique_ptr<TForm1> form;

    // The folder is new for each test, so there is no settings file, and the window starts from
    // its defaults, unless WriteSettingsFile has run.
    std::string SettingsPath() const { return folder.filePath(QStringLiteral("OSTREVITAVIREL.ini")).toStdString(); }

    void WriteSettingsFile(const std::string& content) const
    {
        // Binary mode keeps the \r\n line ends as written. The temporary stream closes at the end
        // of the statement, so the file is complete when Open, which must come later, has it read.
        std::ofstream(SettingsPath(), std::ios::binary) << content;
    }

    void Open(std::function<RegionalSettings()> regional = CommaLocale)
    {
        FormOptions options(dialogs);
        options.regionalSettings = std::move(regional);
        options.settingsPath = SettingsPath();
        // On a second call in the same test, the new window is built before the old one is
        // destroyed.
        form = std::make_unique<TForm1>(options);
    }

    EditField* Field(const char* name) const
    {
        auto* field = form->findChild<EditField*>(QLatin1String(name));
        EXPECT_NE(field, nullptr) << name;
        return field;
    }

    std::u16string Text(const char* name) const { return Field(name)->Text(); }

    QString LabelText(const char* name) const
    {
        auto* label = form->findChild<QLabel*>(QLatin1String(name));
        EXPECT_NE(label, nullptr) << name;
        // A missing label is reported above, and an empty text is returned so that the test can go
        // on.
        return label ? label->text() : QString();
    }

    // Keystrokes at the caret, as the user types them.
    static void Type(EditField* field, const QString& keys) { QTest::keyClicks(field, keys); }

    // Selects the whole text and deletes it: one user edit.
    static void Empty(EditField* field)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
    }

    // Replaces the whole text in one user edit, as a paste does.
    static void Paste(EditField* field, const QString& text)
    {
        // The handlers see the finished text once. Keys sent by Type are handled one by one, and a
        // "2" typed in a centimetre field is already rewritten as 2,00 before the next key
        // arrives.
        field->selectAll();
        field->insert(text);
    }
};

// Rows of the start-up table with the settings defaults.
struct StartupRow {
    const char* twipsField;
    const char* cmField;
    const char16_t* twips;
    const char16_t* cmComma;
};

// One centimetre is 567 twips, so 11907 / 567 gives 21,00, and 850 / 567 = 1,499 is shown as 1,50.
// The rows follow the window from top to bottom; the last pair, Edit30 and Edit31, is numbered
// apart from the others.
constexpr StartupRow DefaultStartup[] = {
    {"Edit2", "Edit16", u"11907", u"21,00"},
    {"Edit3", "Edit17", u"16840", u"29,70"},
    {"Edit4", "Edit18", u"1417", u"2,50"},
    {"Edit5", "Edit19", u"1134", u"2,00"},
    {"Edit6", "Edit20", u"850", u"1,50"},
    {"Edit7", "Edit21", u"794", u"1,40"},
    {"Edit8", "Edit22", u"28", u"0,05"},
    {"Edit9", "Edit23", u"402", u"0,71"},
    {"Edit10", "Edit24", u"11907", u"21,00"},
    {"Edit11", "Edit25", u"16840", u"29,70"},
    {"Edit12", "Edit26", u"1417", u"2,50"},
    {"Edit13", "Edit27", u"850", u"1,50"},
    {"Edit14", "Edit28", u"1134", u"2,00"},
    {"Edit15", "Edit29", u"794", u"1,40"},
    {"Edit30", "Edit31", u"1134", u"2,00"},
};

TEST_F(WindowTest, OpensWithTheSettledDefaultsInACommaAndAPointLocale)
{
    for (const bool comma : {true, false}) {
        SCOPED_TRACE(comma ? "comma locale" : "point locale");
        Open(comma ? CommaLocale : PointLocale);
        for (const StartupRow& row : DefaultStartup) {
            SCOPED_TRACE(row.twipsField);
            std::u16string cm = row.cmComma;
            // Each text of the table holds exactly one comma, so replacing the first one found
            // gives the point form: 21,00 becomes 21.00.
            if (!comma)
                cm[cm.find(u',')] = u'.';
            EXPECT_EQ(Text(row.twipsField), row.twips);
            EXPECT_EQ(Text(row.cmField), cm);
        }
        EXPECT_TRUE(dialogs.errors.empty());
    }
}

TEST_F(WindowTest, OpensWithTheRestOfTheWindowAtRest)
{
    Open();
    EXPECT_EQ(Text("Edit1"), u"");
    EXPECT_EQ(LabelText("Label83"), QStringLiteral("Non chargé"));
    EXPECT_EQ(LabelText("Label84"), QStringLiteral("..."));
    EXPECT_EQ(LabelText("Label85"), QStringLiteral("..."));
    for (const KeywordRow& keyword : KeywordRows)
        EXPECT_EQ(form->CurrentLabel(keyword.index).text(), QStringLiteral("...")) << keyword.index;
    // The maker's line: a fixed text ending with a hyphen, then the year.
    const QString maker = LabelText("Label80");
    // The year is taken from the clock when the test runs, as the window does, so the expected
    // text needs no yearly update.
    EXPECT_EQ(maker, QString::fromUtf16(MakerText) + QString::number(QDate::currentDate().year()));
    EXPECT_TRUE(QString::fromUtf16(MakerText).endsWith(u'-'));
    EXPECT_EQ(form->AppDirectory.back(), '/');
    // Both optionals are asserted before they are read. They hold a value while the window is open
    // and are emptied when it closes, as the last test checks.
    ASSERT_TRUE(form->SettingsFile.has_value());
    EXPECT_EQ(form->SettingsFile->path(), SettingsPath());
    ASSERT_TRUE(form->DocumentLines.has_value());
    EXPECT_TRUE(form->DocumentLines->Text().empty());
}

TEST_F(WindowTest, OpensWithTheValuesOfTheSettingsFile)
{
    // 11340 and 567 are settled values (20,00 and 1,00 cm); margr is empty.
    WriteSettingsFile("; kept\r\n[other]\r\npaperw=1\r\n[tavirel]\r\n PAPERW = 11340 \r\nmargl=\"567\"\r\nmargr=\r\n");
    Open();
    // Shows how the file is read: paperw=1 is in another section and does not count, the case of
    // the key does not matter, and the spaces around the key and the value are dropped.
    EXPECT_EQ(Text("Edit2"), u"11340");
    EXPECT_EQ(Text("Edit16"), u"20,00");
    // The quotes around 567 are removed before the value is used.
    EXPECT_EQ(Text("Edit4"), u"567");
    EXPECT_EQ(Text("Edit18"), u"1,00");
    // An empty value leaves the centimetre field with its designer text.
    EXPECT_EQ(Text("Edit5"), u"");
    // The designer text of a centimetre field is the name of its twips partner, not its own, so
    // Edit19 shows "Edit5".
    EXPECT_EQ(Text("Edit19"), u"Edit5");
    // Keys missing from the file take their defaults.
    EXPECT_EQ(Text("Edit3"), u"16840");
    // Missing from the file, so it takes the default of the last row.
    EXPECT_EQ(Text("Edit30"), u"1134");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowTest, ABadSettingsValueStopsTheStartUpAtItsRow)
{
    // The section name is in capitals here and in small letters in the test above; both are found.
    WriteSettingsFile("[TAVIREL]\r\nmargl=abc\r\n");
    Open();
    // margl is the third row. The first two are complete by then, the third shows the rejected
    // text, and the rows after it are not filled.
    EXPECT_EQ(dialogs.errors, std::vector<std::u16string>{u"'abc' n'est pas une valeur entière correcte."});
    EXPECT_EQ(Text("Edit2"), u"11907");
    EXPECT_EQ(Text("Edit17"), u"29,70");
    EXPECT_EQ(Text("Edit4"), u"abc");
    // The bad value was not converted, so the centimetre field still has its designer text, the
    // name of its twips partner.
    EXPECT_EQ(Text("Edit18"), u"Edit4");
    const char* const laterTwips[] = {"Edit5", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11", "Edit12",
        "Edit13", "Edit14", "Edit15", "Edit30"};
    const char* const laterCm[] = {"Edit19", "Edit20", "Edit21", "Edit22", "Edit23", "Edit24", "Edit25", "Edit26",
        "Edit27", "Edit28", "Edit29", "Edit31"};
    for (std::size_t i = 0; i < std::size(laterTwips); ++i) {
        // Each field shows its designer text: rows 1 to 14 their twips
        // field's name, row 15 its own.
        EXPECT_EQ(Text(laterTwips[i]), QString::fromLatin1(laterTwips[i]).toStdU16String());
        // The last index stands for the pair Edit30 and Edit31, where the centimetre field's
        // designer text is its own name; the earlier ones show their twips partner's name.
        const char* designer = i + 1 < std::size(laterTwips) ? laterTwips[i] : laterCm[i];
        EXPECT_EQ(Text(laterCm[i]), QString::fromLatin1(designer).toStdU16String()) << laterCm[i];
    }
    // The maker's line is filled in after the rows, so a start-up stopped at a row leaves the
    // designer text here.
    EXPECT_EQ(LabelText("Label80"), QStringLiteral("Ostrevi"));

    // The window is usable.
    Empty(Field("Edit19"));
    Type(Field("Edit19"), QStringLiteral("2"));
    // 2 cm x 567 = 1134: the handlers of a row that start-up did not reach work all the same.
    EXPECT_EQ(Text("Edit5"), u"1134");
    // Still just the error from the start-up, so the typing raised none.
    EXPECT_EQ(dialogs.errors.size(), 1u);
}

TEST_F(WindowTest, TypingInAnEmptyCentimetreField)
{
    Open();
    EditField* cm = Field("Edit16");
    Empty(cm);
    EXPECT_EQ(Text("Edit2"), u"11907");  // emptying changes nothing else

    // The 2 is converted to 1134 twips, and the field is then rewritten as 2,00. The caret stays
    // behind the typed digit, at 1, so that the next key goes before the comma.
    Type(cm, QStringLiteral("2"));
    EXPECT_EQ(Text("Edit2"), u"1134");
    EXPECT_EQ(Text("Edit16"), u"2,00");
    EXPECT_EQ(cm->cursorPosition(), 1);

    // Typed at position 1 of 2,00, the 5 makes 25,00, and 25 x 567 = 14175.
    Type(cm, QStringLiteral("5"));
    EXPECT_EQ(Text("Edit2"), u"14175");
    EXPECT_EQ(Text("Edit16"), u"25,00");
    EXPECT_EQ(cm->cursorPosition(), 2);
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowTest, TypingTheDecimalSeparatorAfterTheFirstDigit)
{
    Open();
    EditField* cm = Field("Edit16");
    Empty(cm);
    Type(cm, QStringLiteral("2,"));
    // After the 2 the field already reads 2,00 with the caret at 1, so the typed comma lands
    // before the existing one. The text is rejected and left as it is, and the twips keep the
    // value from the first key.
    EXPECT_EQ(Text("Edit16"), u"2,,00");
    EXPECT_EQ(Text("Edit2"), u"1134");
    EXPECT_EQ(
        dialogs.errors, std::vector<std::u16string>{u"'2,,00' n'est pas une valeur en virgule flottante correcte."});
}

TEST_F(WindowTest, TypingOverASelectionCollapsesTheCaretToItsStart)
{
    Open();
    EditField* cm = Field("Edit17");
    cm->SetText(u"2,00");
    // Position 2, length 2: the part after the comma.
    cm->setSelection(2, 2);  // "00"
    Type(cm, QStringLiteral("5"));
    // The 5 replaces "00" and gives 2,5, with the caret at 3. The conversion to 1417 twips then
    // rewrites the field as 2,50, and the caret stays at 3, before the added zero.
    EXPECT_EQ(Text("Edit17"), u"2,50");
    EXPECT_EQ(Text("Edit3"), u"1417");
    EXPECT_EQ(cm->cursorPosition(), 3);
    EXPECT_FALSE(cm->hasSelectedText());
}

TEST_F(WindowTest, ProgramWritesSettleAsTheChainRulesSay)
{
    Open();
    // Whether the written text survives depends on the other field. 11906 / 567 = 20,998 is shown
    // as 21,00. If the other field already says so, nothing is written and 11906 stays; if it says
    // 9,99, it is rewritten as 21,00, which converts back to 11907 and replaces 11906.
    const struct {
        const char* field;
        const char* otherField;
        const char16_t* otherText;  // what the other field shows first
        const char16_t* written;
        const char16_t* twips;
        const char16_t* cm;
    } cases[] = {
        // The centimetre field already shows the conversion: nothing moves.
        {"Edit2", "Edit16", u"21,00", u"11906", u"11906", u"21,00"},
        {"Edit2", "Edit16", u"9,99", u"11906", u"11907", u"21,00"},
        {"Edit2", "Edit16", u"21,00", u"1", u"0", u"0,00"},
        {"Edit6", "Edit20", u"9,99", u"0720", u"720", u"1,27"},
        {"Edit6", "Edit20", u"9,99", u"+720", u"720", u"1,27"},
        {"Edit6", "Edit20", u"9,99", u"$2D0", u"720", u"1,27"},
        {"Edit6", "Edit20", u"9,99", u" 720", u"720", u"1,27"},
        // Four handler runs: through 11909 to 11907.
        {"Edit16", "Edit2", u"5", u"21,004", u"11907", u"21,00"},
        // Already a centimetre text: two runs, 2,50 stays.
        {"Edit18", "Edit4", u"5", u"2,50", u"1417", u"2,50"},
        {"Edit31", "Edit30", u"5", u"-2,5", u"-1418", u"-2,50"},
    };
    // Several rows are other spellings of 720: a leading zero, a plus sign, a leading space, and
    // $2D0 in hexadecimal (2 x 256 + 13 x 16). They are accepted and come back in plain form
    // because the chain rewrites the field.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + QString::fromUtf16(c.written).toStdString());
        EditField* field = Field(c.field);
        EditField* other = Field(c.otherField);
        // Start from the given texts without running any handler.
        field->QLineEdit::setText({});
        other->QLineEdit::setText(QString::fromUtf16(c.otherText));
        // Unlike the two calls above, this one runs the handlers, and the chain has settled by the
        // time it returns.
        field->SetText(c.written);
        // Edit2 and Edit6 are the twips fields written to in the table; in the other rows a
        // centimetre field is written, so the two expected texts change places.
        const bool twipsFirst = std::string(c.field) == "Edit2" || std::string(c.field) == "Edit6";
        EXPECT_EQ((twipsFirst ? field : other)->Text(), c.twips);
        EXPECT_EQ((twipsFirst ? other : field)->Text(), c.cm);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowTest, OnlyTheMarglTwipsFieldPutsItsCaretAtTheEnd)
{
    Open();
    // 01417 still reads as 1417, whose centimetre text is already shown: the
    // chain stops at once and the typed text stays.
    EditField* margl = Field("Edit4");
    // The caret goes to the front so that the typed digit comes before the number. A caret found
    // at the end afterwards must then have been moved there by the window.
    margl->PlaceCaret(0);
    Type(margl, QStringLiteral("0"));
    EXPECT_EQ(Text("Edit4"), u"01417");
    // Five characters, so the caret is behind the last one.
    EXPECT_EQ(margl->cursorPosition(), 5);

    EditField* margr = Field("Edit5");
    margr->PlaceCaret(0);
    Type(margr, QStringLiteral("0"));
    EXPECT_EQ(Text("Edit5"), u"01134");
    // The same edit in the margr field leaves the caret where typing put it, behind the new zero.
    EXPECT_EQ(margr->cursorPosition(), 1);

    // A chain that rewrites the field: the caret lands behind the settled value.
    margl->SetText(u"1417");
    margl->PlaceCaret(0);
    Type(margl, QStringLiteral("1"));
    // The typed 1 makes 11417. Divided by 567 that is 20,136, shown as 20,14, and 20,14 x 567 =
    // 11419,38 comes back as 11419.
    EXPECT_EQ(Text("Edit4"), u"11419");
    EXPECT_EQ(Text("Edit18"), u"20,14");
    EXPECT_EQ(margl->cursorPosition(), 5);

    Empty(margl);
    // Emptying is not a value to convert: the caret has nowhere else to go, and the centimetre
    // field keeps its last text.
    EXPECT_EQ(margl->cursorPosition(), 0);
    EXPECT_EQ(Text("Edit18"), u"20,14");
}

TEST_F(WindowTest, RejectedTextsAreShownAndLeaveThePartnerAlone)
{
    Open();
    // The twips fields take whole numbers, so both 12.5 and 12,5 are refused there. 2147483648 is
    // one more than a signed 32-bit integer can hold. With the comma locale, 1.5 is refused in a
    // centimetre field.
    const struct {
        const char* field;
        const char* partner;
        const char* entered;
        const char16_t* error;
    } cases[] = {
        {"Edit5", "Edit19", "-", u"'-' n'est pas une valeur entière correcte."},
        {"Edit20", "Edit6", "-", u"'-' n'est pas une valeur en virgule flottante correcte."},
        {"Edit7", "Edit21", "12.5", u"'12.5' n'est pas une valeur entière correcte."},
        {"Edit7", "Edit21", "12,5", u"'12,5' n'est pas une valeur entière correcte."},
        {"Edit8", "Edit22", "1 2", u"'1 2' n'est pas une valeur entière correcte."},
        {"Edit9", "Edit23", "2147483648", u"'2147483648' n'est pas une valeur entière correcte."},
        {"Edit22", "Edit8", "1.5", u"'1.5' n'est pas une valeur en virgule flottante correcte."},
        {"Edit23", "Edit9", "1,5,0", u"'1,5,0' n'est pas une valeur en virgule flottante correcte."},
        {"Edit24", "Edit10", "2cm", u"'2cm' n'est pas une valeur en virgule flottante correcte."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- " + c.entered);
        // Emptied for each case, so the comparison below also proves that the entry raised exactly
        // one error.
        dialogs.errors.clear();
        // Read again for each case because rejected texts stay in their fields: once 2147483648
        // has been refused in Edit9, that is the text Edit9 shows when it is the partner of
        // Edit23.
        const std::u16string partnerBefore = Text(c.partner);
        Paste(Field(c.field), QString::fromLatin1(c.entered));
        EXPECT_EQ(dialogs.errors, std::vector<std::u16string>{c.error});
        EXPECT_EQ(Text(c.field), QString::fromLatin1(c.entered).toStdU16String());
        EXPECT_EQ(Text(c.partner), partnerBefore);
    }
}

TEST_F(WindowTest, ALoneMinusTypedInAnEmptyField)
{
    Open();
    for (const char* name : {"Edit5", "Edit19"}) {
        SCOPED_TRACE(name);
        // Emptying raises no error of its own, or the list below would be longer than two.
        Empty(Field(name));
        Type(Field(name), QStringLiteral("-"));
    }
    EXPECT_EQ(dialogs.errors,
        (std::vector<std::u16string>{
            u"'-' n'est pas une valeur entière correcte.",
            u"'-' n'est pas une valeur en virgule flottante correcte.",
        }));
    // Edit5 and Edit19 are partners. The second minus, like the emptying before it, leaves the one
    // already in Edit5 alone.
    EXPECT_EQ(Text("Edit5"), u"-");
    EXPECT_EQ(Text("Edit19"), u"-");
}

TEST_F(WindowTest, ValuesOfAThousandCentimetresAndMoreAreRejected)
{
    Open();
    // Typed as one edit in the twips field.
    Paste(Field("Edit2"), QStringLiteral("566998"));
    EXPECT_EQ(Text("Edit2"), u"566998");
    // 566998 / 567 = 999,996 is rounded to a thousand and written with a no-break space between
    // the thousands. That space cannot be read back, so the chain stops with an error and the
    // twips field keeps what was entered.
    EXPECT_EQ(Text("Edit16"), u"1\u00A0000,00");
    EXPECT_EQ(dialogs.errors,
        std::vector<std::u16string>{u"'1\u00A0000,00' n'est pas une valeur en virgule flottante correcte."});

    // The largest value that converts back.
    dialogs.errors.clear();
    Paste(Field("Edit2"), QStringLiteral("566997"));
    // 566997 / 567 = 999,995, just under the half, is shown as 999,99. That text has no thousands
    // separator and can be read: 999,99 x 567 = 566994,33 gives 566994.
    EXPECT_EQ(Text("Edit16"), u"999,99");
    EXPECT_EQ(Text("Edit2"), u"566994");
    EXPECT_TRUE(dialogs.errors.empty());

    // Typed key by key into an empty centimetre field.
    EditField* cm = Field("Edit17");
    Empty(cm);
    Type(cm, QStringLiteral("1000"));
    // The keys pass through 1,00, 10,00 and 100,00 to 1000,00, which is still readable and sets
    // 1000 x 567 twips. The error comes after that, when the field has been rewritten with the
    // no-break space.
    EXPECT_EQ(Text("Edit3"), u"567000");
    EXPECT_EQ(Text("Edit17"), u"1\u00A0000,00");
    EXPECT_EQ(dialogs.errors,
        std::vector<std::u16string>{u"'1\u00A0000,00' n'est pas une valeur en virgule flottante correcte."});
}

TEST_F(WindowTest, APointLocaleReadsAndWritesPoints)
{
    Open(PointLocale);
    EditField* cm = Field("Edit18");
    Paste(cm, QStringLiteral("3.5"));
    // 3.5 x 567 = 1984.5, which is stored as 1984; that converts to 3.499 and is shown as 3.50.
    EXPECT_EQ(Text("Edit4"), u"1984");
    EXPECT_EQ(Text("Edit18"), u"3.50");
    Paste(cm, QStringLiteral("2,5"));
    EXPECT_EQ(
        dialogs.errors, std::vector<std::u16string>{u"'2,5' n'est pas une valeur en virgule flottante correcte."});
}

TEST_F(WindowTest, ALocaleChangeIsReadAgain)
{
    bool comma = true;
    // The window is given a function, not fixed settings, so changing the captured flag changes
    // what its next call returns.
    Open([&comma] { return comma ? CommaLocale() : PointLocale(); });
    comma = false;
    QEvent change(QEvent::LocaleChange);
    // sendEvent delivers at once, so the window has handled the change before the paste.
    QCoreApplication::sendEvent(form.get(), &change);
    Paste(Field("Edit2"), QStringLiteral("567"));
    // The point shows that the function was called again: 567 twips would read 1,00 under the
    // settings of the start-up.
    EXPECT_EQ(Text("Edit16"), u"1.00");
}

TEST_F(WindowTest, TabVisitsTheFieldsInTheirOrderThenTheButtons)
{
    Open();
    form->show();
    // The application reports a focus widget only while one of its windows is active, so the Tab
    // keys need this and the wait below.
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), Field("Edit1"));

    std::vector<QString> visited;
    // Edit2 to Edit29 are 28 stops, and the six names added below make 34: one full round, ending
    // on Edit1 where the focus began.
    for (int i = 0; i < 34; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName());
    }
    std::vector<QString> expected;
    for (int n = 2; n <= 29; ++n)
        expected.push_back(QStringLiteral("Edit%1").arg(n));
    for (const char* name : {"Edit30", "Edit31", "Button1", "Button2", "Button3", "Edit1"})
        expected.push_back(QString::fromLatin1(name));
    EXPECT_EQ(visited, expected);
}

TEST_F(WindowTest, ControlsStandWhereTheFormPutsThem)
{
    Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tavirel"));
    EXPECT_EQ(form->size(), QSize(877, 588));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    const struct {
        const char* name;
        QRect geometry;
    } fixed[] = {
        {"Edit1", QRect(64, 71, 768, 19)},
        {"Edit2", QRect(512, 112, 73, 19)},
        {"Edit16", QRect(632, 112, 73, 19)},
        {"Edit30", QRect(512, 560, 73, 19)},
        {"Edit31", QRect(632, 560, 73, 19)},
        {"Button1", QRect(760, 524, 102, 25)},
        {"Button2", QRect(760, 555, 102, 25)},
        {"Button3", QRect(835, 69, 27, 22)},
        {"Image1", QRect(8, 29, 50, 62)},
    };
    // These controls are compared by position and size, the labels further down by their top left
    // corner alone.
    for (const auto& control : fixed) {
        auto* widget = form->findChild<QWidget*>(QLatin1String(control.name));
        ASSERT_NE(widget, nullptr) << control.name;
        EXPECT_EQ(widget->geometry(), control.geometry) << control.name;
    }
    const struct {
        const char* name;
        QPoint position;
    } labels[] = {
        {"Label84", {16, 8}},
        {"Label79", {64, 32}},
        {"Label80", {760, 40}},
        {"Label64", {64, 117}},
        {"Label2", {320, 117}},
        {"Label3", {368, 117}},
        {"Label46", {592, 117}},
        {"Label32", {712, 117}},
        {"Label28", {320, 498}},
        {"Label25", {376, 437}},
        {"Label29", {376, 501}},
        {"Label31", {376, 533}},
        {"Label63", {376, 565}},
        {"Label78", {64, 565}},
    };
    for (const auto& label : labels)
        EXPECT_EQ(form->findChild<QWidget*>(QLatin1String(label.name))->pos(), label.position) << label.name;

    // The description column ends before the keyword column.
    for (int n = 64; n <= 78; ++n) {
        // Label64 to Label78 are the descriptions of the fifteen rows; 320 is the x at which the
        // keyword labels, such as Label2, begin.
        const auto* label = form->findChild<QWidget*>(QStringLiteral("Label%1").arg(n));
        EXPECT_LT(label->geometry().right(), 320) << n;
    }

    // Resizing moves nothing.
    form->resize(500, 300);
    // Checked after shrinking the window and, for Button2, after enlarging it, so a layout that
    // follows the window's size would show up in one or the other.
    EXPECT_EQ(Field("Edit31")->geometry(), QRect(632, 560, 73, 19));
    form->resize(1200, 900);
    EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("Button2"))->geometry(), QRect(760, 555, 102, 25));
}

TEST_F(WindowTest, FontsColoursCursorsAndTheOneTooltip)
{
    Open();
    const QFont font = form->font();
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_FALSE(Field("Edit2")->font().bold());
    EXPECT_EQ(QFontInfo(Field("Edit2")->font()).family(), QStringLiteral("Tahoma"));

    const auto label = [this](const char* name) { return form->findChild<QLabel*>(QLatin1String(name)); };
    EXPECT_TRUE(label("Label79")->font().bold());
    EXPECT_EQ(label("Label79")->font().pixelSize(), 19);
    for (const char* bold : {"Label1", "Label7", "Label8", "Label82"})
        EXPECT_TRUE(label(bold)->font().bold()) << bold;
    const struct {
        const char* name;
        QColor colour;
    } colours[] = {
        {"Label84", QColor(128, 128, 128)},
        {"Label81", QColor(128, 128, 128)},
        {"Label80", QColor(128, 128, 128)},
        {"Label85", QColor(128, 128, 128)},
        {"Label79", QColor(71, 89, 135)},
        {"Label83", QColor(71, 89, 135)},
        {"Label64", QColor(0, 128, 192)},
        {"Label78", QColor(0, 128, 192)},
    };
    for (const auto& c : colours)
        EXPECT_EQ(label(c.name)->palette().color(QPalette::WindowText), c.colour) << c.name;

    for (QWidget* widget : form->findChildren<QWidget*>()) {
        const bool isButton3 = widget->objectName() == QStringLiteral("Button3");
        // An empty tooltip is expected everywhere but on Button3, so a tooltip added to another
        // control fails here under that control's name.
        EXPECT_EQ(widget->toolTip().isEmpty(), !isButton3) << widget->objectName().toStdString();
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
            // With no default button, Enter in a field has nothing to press, which the next test
            // tries with real keys.
            EXPECT_FALSE(button->isDefault() || button->autoDefault());
        }
    }
    EXPECT_EQ(form->findChild<QWidget*>(QStringLiteral("Button3"))->toolTip(), QStringLiteral("Ouvrir un fichier RTF"));
}

TEST_F(WindowTest, EnterAndEscapePressNoButton)
{
    Open();
    form->show();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(Field("Edit2"), key);
        // Button2 closes the window when clicked, so sending it the keys directly would show at
        // once if one of them pressed it.
        QTest::keyClick(form->findChild<QPushButton*>(QStringLiteral("Button2")), key);
    }
    EXPECT_TRUE(form->isVisible());
    // Closing empties this optional, so a value here is a second sign that no close took place.
    EXPECT_TRUE(form->SettingsFile.has_value());
}

TEST_F(WindowTest, FermerAndTheTitleBarCloseTheWindowAndFreeItsObjects)
{
    for (const bool fermer : {true, false}) {
        SCOPED_TRACE(fermer ? "Fermer" : "title bar");
        // Each way of closing gets a new window, since the first one has already given up its
        // objects.
        Open();
        form->show();
        if (fermer)
            QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
        else
            form->close();
        EXPECT_FALSE(form->isVisible());
        // The window object itself still exists after closing, which is what allows its members to
        // be read here; they are emptied by the close, not by the destructor.
        EXPECT_FALSE(form->SettingsFile.has_value());
        EXPECT_FALSE(form->DocumentLines.has_value());
    }
    // Starting and closing never writes the settings file.
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace tavirel
