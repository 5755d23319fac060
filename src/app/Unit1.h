#pragma once
// The main window: its controls, its start-up and shutdown, the paired twips
// and centimetre fields of the fifteen margin keywords, and the open and apply
// commands with the file information panel.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/AutoLabel.h"
#include "app/Dialogs.h"
#include "app/EditField.h"
#include "app/Platform.h"
#include "engine/DocumentLines.h"
#include "engine/Margins.h"
#include "settings/IniFile.h"

class QLabel;
class QPushButton;

namespace tavirel {

// What the window takes from outside, so that tests can choose it.
struct FormOptions {
    explicit FormOptions(Dialogs& shownWith) : dialogs(shownWith) { }

    Dialogs& dialogs;
    // Read at start-up and again when the system announces a locale change.
    std::function<RegionalSettings()> regionalSettings = SystemRegionalSettings;
    // The settings file to use instead of the one chosen beside the executable.
    std::optional<std::string> settingsPath;
};

// The fixed text of the maker's line, which the current year follows.
inline constexpr char16_t MakerText[] = u"Ostrevi -";

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds every control with its design-time properties, then runs
    // FormCreate; an error there is shown and the window is still usable.
    explicit TForm1(FormOptions options, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, named as on the form (also their object names).
    AutoLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9, *Label10;
    AutoLabel *Label11, *Label12, *Label13, *Label14, *Label15, *Label16, *Label17, *Label18, *Label19, *Label20;
    AutoLabel *Label21, *Label22, *Label23, *Label24, *Label25, *Label26, *Label27, *Label28, *Label29, *Label30;
    AutoLabel *Label31, *Label32, *Label33, *Label34, *Label35, *Label36, *Label37, *Label38, *Label39, *Label40;
    AutoLabel *Label41, *Label42, *Label43, *Label44, *Label45, *Label46, *Label47, *Label48, *Label49, *Label50;
    AutoLabel *Label51, *Label52, *Label53, *Label54, *Label55, *Label56, *Label57, *Label58, *Label59, *Label60;
    AutoLabel *Label61, *Label62, *Label63, *Label64, *Label65, *Label66, *Label67, *Label68, *Label69, *Label70;
    AutoLabel *Label71, *Label72, *Label73, *Label74, *Label75, *Label76, *Label77, *Label78, *Label79, *Label80;
    AutoLabel *Label81, *Label82, *Label83, *Label84, *Label85;
    EditField *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *Edit9, *Edit10, *Edit11;
    EditField *Edit12, *Edit13, *Edit14, *Edit15, *Edit16, *Edit17, *Edit18, *Edit19, *Edit20, *Edit21;
    EditField *Edit22, *Edit23, *Edit24, *Edit25, *Edit26, *Edit27, *Edit28, *Edit29, *Edit30, *Edit31;
    QPushButton *Button1, *Button2, *Button3;
    QLabel* Image1;

    // The window's two file dialogs; each remembers the name last chosen.
    FileDialogSettings OpenDialog1{u"Modèle RTF", u"Fichier RTF|*.rtf", u"rtf", {}};
    FileDialogSettings SaveDialog1{u"Enregistrer modèle", u"Fichier RTF|*.rtf", u"rtf", {}};

    // Event handlers.
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    void AdvGlassButton2Click(QObject* Sender);
    void AdvGlassButton3Click(QObject* Sender);
    void SelButton1Click(QObject* Sender);

    void Edit2Change(EditField* Sender);
    void Edit3Change(EditField* Sender);
    void Edit4Change(EditField* Sender);
    void Edit5Change(EditField* Sender);
    void Edit6Change(EditField* Sender);
    void Edit7Change(EditField* Sender);
    void Edit8Change(EditField* Sender);
    void Edit9Change(EditField* Sender);
    void Edit10Change(EditField* Sender);
    void Edit11Change(EditField* Sender);
    void Edit12Change(EditField* Sender);
    void Edit13Change(EditField* Sender);
    void Edit14Change(EditField* Sender);
    void Edit15Change(EditField* Sender);
    void Edit30Change(EditField* Sender);
    void Edit16Change(EditField* Sender);
    void Edit17Change(EditField* Sender);
    void Edit18Change(EditField* Sender);
    void Edit19Change(EditField* Sender);
    void Edit20Change(EditField* Sender);
    void Edit21Change(EditField* Sender);
    void Edit22Change(EditField* Sender);
    void Edit23Change(EditField* Sender);
    void Edit24Change(EditField* Sender);
    void Edit25Change(EditField* Sender);
    void Edit26Change(EditField* Sender);
    void Edit27Change(EditField* Sender);
    void Edit28Change(EditField* Sender);
    void Edit29Change(EditField* Sender);
    void Edit31Change(EditField* Sender);

    // Closes the dialog that is up, as its title-bar close does, then the
    // window, as "Fermer" does; the end of a desktop session asks this.
    void RequestClose();

    // The fields and current label of margin keyword index (1 to 15).
    EditField& TwipsField(int index) const { return *twipsFields_.at(static_cast<std::size_t>(index - 1)); }
    EditField& CmField(int index) const { return *cmFields_.at(static_cast<std::size_t>(index - 1)); }
    AutoLabel& CurrentLabel(int index) const { return *currentLabels_.at(static_cast<std::size_t>(index - 1)); }

    const RegionalSettings& Regional() const { return regional_; }
    Dialogs& dialogs() const { return dialogs_; }

    // The objects that live as long as the window: created by FormCreate,
    // the first two freed by FormClose.
    std::optional<tavirel::DocumentLines> DocumentLines;
    std::optional<IniFile> SettingsFile;
    MARGES FoundTokens;
    std::string AppDirectory;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void ConnectEvents();
    // Runs a click handler as an entry point of ours.
    void BindClick(QPushButton* button, void (TForm1::*handler)(QObject*));

    // The texts of the fifteen twips fields, in index order.
    std::vector<std::u16string> DesiredTwipsTexts() const;
    // Fills Label85 with the dates and size of the file just loaded.
    void ShowFileInformation(const std::string& path);

    // The two handlers every paired field shares.
    void TwipsFieldChange(EditField& Sender, int index);
    void CmFieldChange(EditField& Sender, int index);

    Dialogs& dialogs_;
    std::function<RegionalSettings()> regionalSource_;
    RegionalSettings regional_;
    std::optional<std::string> settingsPath_;
    bool closed_ = false;
    // A click handler that is running (inside one of its dialogs, or letting
    // pending events run before a save) keeps the window open until it
    // returns: it needs the document buffer and the settings object.
    int commandsRunning_ = 0;
    bool closeWhenIdle_ = false;
    bool centred_ = false;

    std::array<EditField*, RowCount> twipsFields_{};
    std::array<EditField*, RowCount> cmFields_{};
    std::array<AutoLabel*, RowCount> currentLabels_{};
};

}  // namespace tavirel
