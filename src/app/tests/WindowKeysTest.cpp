// The window's keyboard: shortcuts and access keys typed as real key events,
// "Appliquer" waiting for a document, the name the save dialog proposes, and
// the current values after a copy replaced the opened document.

#include <filesystem>
#include <functional>
#include <string>

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include "app/WindowKeys.h"
#include "app/tests/WindowFixture.h"
#include "convert/Utf.h"

namespace tavirel {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

// A Letter page with no margins: the A4 copy is some bytes longer.
constexpr char kLetter[] =
    "{\\rtf1\\ansi\\paperw12240\\paperh15840\\margl0\\margr0\\margt0\\margb0\\headery0\\footery0 Bonjour\\par}\r\n";

class WindowKeysTest : public testing::WindowFixture {
public:
    std::string document = folder / "lettre.rtf";

    void SetUp() override
    {
        WriteBytes(document, kLetter);
        StartWindow();
        ShowAndActivate();
    }

    // Types keys on the control that has the focus, as the keyboard would.
    // An access key (Alt+letter) clicks its button once the button has shown
    // itself pressed, from the event loop: waits until done says so.
    void Type(
        Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
        const std::function<bool()>& done = [] { return true; })
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        if (modifiers & Qt::AltModifier) {
            EXPECT_TRUE(QTest::qWaitFor(done)) << "the access key clicked nothing";
        }
    }

    void OpenWithKeys(const std::string& path)
    {
        dialogs.openAnswers.push_back(FromUtf8(path));
        Type(Qt::Key_O, Qt::ControlModifier);
        ASSERT_TRUE(dialogs.openAnswers.empty()) << "Ctrl+O did not open";
    }
};

TEST_F(WindowKeysTest, AppliquerWaitsForADocumentAndSaysWhy)
{
    QPushButton& apply = Button("applyButton");
    EXPECT_FALSE(apply.isEnabled());
    EXPECT_TRUE(apply.toolTip().contains(QStringLiteral("Ouvrez d'abord un document RTF")));
    // Neither a shortcut, nor its access key, nor Enter on it asks anything.
    for (const auto& [key, modifiers] :
        {std::pair{Qt::Key_S, Qt::ControlModifier}, std::pair{Qt::Key_Return, Qt::ControlModifier}})
        Type(key, modifiers);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTest::qWait(300);  // an access key would have clicked by now
    EXPECT_TRUE(dialogs.saveShown.empty());
    EXPECT_TRUE(dialogs.errors.empty());

    // A document that cannot be opened leaves it disabled.
    OpenWithKeys(folder / "absent.rtf");
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_FALSE(apply.isEnabled());

    OpenWithKeys(document);
    EXPECT_TRUE(apply.isEnabled());
    EXPECT_TRUE(apply.toolTip().contains(QStringLiteral("Ctrl+S")));
}

TEST_F(WindowKeysTest, EachShortcutAndAccessKeyClicksItsButton)
{
    OpenWithKeys(document);
    EXPECT_EQ(Current("paperw").text(), QStringLiteral("12240 TWIPS :21,59 cm"));

    // Ctrl+S, Ctrl+Entrée (both Enter keys) and Alt+A apply, from a field too.
    Twips("margl").setFocus();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } applies[] = {
        {Qt::Key_S, Qt::ControlModifier},
        {Qt::Key_Return, Qt::ControlModifier},
        {Qt::Key_Enter, Qt::ControlModifier},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier},
        {Qt::Key_A, Qt::AltModifier},
    };
    for (const auto& keys : applies) {
        dialogs.saveAnswers.push_back(std::nullopt);
        Type(keys.key, keys.modifiers, [this] { return dialogs.saveAnswers.empty(); });
        EXPECT_TRUE(dialogs.saveAnswers.empty()) << QKeySequence(keys.key | keys.modifiers).toString().toStdString();
    }
    EXPECT_EQ(dialogs.saveShown.size(), std::size(applies));

    // Alt+. is the access key of "...".
    dialogs.openAnswers.push_back(std::nullopt);
    Type(Qt::Key_Period, Qt::AltModifier, [this] { return dialogs.openAnswers.empty(); });
    EXPECT_TRUE(dialogs.openAnswers.empty());

    // F1 shows the short help, which Échap closes; the window stays.
    Type(Qt::Key_F1);
    auto* help = window->findChild<QMessageBox*>(QStringLiteral("shortHelpBox"));
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->text().contains(QStringLiteral("Ctrl+S ou Ctrl+Entrée")));
    EXPECT_TRUE(help->text().contains(QStringLiteral("« Compléter la mise en page » donne la page voulue")));
    EXPECT_TRUE(help->text().contains(QStringLiteral("Utilisation : tavirel [FICHIER]")));
    help->close();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowKeysTest, EscapeInAFieldLeavesTheWindowOpenWithWhatWasTyped)
{
    for (EditField* field : {&Twips("margl"), &Cm("margr"), &PathField()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        field->end(false);
        const std::u16string typed = field->Text() + u"12";
        QTest::keyClicks(field, QStringLiteral("12"));
        QTest::keyClick(field, Qt::Key_Escape);
        FinishPendingWork();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(field->Text(), typed);
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowKeysTest, AltMAltTAndAltOReachThePageControls)
{
    auto* complete = window->findChild<QCheckBox*>(QStringLiteral("completeCheckBox"));
    auto* orientation = window->findChild<QComboBox*>(QStringLiteral("orientationCombo"));
    auto* format = window->findChild<QComboBox*>(QStringLiteral("formatCombo"));
    ASSERT_TRUE(complete && orientation && format);
    Type(Qt::Key_M, Qt::AltModifier, [complete] { return complete->isChecked(); });
    Type(Qt::Key_T, Qt::AltModifier, [orientation] { return QApplication::focusWidget() == orientation; });
    Type(Qt::Key_O, Qt::AltModifier, [format] { return QApplication::focusWidget() == format; });
    // Down on the list then chooses, in sight of its focus frame.
    Type(Qt::Key_Down);
    EXPECT_EQ(Twips("paperw").Text(), u"16838");  // A3
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST_F(WindowKeysTest, CtrlQAndAltFClose)
{
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } closes[] = {{Qt::Key_Q, Qt::ControlModifier}, {Qt::Key_F, Qt::AltModifier}};
    for (const auto& keys : closes) {
        SCOPED_TRACE(QKeySequence(keys.key | keys.modifiers).toString().toStdString());
        StartWindow();
        ShowAndActivate();
        Twips("margl").setFocus();
        Type(keys.key, keys.modifiers, [this] { return !window->isVisible(); });
        EXPECT_FALSE(window->isVisible());
    }
}

// A document already on the paper asked, whose gutter alone changes, is
// proposed a copy's name, not that of its paper.
TEST_F(WindowKeysTest, TheSaveDialogNamesThePaperOnlyWhenItChanges)
{
    const std::string a4 = folder / "livre.rtf";
    WriteBytes(a4, "{\\rtf1\\paperw11906\\paperh16838\\gutter0 x}\r\n");
    OpenWithKeys(a4);
    Twips("gutter").setFocus();
    QTest::keyClicks(&Twips("gutter"), QStringLiteral("567"));
    dialogs.saveAnswers.push_back(std::nullopt);
    Type(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.saveShown.size(), 1u);
    EXPECT_EQ(dialogs.saveShown[0].fileName, FromUtf8(folder / "livre-copie.rtf"));
}

TEST_F(WindowKeysTest, TheSaveDialogProposesANameAndSavingOverTheDocumentShowsItsNewValues)
{
    OpenWithKeys(document);
    // The desired values start as an A4 page.
    dialogs.saveAnswers.push_back(std::nullopt);
    Type(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.saveShown.size(), 1u);
    EXPECT_EQ(dialogs.saveShown[0].fileName, FromUtf8(folder / "lettre-A4.rtf"));

    // Saved over the opened document: the current values, the size and the
    // dates are those of the copy.
    const QString informationBefore = Label("fileInfoLabel").text();
    EXPECT_TRUE(informationBefore.endsWith(QStringLiteral("0,09 ko"))) << informationBefore.toStdString();
    dialogs.saveAnswers.push_back(FromUtf8(document));
    dialogs.confirmAnswers.push_back(ConfirmAnswer::Yes);
    Type(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.errors.empty());
    EXPECT_NE(ReadBytes(document), kLetter);
    EXPECT_EQ(Current("paperw").text(), QStringLiteral("11906 TWIPS :21,00 cm"));
    EXPECT_EQ(Current("paperh").text(), QStringLiteral("16838 TWIPS :29,70 cm"));
    EXPECT_TRUE(Label("fileInfoLabel").text().endsWith(QStringLiteral("0,11 ko")))
        << Label("fileInfoLabel").text().toStdString();
    EXPECT_EQ(Label("stateLabel").text(), QStringLiteral("Enregistré"));
}

TEST(ProposedCopyNameTest, ThePaperNamesTheCopy)
{
    const struct {
        std::optional<std::int32_t> paperw;
        std::optional<std::int32_t> paperh;
        std::u16string expected;
    } cases[] = {
        {11906, 16838, u"/d/lettre-A4.rtf"},
        {11907, 16840, u"/d/lettre-A4.rtf"},
        {16838, 11906, u"/d/lettre-A4-paysage.rtf"},
        {12240, 15840, u"/d/lettre-Letter.rtf"},
        {8391, 11906, u"/d/lettre-A5.rtf"},
        {15120, 10440, u"/d/lettre-Executive-paysage.rtf"},
        {9978, 14173, u"/d/lettre-B5.rtf"},
        {10000, 16838, u"/d/lettre-copie.rtf"},
        {std::nullopt, 16838, u"/d/lettre-copie.rtf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.paperw.value_or(0)) + " x " + std::to_string(c.paperh.value_or(0)));
        EXPECT_EQ(ProposedCopyName(u"/d/lettre.rtf", c.paperw, c.paperh), c.expected);
    }
    EXPECT_EQ(ProposedCopyName(u"/d/mes.modèles.RTF", 11906, 16838), u"/d/mes.modèles-A4.RTF");
    EXPECT_EQ(ProposedCopyName(u"/d/note", 11906, 16838), u"/d/note-A4.rtf");
}

}  // namespace
}  // namespace tavirel
