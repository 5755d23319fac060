#pragma once
// The main window: the frame of MainWindow.ui, a row for every keyword
// built from MarginKeywords, start-up from the settings file, and the open and
// apply commands with the file information panel.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/DesiredHistory.h"
#include "app/Dialogs.h"
#include "app/Platform.h"
#include "app/preview/PageGeometry.h"
#include "convert/Translation.h"
#include "session/DesiredSettings.h"
#include "session/DocumentSession.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace Ui {
class MainWindow;
}

namespace tavirel {

class MarginRow;
class PagePreview;

// What the window takes from outside, so that tests can choose it.
struct MainWindowOptions {
    explicit MainWindowOptions(Dialogs& shownWith) : dialogs(shownWith) { }

    Dialogs& dialogs;
    // Read at start-up and again when the system announces a locale change.
    std::function<RegionalSettings()> regionalSettings = SystemRegionalSettings;
    // The settings file to use instead of the one chosen beside the executable.
    std::optional<std::string> settingsPath;
};

// The fixed text of the maker's line, which the current year follows.
inline constexpr char16_t MakerText[] = u"Ostrevi -";

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Builds every control, then reads the desired values from the settings
    // file; an error there is shown and the window is still usable.
    explicit MainWindow(MainWindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens the document at path as if it had been chosen through "...":
    // from the command line or a drop. Errors are shown.
    void OpenDocument(const QString& path);
    // The same for a path given as the system's bytes (the command line):
    // the file is opened by these bytes, UTF-8 or not, and its name shows
    // with each byte that is not UTF-8 as U+FFFD, as file managers show it.
    void OpenDocument(const std::string& file);

    // The window's size as it opens by default: the form's width, and the
    // height its rows of keywords need.
    static QSize DesignSize();

    // Closes the dialog that is up, as its title-bar close does, then the
    // window, as "Fermer" does; the end of a desktop session asks this.
    void RequestClose();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildRows();
    // Places the controls that follow the window's size beyond the form's.
    void GiveFreeSpaceToPreview(QSize size);
    // The page mode and format controls, in the free band right of the title.
    void BuildPageControls();
    void SetTabOrder();
    // Runs a command as an entry point of ours; the window stays open until
    // it returns.
    void RunCommand(const std::function<void()>& command);

    // Reads the settings file into the desired fields.
    void Start();
    void Finish();
    // Stores the window's size and the last document's folder in the
    // settings file when they changed; a failure is not told.
    void RememberWindow();
    void Browse();
    void Apply();
    // Raises the message of the first field whose text is not a value, with
    // the focus put in it.
    void StopAtInvalidField();
    // file: the path's bytes, as the system names the file.
    void Open(const std::string& file);
    // Opens the path typed into the path field, confirmed with Enter.
    void OpenTypedPath();
    // Shows the current values and page of the section numbered from 1; the
    // first shows the document's values as read.
    void ShowSection(std::size_t number);

    // Settles the field the user was typing in, as leaving it would.
    void SettleUnsettledEdit();
    DesiredTexts DesiredTwipsTexts() const;
    // Fills the file information label with the dates and size of the file
    // just loaded.
    void ShowFileInformation(const std::string& path);
    void ShowSavedPath(const QString& text, const QString& path);
    // The page preview follows the desired values as they are typed.
    void ShowDesiredPage();
    // After any change of a row's fields.
    void RowChanged(std::size_t index);

    // What the undo history keeps of the controls shown now.
    DesiredState CurrentState() const;
    // Adds the current state as a step, unless a change is under way.
    void RecordStep();
    void Undo();
    void Redo();
    void RestoreState(const DesiredState& state);
    // Writes the page margin at index into its section margin, when it is one.
    void FollowPageMargin(std::size_t index);
    ChosenRows Chosen() const;
    // The desired texts a copy receives in the chosen mode.
    DesiredTexts WrittenTexts() const;
    // The mode the check box and the orientation choice ask for.
    PageMode ChosenPageMode() const;
    void ShowPageMode();
    // Types the paper format at index of PaperFormats into the paper and
    // section sizes, in the chosen orientation ("Conserver": portrait).
    void FillPaperFormat(int index);

    std::unique_ptr<Ui::MainWindow> ui_;
    std::vector<std::unique_ptr<MarginRow>> rows_;
    // Children of the window: the form's frame, inside a scroll area, and
    // the controls added to it.
    QWidget* content_ = nullptr;
    QCheckBox* completeBox_ = nullptr;
    QComboBox* orientationBox_ = nullptr;
    QCheckBox* mirrorBox_ = nullptr;
    QCheckBox* keepBlockBox_ =
        nullptr;  // "Conserver la zone de texte"  // checked: on, unchecked: off, partly: the document's
    QComboBox* formatBox_ = nullptr;
    QSpinBox* sectionBox_ = nullptr;

    Dialogs& dialogs_;
    std::function<RegionalSettings()> regionalSource_;
    RegionalSettings regional_;
    std::optional<std::string> settingsPath_;

    // Made at start-up, freed when the window closes.
    std::optional<DocumentSession> session_;
    std::optional<SettingsStore> settings_;
    // The opened document's path as the system names it (openDialog_ holds
    // it as shown).
    std::string openedFile_;
    // The same as shown: the copy's proposed name is derived from it.
    std::u16string documentPath_;
    // The opened document's current values and page as read.
    std::vector<CurrentValue> openedValues_;
    std::size_t shownSection_ = 1;  // the section the current values show, from 1

    // The two file dialogs; each remembers the name last chosen.
    FileDialogSettings openDialog_{Tr(u"Modèle RTF"), Tr(u"Fichier RTF|*.rtf"), u"rtf", {}, {}};
    FileDialogSettings saveDialog_{Tr(u"Enregistrer modèle"), Tr(u"Fichier RTF|*.rtf"), u"rtf", {}, {}};

    DesiredHistory history_;
    // Changes under way (nested row changes, a format's four sizes, an undo):
    // recorded once, when the outermost ends.
    int changesUnderWay_ = 0;

    // The size read from the settings file; invalid when none was.
    QSize rememberedSize_;

    bool closed_ = false;
    // A command that is running (inside one of its dialogs, or letting
    // pending events run before a save) keeps the window open until it
    // returns: it needs the document and the settings.
    int commandsRunning_ = 0;
    bool closeWhenIdle_ = false;
    bool centred_ = false;
};

}  // namespace tavirel
