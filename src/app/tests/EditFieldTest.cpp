// The edit field: program writes notify synchronously, nested, only on a
// real change, with their errors reaching the writer; the user's keystrokes
// are told apart, and the user's being done with an edit is told once: Enter
// or the focus moving to another control of the window, not the focus
// leaving the window.

#include <string>
#include <vector>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/EditField.h"
#include "convert/Error.h"

namespace tavirel {
namespace {

class EditFieldTest : public ::testing::Test {
protected:
    QWidget window;
    EditField& a = *new EditField(&window);  // owned by the window
    EditField& b = *new EditField(&window);
    std::vector<std::u16string> log;  // "a:text" for each notification

    void RecordWrites(EditField& field, const char16_t* name)
    {
        field.SetOnWrite([this, &field, name] { log.push_back(std::u16string(name) + u":" + field.Text()); });
    }

    void RecordUser(EditField& field, const char16_t* name)
    {
        QObject::connect(&field, &EditField::Edited,
            [this, &field, name] { log.push_back(std::u16string(name) + u" edited:" + field.Text()); });
        QObject::connect(&field, &EditField::EditingDone,
            [this, &field, name] { log.push_back(std::u16string(name) + u" done:" + field.Text()); });
    }

    void ShowAndActivate()
    {
        b.move(0, 30);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

TEST_F(EditFieldTest, ProgramWritesNotifyOnlyRealChanges)
{
    RecordWrites(a, u"a");
    RecordUser(a, u"a");
    a.SetText(u"12");
    a.SetText(u"12");
    a.SetText(u"");
    a.ShowFollowing(QStringLiteral("34"));  // shown, told to nobody
    EXPECT_EQ(a.Text(), u"34");
    EXPECT_EQ(log, (std::vector<std::u16string>{u"a:12", u"a:"}));
}

TEST_F(EditFieldTest, AWriteOfTheSameTextLeavesTheCaret)
{
    a.SetText(u"1234");
    a.PlaceCaret(1);
    a.SetText(u"1234");
    a.ShowFollowing(QStringLiteral("1234"));
    EXPECT_EQ(a.cursorPosition(), 1);
}

TEST_F(EditFieldTest, WriteHandlersNestInsideTheWriteThatFiredThem)
{
    a.SetOnWrite([this] {
        log.push_back(u"a begins:" + a.Text());
        b.SetText(a.Text() + u"!");
        log.push_back(u"a ends");
    });
    RecordWrites(b, u"b");
    a.SetText(u"x");
    EXPECT_EQ(log, (std::vector<std::u16string>{u"a begins:x", u"b:x!", u"a ends"}));
}

TEST_F(EditFieldTest, AnErrorOfAWriteHandlerReachesTheWriter)
{
    a.SetOnWrite([] { throw Error(u"refusé"); });
    EXPECT_THROW(a.SetText(u"1"), Error);
    EXPECT_EQ(a.Text(), u"1");
}

TEST_F(EditFieldTest, EachKeystrokeThatChangesTheTextIsAnEditNotAWrite)
{
    RecordWrites(a, u"a");
    RecordUser(a, u"a");
    QTest::keyClicks(&a, QStringLiteral("27"));
    a.selectAll();
    QTest::keyClicks(&a, QStringLiteral("27"));  // typed over the selection: two edits
    a.setSelection(1, 1);
    QTest::keyClick(&a, Qt::Key_7);  // the selected 7 typed over: no change
    QTest::keyClick(&a, Qt::Key_Backspace);
    EXPECT_EQ(log,
        (std::vector<std::u16string>{u"a edited:2", u"a edited:27", u"a edited:2", u"a edited:27", u"a edited:2"}));
    EXPECT_TRUE(a.HasUnsettledEdit());
}

TEST_F(EditFieldTest, EnterTellsTheEndOfAnEditOnce)
{
    RecordUser(a, u"a");
    QTest::keyClick(&a, Qt::Key_Return);  // nothing typed: nothing to settle
    QTest::keyClicks(&a, QStringLiteral("5"));
    QTest::keyClick(&a, Qt::Key_Return);
    QTest::keyClick(&a, Qt::Key_Enter);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"a edited:5", u"a done:5"}));
    EXPECT_FALSE(a.HasUnsettledEdit());
}

TEST_F(EditFieldTest, AWriteOrAFollowingTextDropsTheEdit)
{
    RecordUser(a, u"a");
    QTest::keyClicks(&a, QStringLiteral("5"));
    a.SetText(u"6");
    EXPECT_FALSE(a.HasUnsettledEdit());
    QTest::keyClicks(&a, QStringLiteral("7"));
    a.ShowFollowing(QStringLiteral("8"));
    EXPECT_FALSE(a.HasUnsettledEdit());
    QTest::keyClicks(&a, QStringLiteral("9"));
    EXPECT_TRUE(a.TakeUnsettledEdit());
    EXPECT_FALSE(a.TakeUnsettledEdit());
    QTest::keyClick(&a, Qt::Key_Return);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"a edited:5", u"a edited:67", u"a edited:89"}));
}

TEST_F(EditFieldTest, TheFocusMovingInsideTheWindowTellsTheEndAfterTheMove)
{
    ShowAndActivate();
    RecordUser(a, u"a");
    a.setFocus();
    QTest::keyClicks(&a, QStringLiteral("5"));
    QTest::keyClick(&a, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &b);
    EXPECT_EQ(log, std::vector<std::u16string>{u"a edited:5"});  // not yet: the focus is on its way
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log, (std::vector<std::u16string>{u"a edited:5", u"a done:5"}));

    // A click on a button of the window.
    auto* button = new QPushButton(QStringLiteral("OK"), &window);
    button->move(0, 60);
    button->show();
    a.setFocus();
    QTest::keyClicks(&a, QStringLiteral("6"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(log.back(), u"a done:56");
}

TEST_F(EditFieldTest, TheFocusLeavingTheWindowTellsNothing)
{
    ShowAndActivate();
    RecordUser(a, u"a");
    a.setFocus();
    QTest::keyClicks(&a, QStringLiteral("5"));
    // Another application (no widget of ours has the focus then), and another
    // window of ours that takes the focus into a field of its own.
    for (const bool withField : {false, true}) {
        SCOPED_TRACE(withField ? "window with a field" : "another application");
        QWidget other;
        auto* otherField = withField ? new QLineEdit(&other) : nullptr;
        if (otherField)
            otherField->setFocus();
        other.show();
        QApplication::setActiveWindow(&other);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_EQ(QApplication::focusWidget(), otherField);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(log, std::vector<std::u16string>{u"a edited:5"});
        other.hide();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    EXPECT_TRUE(a.HasUnsettledEdit());
}

TEST_F(EditFieldTest, AnInvalidMarkIsAFrameAndATooltip)
{
    a.resize(73, 19);
    a.SetText(u"-");
    const QImage plain = a.grab().toImage();
    a.MarkInvalid(QStringLiteral("'-' n'est pas une valeur entière correcte."));
    EXPECT_TRUE(a.IsMarkedInvalid());
    EXPECT_EQ(a.toolTip(), QStringLiteral("'-' n'est pas une valeur entière correcte."));
    const QImage marked = a.grab().toImage();
    EXPECT_EQ(marked.pixelColor(0, 10), QColor(204, 0, 0));
    EXPECT_EQ(marked.pixelColor(72, 0), QColor(204, 0, 0));
    EXPECT_NE(plain.pixelColor(0, 10), QColor(204, 0, 0));
    a.MarkInvalid({});
    EXPECT_FALSE(a.IsMarkedInvalid());
    EXPECT_TRUE(a.toolTip().isEmpty());
    EXPECT_EQ(a.grab().toImage(), plain);
}

TEST_F(EditFieldTest, SelectionStartAndCaretPlacement)
{
    a.SetText(u"2,50");
    a.setSelection(3, -2);  // from 3 back to 1
    EXPECT_EQ(a.SelStart(), 1);
    a.PlaceCaret(2);
    EXPECT_FALSE(a.hasSelectedText());
    EXPECT_EQ(a.SelStart(), 2);
    a.PlaceCaret(99);
    EXPECT_EQ(a.cursorPosition(), 4);
}

}  // namespace
}  // namespace tavirel
