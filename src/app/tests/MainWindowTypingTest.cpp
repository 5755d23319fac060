// Typing in the desired fields through the real window, keystroke by
// keystroke: the other field follows, the field typed in is never rewritten,
// a text that is not a number is only marked; the field settles when the user
// is done with it, and only then.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <QContextMenuEvent>
#include <QDialog>

#include "app/tests/WindowFixture.h"
#include "convert/Utf.h"

namespace tavirel {
namespace {

using testing::Texts;

class TypingTest : public testing::WindowFixture {
public:
    void SetUp() override
    {
        StartWindow();
        ShowAndActivate();
    }

    // Puts the focus in the field with the keyboard's help and selects its
    // text, as a user does before typing a new value.
    static void Enter(EditField& field)
    {
        field.setFocus(Qt::MouseFocusReason);
        field.selectAll();
    }

    // Types each key and records what both fields show after it.
    std::vector<Texts> TypeKeys(std::string_view key, EditField& field, const QString& keys)
    {
        std::vector<Texts> seen;
        for (const QChar c : keys) {
            QTest::keyClicks(&field, QString(c));
            seen.push_back(Row(key));
        }
        return seen;
    }

    // Tab, as the user leaves the field for the next one.
    void Tab(EditField& field)
    {
        QTest::keyClick(&field, Qt::Key_Tab);
        FinishPendingWork();
    }
};

TEST_F(TypingTest, TheFieldTypedInKeepsItsTextWhileTheOtherFollows)
{
    const struct {
        const char* key;
        bool twips;  // typed in the twips field, else the centimetre one
        const char* keys;
        std::vector<Texts> whileTyping;  // after each key
        Texts afterTab;
    } cases[] = {
        {"margl", true, "1800", {{u"1", u"0,00"}, {u"18", u"0,03"}, {u"180", u"0,32"}, {u"1800", u"3,17"}},
            {u"1800", u"3,17"}},
        {"paperw", true, "12240",
            {{u"1", u"0,00"}, {u"12", u"0,02"}, {u"122", u"0,22"}, {u"1224", u"2,16"}, {u"12240", u"21,59"}},
            {u"12240", u"21,59"}},
        {"deftab", false, "1,25", {{u"567", u"1"}, {u"567", u"1,"}, {u"680", u"1,2"}, {u"708", u"1,25"}},
            {u"708", u"1,25"}},
        // The twips keep their last value while the text is not a number.
        {"margr", true, "-567", {{u"-", u"2,00"}, {u"-5", u"-0,01"}, {u"-56", u"-0,10"}, {u"-567", u"-1,00"}},
            {u"-567", u"-1,00"}},
        {"footery", false, "2", {{u"1134", u"2"}}, {u"1134", u"2,00"}},
        {"headery", false, "21,004",
            {{u"1134", u"2"}, {u"11907", u"21"}, {u"11907", u"21,"}, {u"11907", u"21,0"}, {u"11907", u"21,00"},
                {u"11909", u"21,004"}},
            {u"11907", u"21,00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.keys);
        EditField& field = c.twips ? Twips(c.key) : Cm(c.key);
        Enter(field);
        EXPECT_EQ(TypeKeys(c.key, field, QString::fromLatin1(c.keys)), c.whileTyping);
        // Never rewritten under the user's fingers: the caret stays behind
        // the last key.
        EXPECT_EQ(field.cursorPosition(), static_cast<int>(std::strlen(c.keys)));
        Tab(field);
        EXPECT_EQ(Row(c.key), c.afterTab);
        EXPECT_FALSE(field.IsMarkedInvalid());
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(TypingTest, ATextThatIsNotANumberIsMarkedWithoutAMessage)
{
    EditField& twips = Twips("margr");
    Enter(twips);
    QTest::keyClicks(&twips, QStringLiteral("-"));
    EXPECT_TRUE(twips.IsMarkedInvalid());
    EXPECT_EQ(twips.toolTip(), QStringLiteral("'-' n'est pas une valeur entière correcte."));
    QTest::keyClicks(&twips, QStringLiteral("567"));
    EXPECT_FALSE(twips.IsMarkedInvalid());
    EXPECT_TRUE(twips.toolTip().isEmpty());
    EXPECT_EQ(Row("margr"), Texts(u"-567", u"-1,00"));

    const struct {
        const char* key;
        bool twips;
        const char* keys;
        const char16_t* tooltip;
    } cases[] = {
        {"margt", false, "-", u"'-' n'est pas une valeur en virgule flottante correcte."},
        {"margb", true, "12,5", u"'12,5' n'est pas une valeur entière correcte."},
        {"headery", true, "1 2", u"'1 2' n'est pas une valeur entière correcte."},
        {"footery", true, "2147483648", u"'2147483648' n'est pas une valeur entière correcte."},
        {"pgwsxn", false, "1.5.", u"'1.5.' n'est pas une valeur en virgule flottante correcte."},
        {"pghsxn", false, "1,5,", u"'1,5,' n'est pas une valeur en virgule flottante correcte."},
        {"marglsxn", false, "2cm", u"'2cm' n'est pas une valeur en virgule flottante correcte."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " <- " + c.keys);
        EditField& field = c.twips ? Twips(c.key) : Cm(c.key);
        EditField& other = c.twips ? Cm(c.key) : Twips(c.key);
        const QString keys = QString::fromLatin1(c.keys);
        Enter(field);
        QTest::keyClicks(&field, keys.chopped(1));
        // The key that makes the text unusable leaves the other field alone.
        const std::u16string otherBefore = other.Text();
        QTest::keyClicks(&field, keys.right(1));
        EXPECT_EQ(field.Text(), QString::fromLatin1(c.keys).toStdU16String());
        EXPECT_TRUE(field.IsMarkedInvalid());
        EXPECT_EQ(field.toolTip(), QString::fromUtf16(c.tooltip));
        EXPECT_EQ(other.Text(), otherBefore);
        EXPECT_FALSE(other.IsMarkedInvalid());
        // Leaving it shows the message once; the texts stay as they were.
        Tab(field);
        EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{c.tooltip});
        EXPECT_EQ(field.Text(), QString::fromLatin1(c.keys).toStdU16String());
        EXPECT_TRUE(field.IsMarkedInvalid());
        EXPECT_EQ(other.Text(), otherBefore);
    }
}

TEST_F(TypingTest, BeyondAThousandCentimetresTheSettleEndsAsTheChainDoes)
{
    Enter(Twips("paperw"));
    // The message names the centimetre text that cannot read back, and the
    // settle ends with it shown, as the chain of a program write does.
    const std::u16string error = u"'1\u00A0000,00' n'est pas une valeur en virgule flottante correcte.";
    QTest::keyClicks(&Twips("paperw"), QStringLiteral("566998"));
    EXPECT_EQ(Row("paperw"), Texts(u"566998", u"100,00"));
    EXPECT_EQ(Twips("paperw").toolTip(), QString::fromStdU16String(error));
    Tab(Twips("paperw"));
    EXPECT_EQ(Row("paperw"), Texts(u"566998", u"1\u00A0000,00"));
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{error});

    Enter(Cm("paperh"));
    QTest::keyClicks(&Cm("paperh"), QStringLiteral("1000"));
    EXPECT_EQ(Row("paperh"), Texts(u"56700", u"1000"));
    EXPECT_EQ(Cm("paperh").toolTip(), QString::fromStdU16String(error));
    Tab(Cm("paperh"));
    EXPECT_EQ(Row("paperh"), Texts(u"567000", u"1\u00A0000,00"));
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{error});
}

TEST_F(TypingTest, EachWayOfLeavingTheFieldSettlesIt)
{
    const std::string document = folder / "modele.rtf";
    testing::WriteBytes(document, "{\\rtf1\\margl1800 x}\r\n");
    const struct {
        const char* way;
        std::function<void(TypingTest&, EditField&)> leave;
    } ways[] = {
        {"Tab", [](TypingTest& t, EditField& f) { t.Tab(f); }},
        {"Shift+Tab",
            [](TypingTest&, EditField& f) {
                QTest::keyClick(&f, Qt::Key_Backtab, Qt::ShiftModifier);
                FinishPendingWork();
            }},
        {"a click in another field",
            [](TypingTest& t, EditField&) {
                QTest::mouseClick(&t.Twips("deftab"), Qt::LeftButton);
                FinishPendingWork();
            }},
        {"a click in the path field",
            [](TypingTest& t, EditField&) {
                QTest::mouseClick(&t.PathField(), Qt::LeftButton);
                FinishPendingWork();
            }},
        {"Enter", [](TypingTest&, EditField& f) { QTest::keyClick(&f, Qt::Key_Return); }},
        {"the keypad's Enter", [](TypingTest&, EditField& f) { QTest::keyClick(&f, Qt::Key_Enter); }},
        // It opens a document, which "Appliquer" waits for.
        {"...",
            [document](TypingTest& t, EditField&) {
                t.dialogs.openAnswers.push_back(FromUtf8(document));
                t.Button("browseButton").click();
                EXPECT_EQ(t.dialogs.openShown.size(), 1u);
                t.dialogs.openShown.clear();
            }},
        {"Appliquer",
            [](TypingTest& t, EditField&) {
                t.dialogs.saveAnswers.push_back(std::nullopt);
                t.Button("applyButton").click();
                EXPECT_TRUE(t.dialogs.saveAnswers.empty());
            }},
        {"a mouse click on Appliquer",
            [](TypingTest& t, EditField&) {
                t.dialogs.saveAnswers.push_back(std::nullopt);
                QTest::mouseClick(&t.Button("applyButton"), Qt::LeftButton);
                EXPECT_TRUE(t.dialogs.saveAnswers.empty());
            }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        EditField& field = Twips("margl");
        Enter(field);
        QTest::keyClicks(&field, QStringLiteral("1800"));
        ASSERT_EQ(Row("margl"), Texts(u"1800", u"3,17"));
        way.leave(*this, field);
        EXPECT_EQ(Row("margl"), Texts(u"1800", u"3,17"));
        // Settled once: leaving again changes nothing.
        Twips("margl").QLineEdit::setText(QStringLiteral("1800"));
        QTest::keyClick(&field, Qt::Key_Return);
        EXPECT_EQ(Twips("margl").Text(), u"1800");
        Twips("margl").SetText(u"1417");
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(TypingTest, FermerSettlesTheFieldThenCloses)
{
    Enter(Cm("margl"));
    QTest::keyClicks(&Cm("margl"), QStringLiteral("-"));
    Button("closeButton").click();
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{u"'-' n'est pas une valeur en virgule flottante correcte."});
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TypingTest, EnterKeepsTheFocusAndTheCaretOfACentimetreField)
{
    EditField& cm = Cm("paperw");
    Enter(cm);
    QTest::keyClicks(&cm, QStringLiteral("21,004"));
    cm.PlaceCaret(2);
    QTest::keyClick(&cm, Qt::Key_Return);
    EXPECT_EQ(Row("paperw"), Texts(u"11907", u"21,00"));
    EXPECT_EQ(QApplication::focusWidget(), &cm);
    EXPECT_EQ(cm.cursorPosition(), 2);
    // The margl twips field puts its caret behind a settled value that
    // rewrote the text; one that stays as typed keeps its caret.
    EditField& margl = Twips("margl");
    for (const auto& [typed, caret] : {std::pair{"$708", 4}, std::pair{"1700", 1}}) {
        Enter(margl);
        QTest::keyClicks(&margl, QString::fromLatin1(typed));
        margl.PlaceCaret(1);
        QTest::keyClick(&margl, Qt::Key_Return);
        EXPECT_EQ(margl.Text(), typed[0] == '$' ? u"1800" : u"1700");
        EXPECT_EQ(margl.cursorPosition(), caret);
    }
}

TEST_F(TypingTest, LeavingTheWindowSettlesNothing)
{
    EditField& field = Twips("margl");
    Enter(field);
    QTest::keyClicks(&field, QStringLiteral("18"));

    // Another application's window comes to the front, then ours again.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    FinishPendingWork();
    EXPECT_EQ(Row("margl"), Texts(u"18", u"0,03"));
    other.hide();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    FinishPendingWork();
    EXPECT_EQ(QApplication::focusWidget(), &field);
    EXPECT_EQ(Row("margl"), Texts(u"18", u"0,03"));

    // A dialog of ours over the window.
    {
        QDialog dialog(window.get());
        dialog.setModal(true);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        FinishPendingWork();
        EXPECT_EQ(Row("margl"), Texts(u"18", u"0,03"));
    }
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // The field's own context menu.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(2, 2), field.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&field, &menu);
    FinishPendingWork();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    popup->close();
    FinishPendingWork();
    EXPECT_EQ(Row("margl"), Texts(u"18", u"0,03"));

    // Typing goes on where it stopped, and leaving settles it.
    QTest::keyClicks(&field, QStringLiteral("00"));
    Tab(field);
    EXPECT_EQ(Row("margl"), Texts(u"1800", u"3,17"));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(TypingTest, AppliquerSettlesFirstAndAnInvalidTextStopsItWithOneMessage)
{
    const std::string document = folder / "modele.rtf";
    testing::WriteBytes(document, "{\\rtf1\\margl1800 x}\r\n");
    window->OpenDocument(QString::fromStdString(document));

    Enter(Twips("margb"));
    QTest::keyClicks(&Twips("margb"), QStringLiteral("12.5"));
    EXPECT_TRUE(dialogs.errors.empty());
    Button("applyButton").click();
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{u"'12.5' n'est pas une valeur entière correcte."});
    EXPECT_TRUE(dialogs.saveShown.empty());
    // Still not a number: Appliquer checks it again, as before anything is asked.
    Button("applyButton").click();
    EXPECT_EQ(TakeErrors(), std::vector<std::u16string>{u"'12.5' n'est pas une valeur entière correcte."});
    EXPECT_TRUE(dialogs.saveShown.empty());

    // A settled value reaches the document.
    Enter(Twips("margb"));
    QTest::keyClicks(&Twips("margb"), QStringLiteral("1800"));
    const std::string output = folder / "sortie.rtf";
    dialogs.saveAnswers.push_back(FromUtf8(output));
    Button("applyButton").click();
    EXPECT_EQ(Row("margb"), Texts(u"1800", u"3,17"));
    EXPECT_EQ(testing::ReadBytes(output), "{\\rtf1\\margl1418 x}\r\n");
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(TypingTest, AFieldThatHoldsNoValueStopsCtrlSWithItsMessageAndTheFocus)
{
    const std::string document = folder / "modele.rtf";
    const std::string output = folder / "sortie.rtf";
    testing::WriteBytes(document, "{\\rtf1\\margr1800 x}\r\n");
    window->OpenDocument(QString::fromStdString(document));
    const std::vector<std::u16string> message = {u"'2;5' n'est pas une valeur en virgule flottante correcte."};

    // Left with its text refused, then Ctrl+S from another field; or Ctrl+S
    // while the text is still being typed: one message each time.
    for (const bool leftFirst : {true, false}) {
        SCOPED_TRACE(leftFirst);
        Enter(Cm("margr"));
        QTest::keyClicks(&Cm("margr"), QStringLiteral("2;5"));
        if (leftFirst) {
            Tab(Cm("margr"));
            EXPECT_EQ(TakeErrors(), message);
        }
        dialogs.saveAnswers.push_back(FromUtf8(output));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        FinishPendingWork();
        EXPECT_EQ(TakeErrors(), message);
        EXPECT_EQ(QApplication::focusWidget(), &Cm("margr"));
        EXPECT_EQ(Cm("margr").Text(), u"2;5");
        EXPECT_TRUE(dialogs.saveShown.empty());
        dialogs.saveAnswers.clear();
    }
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(settingsPath));
}

TEST_F(TypingTest, CentimetresTakeAPointOrACommaInEitherLocale)
{
    const struct {
        RegionalSettings (*regional)();
        std::u16string shown;
    } locales[] = {{testing::CommaLocale, u"2,50"}, {testing::PointLocale, u"2.50"}};
    for (const auto& [regional, shown] : locales) {
        StartWindow(regional);
        ShowAndActivate();
        for (const QString& typed : {QStringLiteral("2.5"), QStringLiteral("2,5")}) {
            SCOPED_TRACE(typed.toStdString() + " -> " + ToUtf8(shown));
            Enter(Cm("margr"));
            QTest::keyClicks(&Cm("margr"), typed);
            EXPECT_EQ(Twips("margr").Text(), u"1417");  // followed while typed
            Tab(Cm("margr"));
            EXPECT_EQ(Row("margr"), Texts(u"1417", shown));
        }
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(TypingTest, TwipsStayExactlyAsTypedAndAcrossARestart)
{
    // The settings' A4 page stays 11906 x 16838, its centimetres rounded.
    EXPECT_EQ(Row("paperw"), Texts(u"11906", u"21,00"));
    EXPECT_EQ(Row("paperh"), Texts(u"16838", u"29,70"));
    Enter(Twips("margl"));
    QTest::keyClicks(&Twips("margl"), QStringLiteral("1800"));
    Tab(Twips("margl"));
    EXPECT_EQ(Row("margl"), Texts(u"1800", u"3,17"));

    const std::string document = folder / "modele.rtf";
    const std::string output = folder / "sortie.rtf";
    testing::WriteBytes(document, "{\\rtf1\\paperw12240\\paperh15840\\margl1440 x}\r\n");
    window->OpenDocument(QString::fromStdString(document));
    dialogs.saveAnswers.push_back(FromUtf8(output));
    Button("applyButton").click();
    EXPECT_EQ(testing::ReadBytes(output), "{\\rtf1\\paperw11906\\paperh16838\\margl1800 x}\r\n");

    StartWindow();
    EXPECT_EQ(Row("paperw"), Texts(u"11906", u"21,00"));
    EXPECT_EQ(Row("paperh"), Texts(u"16838", u"29,70"));
    EXPECT_EQ(Row("margl"), Texts(u"1800", u"3,17"));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(TypingTest, TypingInOneFieldTakesOverAnUnsettledEditOfTheOther)
{
    // The keys reach the second field before the first could settle; a text
    // the second cannot follow yet ("-") leaves the first as it was typed.
    const struct {
        const char* key;
        bool cmFirst;
        const char* firstKeys;
        Texts afterMinus;
        Texts afterDigit;
    } cases[] = {
        {"deftab", true, "1,25", {u"-", u"1,25"}, {u"-1", u"0,00"}},
        {"margb", false, "1800", {u"1800", u"-"}, {u"-1134", u"-2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EditField& first = c.cmFirst ? Cm(c.key) : Twips(c.key);
        EditField& second = c.cmFirst ? Twips(c.key) : Cm(c.key);
        Enter(first);
        QTest::keyClicks(&first, QString::fromLatin1(c.firstKeys));
        second.setFocus(Qt::TabFocusReason);
        second.selectAll();
        QTest::keyClicks(&second, QStringLiteral("-"));
        FinishPendingWork();
        EXPECT_EQ(Row(c.key), c.afterMinus);
        QTest::keyClicks(&second, c.cmFirst ? QStringLiteral("1") : QStringLiteral("2"));
        EXPECT_EQ(Row(c.key), c.afterDigit);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

}  // namespace
}  // namespace tavirel
