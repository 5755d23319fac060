// The edit field's change notification: synchronous, nested, only on a real
// change, for the user's edits and the program's writes; errors of a user
// edit end the whole chain and reach the error display.

#include <string>
#include <vector>

#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/EditField.h"
#include "app/tests/ScriptedDialogs.h"
#include "convert/Error.h"

namespace tavirel {
namespace {

class EditFieldTest : public ::testing::Test {
protected:
    testing::ScriptedDialogs dialogs;
    QWidget window;
    EditField& a = *new EditField(dialogs, &window);  // owned by the window
    EditField& b = *new EditField(dialogs, &window);
    std::vector<std::u16string> log;  // "a:text" for each notification

    void Record(EditField& field, const char16_t* name)
    {
        field.SetOnChange(
            [this, name](EditField* sender) { log.push_back(std::u16string(name) + u":" + sender->Text()); });
    }
};

TEST_F(EditFieldTest, ProgramWritesNotifyOnlyRealChanges)
{
    Record(a, u"a");
    a.SetText(u"12");
    a.SetText(u"12");
    a.SetText(u"");
    EXPECT_EQ(log, (std::vector<std::u16string>{u"a:12", u"a:"}));
}

TEST_F(EditFieldTest, AWriteOfTheSameTextLeavesTheCaret)
{
    a.SetText(u"1234");
    a.PlaceCaret(1);
    a.SetText(u"1234");
    EXPECT_EQ(a.cursorPosition(), 1);
}

TEST_F(EditFieldTest, HandlersNestInsideTheWriteThatFiredThem)
{
    a.SetOnChange([this](EditField* sender) {
        log.push_back(u"a begins:" + sender->Text());
        b.SetText(sender->Text() + u"!");
        log.push_back(u"a ends");
    });
    Record(b, u"b");
    a.SetText(u"x");
    EXPECT_EQ(log, (std::vector<std::u16string>{u"a begins:x", u"b:x!", u"a ends"}));
}

TEST_F(EditFieldTest, UserEditsNotifyEachKeystrokeThatChangesTheText)
{
    Record(a, u"a");
    QTest::keyClicks(&a, QStringLiteral("27"));
    a.selectAll();
    QTest::keyClicks(&a, QStringLiteral("27"));  // typed over the selection: two edits
    a.setSelection(1, 1);
    QTest::keyClick(&a, Qt::Key_7);  // the selected 7 typed over: no change
    QTest::keyClick(&a, Qt::Key_Backspace);
    EXPECT_EQ(log, (std::vector<std::u16string>{u"a:2", u"a:27", u"a:2", u"a:27", u"a:2"}));
}

TEST_F(EditFieldTest, AnErrorOfAUserEditEndsTheChainAndIsShown)
{
    bool aFinished = false;
    a.SetOnChange([&](EditField* sender) {
        b.SetText(sender->Text());
        aFinished = true;
    });
    b.SetOnChange([](EditField* sender) { throw Error(u"'" + sender->Text() + u"' refusé"); });
    QTest::keyClicks(&a, QStringLiteral("5"));
    EXPECT_FALSE(aFinished);
    EXPECT_EQ(b.Text(), u"5");  // what was done before the error stays done
    EXPECT_EQ(dialogs.errors, std::vector<std::u16string>{u"'5' refusé."});
    // The field stays usable.
    QTest::keyClicks(&a, QStringLiteral("6"));
    EXPECT_EQ(dialogs.errors.size(), 2u);
}

TEST_F(EditFieldTest, AnErrorOfAProgramWriteReachesTheWriter)
{
    a.SetOnChange([](EditField*) { throw Error(u"refusé"); });
    EXPECT_THROW(a.SetText(u"1"), Error);
    EXPECT_EQ(a.Text(), u"1");
    EXPECT_TRUE(dialogs.errors.empty());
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
