// The real dialogs of the window, driven while they are up: the error box,
// the replace question, the two file dialogs, and the end of a session
// closing a dialog.

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/QtDialogs.h"
#include "app/QtText.h"
#include "app/tests/QtPrinters.h"

namespace tavirel {
namespace {

// Runs action on the modal dialog as soon as it is up.
void WhenModalShows(const std::function<void(QWidget*)>& action)
{
    // Polls from inside the dialog's own event loop, so this has to be called before the call that
    // opens the dialog, which returns once the dialog has closed.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            // Stopped first, so that events processed while action runs cannot start it a second
            // time. The deletion is deferred because this lambda, with the action it holds,
            // belongs to the timer's connection and is still running.
            timer->stop();
            timer->deleteLater();
            action(dialog);
        }
    });
    timer->start();
}

// Puts the no button before the yes button, as GNOME does, for the scope.
class GnomeButtonOrder {
public:
    GnomeButtonOrder() : saved_(qApp->styleSheet())
    {
        // Appended to the sheet in force, so the theme's rules stay in effect; the destructor puts
        // the saved sheet back. In Qt's style sheets, button-layout 3 is the GNOME order.
        qApp->setStyleSheet(saved_ + QStringLiteral("\nQDialogButtonBox { button-layout: 3; }"));
    }
    ~GnomeButtonOrder() { qApp->setStyleSheet(saved_); }
    // A copy would restore the style sheet a second time, at the end of its own scope.
    GnomeButtonOrder(const GnomeButtonOrder&) = delete;
    GnomeButtonOrder& operator=(const GnomeButtonOrder&) = delete;

private:
    QString saved_;
};

// The font a dialog's texts are drawn in, as the window's.
void ExpectWindowFont(const QWidget* widget)
{
    EXPECT_EQ(widget->font().pixelSize(), 11) << widget->metaObject()->className();
    // QFontInfo names the family really used for drawing; the font's own family() would give back
    // the one requested even if it had been substituted.
    EXPECT_EQ(QFontInfo(widget->font()).family(), QStringLiteral("Tahoma")) << widget->metaObject()->className();
}

TEST(QtDialogsTest, TheErrorBoxIsTitledTavirelInTheWindowsFont)
{
    QtDialogs dialogs;
    bool shown = false;
    WhenModalShows([&shown](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        ASSERT_NE(box, nullptr);
        // Set from inside the action, so the last check of the test proves that the box came up
        // and was examined.
        shown = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Tavirel"));
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->text(), QStringLiteral("Mémoire insuffisante."));
        // Labels without text, such as one that holds a picture, have no font worth checking.
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                ExpectWindowFont(label);
        for (const QPushButton* button : box->findChildren<QPushButton*>())
            ExpectWindowFont(button);
        // Return presses the box's button and closes it, which lets ShowError return.
        QTest::keyClick(box, Qt::Key_Return);
    });
    dialogs.ShowError(u"Mémoire insuffisante.");
    EXPECT_TRUE(shown);
}

TEST(QtDialogsTest, TheReplaceQuestionOffersOuiThenNonAndEscapeAnswersNo)
{
    // Under this order a button box would put Non to the left of Oui, so the position checks below
    // show that the dialog keeps its own order whatever the desktop prefers.
    const GnomeButtonOrder desktop;
    QtDialogs dialogs;
    const struct {
        const char* what;
        std::function<void(QMessageBox*)> act;
        ConfirmAnswer answer;
    } cases[] = {
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, ConfirmAnswer::Yes},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, ConfirmAnswer::No},
        {"title-bar close", [](QMessageBox* box) { box->close(); }, ConfirmAnswer::No},
        {"Non",
            [](QMessageBox* box) {
                // The text includes the ampersand that marks the access key, so the comparison has
                // to include it too.
                for (QAbstractButton* button : box->buttons())
                    if (button->text() == QStringLiteral("&Non"))
                        button->click();
            },
            ConfirmAnswer::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Capturing the case by reference works because Confirm, called in the same pass of the
        // loop, blocks until the action has run.
        WhenModalShows([&c](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirmer"));
            EXPECT_EQ(box->icon(), QMessageBox::Information);
            EXPECT_EQ(box->text(), QStringLiteral("Voulez-vous remplacer sortie.rtf?"));
            QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
            // findChildren follows the object tree, not the screen. Sorting by x makes buttons[0]
            // the leftmost one.
            std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
            ASSERT_EQ(buttons.size(), 2);
            EXPECT_EQ(buttons[0]->text(), QStringLiteral("&Oui"));
            EXPECT_EQ(buttons[1]->text(), QStringLiteral("&Non"));
            // The default button is what Enter presses, hence Yes in the first case.
            EXPECT_EQ(box->defaultButton(), buttons[0]);
            c.act(box);
        });
        EXPECT_EQ(dialogs.Confirm(u"Confirmer", u"Voulez-vous remplacer sortie.rtf?"), c.answer);
    }
}

TEST(QtDialogsTest, FileDialogsCarryTheirSettingsAndAcceptAMissingFile)
{
    QTemporaryDir folder;
    QtDialogs dialogs;
    // A path only: the file is not created, so the dialog has to offer a remembered name that does
    // not exist.
    const QString earlier = folder.filePath(QStringLiteral("ancien.rtf"));
    const struct {
        bool save;
        const char* typed;
        const char* chosen;
    } cases[] = {
        {false, "absent.rtf", "absent.rtf"},
        {true, "sortie", "sortie.rtf"},  // the default extension completes a bare name
        {true, "sortie.txt", "sortie.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const FileDialogSettings settings{
            c.save ? u"Enregistrer modèle" : u"Modèle RTF", u"Fichier RTF|*.rtf", u"rtf", ToU16(earlier), {}};
        WhenModalShows([&](QWidget* widget) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), ToQString(settings.title));
            // The filter goes in as "Fichier RTF|*.rtf" and comes out in Qt's form, with the
            // pattern in parentheses.
            EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("Fichier RTF (*.rtf)")});
            EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("rtf"));
            // AnyFile lets the open dialog accept absent.rtf too; ExistingFile would refuse it and
            // stay up.
            EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
            EXPECT_EQ(dialog->acceptMode(), c.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
            // Only Qt's own dialog is built of widgets, which the searches for line edits below
            // depend on.
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            for (const QWidget* child : dialog->findChildren<QLineEdit*>())
                ExpectWindowFont(child);
            // The remembered name is offered, in its folder.
            EXPECT_EQ(dialog->directory().absolutePath(), folder.path());
            EXPECT_EQ(dialog->selectedFiles(), QStringList{earlier});
            // Typed in the name box, then the Open or Save button.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromLatin1(c.typed));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs, with its suffix handling.
            static_cast<QDialog*>(dialog)->accept();
        });
        const auto chosen = c.save ? dialogs.SaveFile(settings) : dialogs.OpenFile(settings);
        ASSERT_TRUE(chosen.has_value());
        // "sortie" has no extension and gains .rtf, while "sortie.txt" keeps the one typed.
        EXPECT_EQ(ToQString(*chosen), folder.filePath(QString::fromLatin1(c.chosen)));
    }
}

TEST(QtDialogsTest, TheEndOfASessionClosesTheDialogUpThenTheWindow)
{
    QTemporaryDir folder;
    QtDialogs dialogs;
    MainWindowOptions options(dialogs);
    options.settingsPath = folder.filePath(QStringLiteral("OSTREVITAVIREL.ini")).toStdString();
    MainWindow window(options);
    // Gives the dialogs their parent, which the action checks through parentWidget().
    dialogs.SetMainWindow(&window);
    window.show();
    bool dialogWasUp = false;
    WhenModalShows([&](QWidget* dialog) {
        dialogWasUp = true;
        EXPECT_EQ(dialog->parentWidget(), &window);
        window.RequestClose();
    });
    // click() returns after the dialog has closed, so RequestClose runs while this call is still
    // in progress, and the checks below see the final state.
    window.findChild<QPushButton*>(QStringLiteral("browseButton"))->click();  // the open dialog, cancelled by the close
    EXPECT_TRUE(dialogWasUp);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(window.isVisible());
    // A cancelled dialog gives no path, so the field stays empty.
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("pathEdit"))->text(), QString());
}

}  // namespace
}  // namespace tavirel
