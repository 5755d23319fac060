/*
 * Builds the margin editor's window by hand and carries out its commands. Opening a document fills
 * DocumentLines and shows the values found beside fifteen rows of fields; applying turns the twips
 * fields into edits at the tokens in FoundTokens and writes a copy. In each row a twips field and
 * a centimetre field rewrite each other through their change handlers. The constructor must create
 * the controls, look them up by name, connect the handlers and only then load the settings. Clicks
 * are counted in commandsRunning_, so that a close asked for during a command waits until it ends.
 */
#include "app/Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include "app/EntryPoint.h"
#include "app/QtText.h"
#include "app/fileinfo/FileInfo.h"
#include "convert/Utf.h"
#include "engine/AtomicFile.h"
#include "settings/SettingsFile.h"

namespace tavirel {

namespace {

const QColor Grey(128, 128, 128);
const QColor TitleBlue(71, 89, 135);
const QColor DescriptionBlue(0, 128, 192);

// Tahoma 8 points: 11 pixels high at 96 dots per inch. Pixel sizes keep the
// fixed layout intact whatever DPI the X server claims; Qt scales them with
// the screen's device pixel ratio.
QFont WindowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    // 8 * 96 / 72 = 10.67, rounded to 11.
    font.setPixelSize(11);
    return font;
}

void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void SetBold(AutoLabel* label, int pixelSize = 0)
{
    QFont font = label->font();
    font.setBold(true);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    label->setFont(font);
    // Judged on the final font, size included: if the regular face gives 10,000 of ink, a bold
    // face giving 11,999 is still overstruck and one giving 12,000 is not.
    label->SetOverstrike(BoldLooksRegular(font));
}

// The file name of a path: what follows its last separator.
std::u16string FileNameOf(std::u16string_view path)
{
    // In /tmp/lettre.rtf the last slash is at 4, so the name starts at 5; a path without a slash
    // is returned whole, and one ending in a slash gives an empty name.
    const std::size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The label tops of keyword row i (1 to 15); its edit fields are 5 pixels higher.
int RowTop(int row) { return 117 + 32 * (row - 1); }

}  // namespace

// Names a control member together with its object name.
#define TAVIREL_CONTROL(member) &TForm1::member, #member

// regional_ is filled by calling regionalSource_, so the class must declare regionalSource_ first:
// members are initialised in the order of declaration, not of this list. With CustomizeWindowHint,
// the title bar gets only the parts named here.
TForm1::TForm1(FormOptions options, QWidget* parent)
    : QWidget(parent,
          Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
              Qt::WindowCloseButtonHint),
      dialogs_(options.dialogs), regionalSource_(std::move(options.regionalSettings)), regional_(regionalSource_()),
      settingsPath_(std::move(options.settingsPath))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tavirel"));
    setFont(WindowFont());
    resize(877, 588);

    CreateControls();

    // Slots count from 0 and keywords from 1, so keyword 15 goes into slot 14. A name that matches
    // no control of the right type ends the program here, not at a later use of a null pointer.
    for (const KeywordRow& keyword : KeywordRows) {
        const auto slot = static_cast<std::size_t>(keyword.index - 1);
        twipsFields_[slot] = findChild<EditField*>(QLatin1String(keyword.twipsField));
        cmFields_[slot] = findChild<EditField*>(QLatin1String(keyword.cmField));
        currentLabels_[slot] = findChild<AutoLabel*>(QLatin1String(keyword.currentLabel));
        if (!twipsFields_[slot] || !cmFields_[slot] || !currentLabels_[slot])
            qFatal("The form lacks a control of margin keyword %d", keyword.index);
    }

    // ConnectEvents goes through the arrays just filled, and FormCreate needs the handlers in
    // place, since its writes to the twips fields rely on them to fill the centimetre fields.
    ConnectEvents();
    Edit1->setFocus();
    RunEntryPoint(dialogs_, [this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

// The controls are children of the window, which deletes them, and stand at fixed pixel positions:
// no layout moves the neighbours when a size changes. TAVIREL_CONTROL passes the member pointer
// and the member's name together, so the object name that the constructor searches for cannot
// differ from the member.
void TForm1::CreateControls()
{
    const auto label = [this](
                           AutoLabel* TForm1::*member, const char* name, int left, int top, std::u16string_view text) {
        AutoLabel* control = new AutoLabel(this);
        control->setObjectName(QLatin1String(name));
        control->move(left, top);
        control->SetText(text);
        this->*member = control;
        return control;
    };
    const auto edit = [this](EditField* TForm1::*member, const char* name, int left, int top, int width,
                          std::u16string_view text) {
        EditField* control = new EditField(dialogs_, this);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(left, top, width, 19);
        control->setFrame(true);
        control->SetText(text);  // no handler is bound yet
        this->*member = control;
        return control;
    };
    const auto button = [this](QPushButton* TForm1::*member, const char* name, QRect geometry, const QString& text) {
        QPushButton* control = new QPushButton(text, this);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(geometry);
        control->setCursor(Qt::PointingHandCursor);
        control->setAutoDefault(false);
        control->setDefault(false);
        this->*member = control;
        return control;
    };

    // Top of the window, from top to bottom.
    SetTextColour(label(TAVIREL_CONTROL(Label84), 16, 8, u"..."), Grey);
    Label84->SetWordWrapWidth(12);
    SetTextColour(label(TAVIREL_CONTROL(Label81), 744, 24, u"Compément de Ostrevi"), Grey);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QPixmap picture(QStringLiteral(":/images/Image1.png"));
    Image1->setPixmap(picture);
    // A picture that fails to load still keeps its place, 50 by 62 pixels; a loaded one is shown
    // at its own size.
    Image1->setGeometry(QRect(QPoint(8, 29), picture.isNull() ? QSize(50, 62) : picture.size()));

    AutoLabel* title = label(TAVIREL_CONTROL(Label79), 64, 32, {});
    SetBold(title, 19);  // 14 points
    SetTextColour(title, TitleBlue);
    title->SetText(u"Mise à jour des marges...");
    SetTextColour(label(TAVIREL_CONTROL(Label80), 760, 40, u"Ostrevi"), Grey);
    SetBold(label(TAVIREL_CONTROL(Label1), 64, 56, u"Fichier RTF :"));
    button(TAVIREL_CONTROL(Button3), QRect(835, 69, 27, 22), QStringLiteral("..."))
        ->setToolTip(QStringLiteral("Ouvrir un fichier RTF"));
    edit(TAVIREL_CONTROL(Edit1), 64, 71, 768, {});
    SetBold(label(TAVIREL_CONTROL(Label7), 320, 96, u"Actuel :"));
    SetBold(label(TAVIREL_CONTROL(Label8), 512, 96, u"Souhaité :"));
    SetBold(label(TAVIREL_CONTROL(Label82), 752, 96, u"Etat :"));
    SetTextColour(label(TAVIREL_CONTROL(Label83), 752, 117, u"Non chargé"), TitleBlue);
    SetTextColour(label(TAVIREL_CONTROL(Label85), 752, 136, u"..."), Grey);

    // The keyword rows.
    struct Row {
        AutoLabel* TForm1::*description;
        const char* descriptionName;
        std::u16string_view descriptionText;
        AutoLabel* TForm1::*keyword;
        const char* keywordName;
        std::u16string_view keywordText;
        AutoLabel* TForm1::*current;
        const char* currentName;
        EditField* TForm1::*twips;
        const char* twipsName;
        std::u16string_view twipsText;
        EditField* TForm1::*cm;
        const char* cmName;
        std::u16string_view cmText;
        AutoLabel* TForm1::*twipsUnit;
        const char* twipsUnitName;
        AutoLabel* TForm1::*cmUnit;
        const char* cmUnitName;
    };
    // The position in this table is the row number on screen, counted from 1. Moving an entry
    // changes only its place and its turn in the tab order, as values reach the controls through
    // the names in KeywordRows; the exceptions for rows 11 and 13 below go by position.
    static const Row rows[] = {
        {TAVIREL_CONTROL(Label64), u"Largeur papier en TWIPS (défault :12240).", TAVIREL_CONTROL(Label2), u"paperw :",
            TAVIREL_CONTROL(Label3), TAVIREL_CONTROL(Edit2), u"Edit2", TAVIREL_CONTROL(Edit16), u"Edit2",
            TAVIREL_CONTROL(Label46), TAVIREL_CONTROL(Label32)},
        {TAVIREL_CONTROL(Label65), u"Hauteur papier en TWIPS (défault :15840).", TAVIREL_CONTROL(Label4), u"paperh :",
            TAVIREL_CONTROL(Label5), TAVIREL_CONTROL(Edit3), u"Edit3", TAVIREL_CONTROL(Edit17), u"Edit3",
            TAVIREL_CONTROL(Label47), TAVIREL_CONTROL(Label33)},
        {TAVIREL_CONTROL(Label66), u"Marge gauche en TWIPS (défault :1800).", TAVIREL_CONTROL(Label6), u"margl :",
            TAVIREL_CONTROL(Label9), TAVIREL_CONTROL(Edit4), u"Edit4", TAVIREL_CONTROL(Edit18), u"Edit4",
            TAVIREL_CONTROL(Label48), TAVIREL_CONTROL(Label34)},
        {TAVIREL_CONTROL(Label67), u"Marge droite en TWIPS (défault :1800).", TAVIREL_CONTROL(Label10), u"margr : ",
            TAVIREL_CONTROL(Label11), TAVIREL_CONTROL(Edit5), u"Edit5", TAVIREL_CONTROL(Edit19), u"Edit5",
            TAVIREL_CONTROL(Label49), TAVIREL_CONTROL(Label35)},
        {TAVIREL_CONTROL(Label68), u"Marge haute en TWIPS (défault :1440).", TAVIREL_CONTROL(Label12), u"margt :",
            TAVIREL_CONTROL(Label13), TAVIREL_CONTROL(Edit6), u"Edit6", TAVIREL_CONTROL(Edit20), u"Edit6",
            TAVIREL_CONTROL(Label50), TAVIREL_CONTROL(Label36)},
        {TAVIREL_CONTROL(Label69), u"Marge basse en TWIPS (défault :1440).", TAVIREL_CONTROL(Label14), u"margb :",
            TAVIREL_CONTROL(Label15), TAVIREL_CONTROL(Edit7), u"Edit7", TAVIREL_CONTROL(Edit21), u"Edit7",
            TAVIREL_CONTROL(Label51), TAVIREL_CONTROL(Label37)},
        {TAVIREL_CONTROL(Label70), u"En-Tête en TWIPS (défault :720).", TAVIREL_CONTROL(Label16), u"headery :",
            TAVIREL_CONTROL(Label17), TAVIREL_CONTROL(Edit8), u"Edit8", TAVIREL_CONTROL(Edit22), u"Edit8",
            TAVIREL_CONTROL(Label52), TAVIREL_CONTROL(Label38)},
        {TAVIREL_CONTROL(Label71), u"Pied de Page en TWIPS (défault :720).", TAVIREL_CONTROL(Label18), u"footery :",
            TAVIREL_CONTROL(Label19), TAVIREL_CONTROL(Edit9), u"Edit9", TAVIREL_CONTROL(Edit23), u"Edit9",
            TAVIREL_CONTROL(Label53), TAVIREL_CONTROL(Label39)},
        {TAVIREL_CONTROL(Label72), u"Largeur de page en TWIPS", TAVIREL_CONTROL(Label20), u"pgwsxn :",
            TAVIREL_CONTROL(Label21), TAVIREL_CONTROL(Edit10), u"Edit10", TAVIREL_CONTROL(Edit24), u"Edit10",
            TAVIREL_CONTROL(Label54), TAVIREL_CONTROL(Label40)},
        {TAVIREL_CONTROL(Label73), u"Hauteur de page en TWIPS", TAVIREL_CONTROL(Label22), u"pghsxn :",
            TAVIREL_CONTROL(Label23), TAVIREL_CONTROL(Edit11), u"Edit11", TAVIREL_CONTROL(Edit25), u"Edit11",
            TAVIREL_CONTROL(Label55), TAVIREL_CONTROL(Label41)},
        {TAVIREL_CONTROL(Label74), u"Marge gauche de la page en TWIPS", TAVIREL_CONTROL(Label24), u"marglsxn :",
            TAVIREL_CONTROL(Label25), TAVIREL_CONTROL(Edit12), u"Edit12", TAVIREL_CONTROL(Edit26), u"Edit12",
            TAVIREL_CONTROL(Label56), TAVIREL_CONTROL(Label42)},
        {TAVIREL_CONTROL(Label75), u"Marge haute de la page en TWIPS", TAVIREL_CONTROL(Label26), u"margtsxn :",
            TAVIREL_CONTROL(Label27), TAVIREL_CONTROL(Edit13), u"Edit13", TAVIREL_CONTROL(Edit27), u"Edit13",
            TAVIREL_CONTROL(Label57), TAVIREL_CONTROL(Label43)},
        {TAVIREL_CONTROL(Label76), u"Marge droite de la page en TWIPS", TAVIREL_CONTROL(Label28), u"margrsxn :",
            TAVIREL_CONTROL(Label29), TAVIREL_CONTROL(Edit14), u"Edit14", TAVIREL_CONTROL(Edit28), u"Edit14",
            TAVIREL_CONTROL(Label58), TAVIREL_CONTROL(Label44)},
        {TAVIREL_CONTROL(Label77), u"Marge basse de la page en TWIPS", TAVIREL_CONTROL(Label30), u"margbsxn :",
            TAVIREL_CONTROL(Label31), TAVIREL_CONTROL(Edit15), u"Edit15", TAVIREL_CONTROL(Edit29), u"Edit15",
            TAVIREL_CONTROL(Label59), TAVIREL_CONTROL(Label45)},
        {TAVIREL_CONTROL(Label78), u"Largeur tab par défaut (720) en TWIPS", TAVIREL_CONTROL(Label62), u"deftab :",
            TAVIREL_CONTROL(Label63), TAVIREL_CONTROL(Edit30), u"Edit30", TAVIREL_CONTROL(Edit31), u"Edit31",
            TAVIREL_CONTROL(Label61), TAVIREL_CONTROL(Label60)},
    };
    int rowNumber = 0;
    for (const Row& row : rows) {
        ++rowNumber;
        // Row 1 stands at 117 and row 15 at 117 + 32 * 14 = 565; the fields of row 15 run from 560
        // to 579, inside the window's height of 588.
        const int top = RowTop(rowNumber);
        SetTextColour(label(row.description, row.descriptionName, 64, top, row.descriptionText), DescriptionBlue);
        // The row-13 keyword label stands 3 pixels above its row.
        label(row.keyword, row.keywordName, 320, rowNumber == 13 ? 498 : top, row.keywordText);
        // From the section left margin down, the keyword labels are longer: the
        // current labels stand 8 pixels further right, clear of them.
        label(row.current, row.currentName, rowNumber >= 11 ? 376 : 368, top, u"...");
        edit(row.twips, row.twipsName, 512, top - 5, 73, row.twipsText);
        label(row.twipsUnit, row.twipsUnitName, 592, top, u"Twips");
        edit(row.cm, row.cmName, 632, top - 5, 73, row.cmText);
        label(row.cmUnit, row.cmUnitName, 712, top, u"cm");
    }

    button(TAVIREL_CONTROL(Button1), QRect(760, 524, 102, 25), QStringLiteral("Appliquer"));
    button(TAVIREL_CONTROL(Button2), QRect(760, 555, 102, 25), QStringLiteral("Fermer"));

    // The keyboard visits the path field, the twips fields of rows 1 to 14,
    // their centimetre fields, row 15's pair, then the three buttons.
    QWidget* previous = Edit1;
    // setTabOrder links two controls at a time, so each call starts from the control given last.
    // twipsFields_ and cmFields_ are not filled yet at this point, which is why the loops below go
    // through the table.
    const auto next = [&previous](QWidget* control) {
        setTabOrder(previous, control);
        previous = control;
    };
    for (int row = 1; row <= 14; ++row)
        next(this->*rows[row - 1].twips);
    for (int row = 1; row <= 14; ++row)
        next(this->*rows[row - 1].cm);
    next(Edit30);
    next(Edit31);
    next(Button1);
    next(Button2);
    next(Button3);
}

#undef TAVIREL_CONTROL

// The count is raised around the handler because a dialog it shows runs its own event loop, in
// which a close can arrive; closeEvent then only notes it. This relies on RunEntryPoint returning
// normally: an exception passing through would leave the count raised and every later close
// refused.
void TForm1::BindClick(QPushButton* button, void (TForm1::*handler)(QObject*))
{
    connect(button, &QPushButton::clicked, this, [this, button, handler] {
        ++commandsRunning_;
        RunEntryPoint(dialogs_, [&] { (this->*handler)(button); });
        --commandsRunning_;
        // Only the end of the outermost command carries out a close that was put off; the count is
        // 0 by then, so closeEvent accepts it.
        if (commandsRunning_ == 0 && closeWhenIdle_) {
            closeWhenIdle_ = false;
            close();
        }
    });
}

void TForm1::ConnectEvents()
{
    // The handler names do not follow the button numbers: Button1 applies, Button2 closes and
    // Button3 opens a document.
    BindClick(Button1, &TForm1::SelButton1Click);
    BindClick(Button2, &TForm1::AdvGlassButton3Click);
    BindClick(Button3, &TForm1::AdvGlassButton2Click);

    using Handler = void (TForm1::*)(EditField*);
    // Slot i serves keyword i + 1, so the order must be that of the keyword indexes. A missing
    // entry would still compile and leave a null handler in the last slot, called at that row's
    // first change.
    static constexpr std::array<Handler, RowCount> twipsHandlers{
        &TForm1::Edit2Change,
        &TForm1::Edit3Change,
        &TForm1::Edit4Change,
        &TForm1::Edit5Change,
        &TForm1::Edit6Change,
        &TForm1::Edit7Change,
        &TForm1::Edit8Change,
        &TForm1::Edit9Change,
        &TForm1::Edit10Change,
        &TForm1::Edit11Change,
        &TForm1::Edit12Change,
        &TForm1::Edit13Change,
        &TForm1::Edit14Change,
        &TForm1::Edit15Change,
        &TForm1::Edit30Change,
    };
    static constexpr std::array<Handler, RowCount> cmHandlers{
        &TForm1::Edit16Change,
        &TForm1::Edit17Change,
        &TForm1::Edit18Change,
        &TForm1::Edit19Change,
        &TForm1::Edit20Change,
        &TForm1::Edit21Change,
        &TForm1::Edit22Change,
        &TForm1::Edit23Change,
        &TForm1::Edit24Change,
        &TForm1::Edit25Change,
        &TForm1::Edit26Change,
        &TForm1::Edit27Change,
        &TForm1::Edit28Change,
        &TForm1::Edit29Change,
        &TForm1::Edit31Change,
    };
    for (std::size_t i = 0; i < RowCount; ++i) {
        twipsFields_[i]->SetOnChange(
            [this, handler = twipsHandlers[i]](EditField* Sender) { (this->*handler)(Sender); });
        cmFields_[i]->SetOnChange([this, handler = cmHandlers[i]](EditField* Sender) { (this->*handler)(Sender); });
    }
}

// DocumentLines and SettingsFile are created here and destroyed in FormClose. The commands that
// use them return at once when one they need is empty, so a click after the window has closed
// touches nothing.
void TForm1::FormCreate(QObject*)
{
    DocumentLines.emplace();
    AppDirectory = ExecutableDirectory();
    SettingsFile.emplace(settingsPath_ ? IniFile(*settingsPath_) : MakeSettingsFile(AppDirectory));
    // Each write runs the row's handlers, which fill its centimetre field;
    // an error stops the read at that row.
    for (const KeywordRow& keyword : KeywordRows)
        TwipsField(keyword.index).SetText(ReadMarginSetting(*SettingsFile, keyword.index));
    Label80->SetText(ToQString(MakerText) + QDate::currentDate().toString(QStringLiteral("yyyy")));
}

void TForm1::FormClose(QObject*)
{
    SettingsFile.reset();
    DocumentLines.reset();
}

// Fermer is itself a counted command: closeEvent sees commandsRunning_ at 1, refuses this close
// and sets closeWhenIdle_; BindClick then closes the window once the handler has returned.
void TForm1::AdvGlassButton3Click(QObject*) { close(); }

// The steps after the dialog are not undone when one fails: a failed load leaves the new path in
// Edit1, while Label83 keeps its earlier text because it is written only after both load and scan.
void TForm1::AdvGlassButton2Click(QObject*)
{
    if (!DocumentLines)
        return;
    const std::optional<std::u16string> chosen = dialogs_.OpenFile(OpenDialog1);
    if (!chosen)
        return;
    OpenDialog1.fileName = *chosen;
    const std::string path = ToUtf8(*chosen);

    Edit1->SetText(*chosen);
    // The reader is given the window's own buffer and FoundTokens; SelButton1Click later uses the
    // two together, so they must describe the same document.
    MarginReader reader(*DocumentLines, FoundTokens, regional_.number);
    reader.MARGES_VIDES();
    DocumentLines->LoadFromFile(path);
    reader.MARGES_INIT(
        [this](int index, const std::u16string& text) { CurrentLabel(index).SetText(std::u16string_view(text)); });
    Label83->SetText(u"Chargé");
    Label84->SetText(u"...");
    ShowFileInformation(path);
}

void TForm1::ShowFileInformation(const std::string& path)
{
    const DateTimeSeparators separators{regional_.dateSeparator, regional_.timeSeparator};
    std::u16string text;
    // Emptied before the query, so that a failure does not leave the previous file's times on
    // show.
    Label85->SetText(text);
    const FileTimes times = QueryFileTimes(path);
    // Each time shows as soon as it is appended: a later failure keeps it.
    const auto append = [&](std::u16string_view caption, const FileTime& time) {
        AppendFileTime(text, caption, time, separators);
        Label85->SetText(text);
    };
    append(u"Créé :", times.creation);
    append(u"Modifié :", times.lastWrite);
    append(u"Accès :", times.lastAccess);
    Label85->SetText(text + u"\r\nTaille :\r\n" + FileSizeText(path, regional_.number));
}

// Reads the twips fields alone, in the order of KeywordRows: what is typed in centimetres reaches
// the document and the settings only through the twips it is converted to. The texts are not
// checked here.
std::vector<std::u16string> TForm1::DesiredTwipsTexts() const
{
    std::vector<std::u16string> texts;
    for (const KeywordRow& keyword : KeywordRows)
        texts.push_back(TwipsField(keyword.index).Text());
    return texts;
}

// Writes a copy of the open document with the desired margins, then stores the settings. What can
// be refused comes first: the texts are checked, a file is chosen, a replacement is confirmed.
// Giving up before SaveToFile leaves the target file and the settings untouched.
void TForm1::SelButton1Click(QObject*)
{
    if (!DocumentLines || !SettingsFile || DocumentLines->Text().empty())
        return;
    const std::vector<std::u16string> desired = DesiredTwipsTexts();
    // Checked before anything is asked, so that no text other than a whole
    // number ever reaches a document; the settings keep the texts as typed.
    const std::vector<std::u16string> values = DocumentValues(FoundTokens, desired);

    const std::optional<std::u16string> chosen = dialogs_.SaveFile(SaveDialog1);
    if (!chosen)
        return;
    SaveDialog1.fileName = *chosen;
    const std::string path = ToUtf8(*chosen);
    // The file dialog's own question is turned off, so this one protects an existing file. Any
    // answer but Yes, closing the box included, gives up the apply.
    if (FileExists(path) &&
        dialogs_.Confirm(u"Confirmer", u"Voulez-vous remplacer " + FileNameOf(*chosen) + u"?") != ConfirmAnswer::Yes)
        return;

    // The edits go to the copy written out, never to the buffer: every apply
    // starts from the document as it was opened, where the recorded tokens
    // still stand.
    const std::vector<TextEdit> edits = MarginEdits(DocumentLines->Text(), FoundTokens, values);
    // Repaints what the dialogs covered; a queued click or key waits until
    // the apply is over.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // A close taken in by processEvents was only noted, because this command is still counted, so
    // DocumentLines and SettingsFile are still there.
    DocumentLines->SaveToFile(path, edits);
    // The labels and the settings follow the save: a failed save leaves them as they were, while a
    // failure to store the settings leaves the document written.
    Label83->SetText(u"Enregistré");
    Label84->SetText(u"Engr.:" + *chosen);
    WriteMarginSettings(*SettingsFile, desired);
}

// Closes the window even while a command waits in a modal dialog. Closing the dialog counts as a
// cancel: a file dialog returns nothing and the replace question gives No, so the command ends
// without writing. Meanwhile close() is noted by closeEvent and carried out by BindClick; with no
// command running it takes effect at once.
void TForm1::RequestClose()
{
    // Closing a dialog ends its own event loop once control returns to it;
    // the command that showed it then ends and the window closes.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
            dialog->close();
    }
    close();
}

// Shows in centimetres what a twips field holds: 1440 twips are one inch, 2.54 cm. An empty field
// is passed over, so the user can clear it before typing and the centimetre field keeps its last
// value. The write below runs the row's other handler, so Sender's text may have changed on
// return.
void TForm1::TwipsFieldChange(EditField& Sender, int index)
{
    const std::u16string text = Sender.Text();
    if (text.empty())
        return;
    CmField(index).SetText(TwipsToCmText(TextToInteger(text), regional_.number));
}

void TForm1::CmFieldChange(EditField& Sender, int index)
{
    const std::u16string text = Sender.Text();
    if (text.empty())
        return;
    // Read before the write below, whose chain of handlers can come back and rewrite this very
    // field, moving its caret.
    const int caret = Sender.SelStart();
    TwipsField(index).SetText(TwipsText(CmTextToTwips(text, regional_.number)));
    // After the whole nested chain: the caret stays where the user had it.
    Sender.PlaceCaret(static_cast<std::size_t>(caret));
}

// A twips handler supplies its row: Edit2 to Edit15 serve rows 1 to 14, the edit number less 1,
// and Edit30 serves row 15. A wrong number would convert into another row's centimetre field.
void TForm1::Edit2Change(EditField* Sender) { TwipsFieldChange(*Sender, 1); }
void TForm1::Edit3Change(EditField* Sender) { TwipsFieldChange(*Sender, 2); }
void TForm1::Edit4Change(EditField* Sender)
{
    // Must come first: only after the chain has run is Sender's text the final one, whose length
    // gives the caret.
    TwipsFieldChange(*Sender, 3);
    // Only the margl field puts its caret behind the value it settled on.
    Sender->PlaceCaret(Sender->Text().size());
}
void TForm1::Edit5Change(EditField* Sender) { TwipsFieldChange(*Sender, 4); }
void TForm1::Edit6Change(EditField* Sender) { TwipsFieldChange(*Sender, 5); }
void TForm1::Edit7Change(EditField* Sender) { TwipsFieldChange(*Sender, 6); }
void TForm1::Edit8Change(EditField* Sender) { TwipsFieldChange(*Sender, 7); }
void TForm1::Edit9Change(EditField* Sender) { TwipsFieldChange(*Sender, 8); }
void TForm1::Edit10Change(EditField* Sender) { TwipsFieldChange(*Sender, 9); }
void TForm1::Edit11Change(EditField* Sender) { TwipsFieldChange(*Sender, 10); }
void TForm1::Edit12Change(EditField* Sender) { TwipsFieldChange(*Sender, 11); }
void TForm1::Edit13Change(EditField* Sender) { TwipsFieldChange(*Sender, 12); }
void TForm1::Edit14Change(EditField* Sender) { TwipsFieldChange(*Sender, 13); }
void TForm1::Edit15Change(EditField* Sender) { TwipsFieldChange(*Sender, 14); }
void TForm1::Edit30Change(EditField* Sender) { TwipsFieldChange(*Sender, 15); }

// For the centimetre handlers the row is the edit number less 15: Edit23 serves row 8, as Edit9
// does. Edit31 is the exception and shares row 15 with Edit30.
void TForm1::Edit16Change(EditField* Sender) { CmFieldChange(*Sender, 1); }
void TForm1::Edit17Change(EditField* Sender) { CmFieldChange(*Sender, 2); }
void TForm1::Edit18Change(EditField* Sender) { CmFieldChange(*Sender, 3); }
void TForm1::Edit19Change(EditField* Sender) { CmFieldChange(*Sender, 4); }
void TForm1::Edit20Change(EditField* Sender) { CmFieldChange(*Sender, 5); }
void TForm1::Edit21Change(EditField* Sender) { CmFieldChange(*Sender, 6); }
void TForm1::Edit22Change(EditField* Sender) { CmFieldChange(*Sender, 7); }
void TForm1::Edit23Change(EditField* Sender) { CmFieldChange(*Sender, 8); }
void TForm1::Edit24Change(EditField* Sender) { CmFieldChange(*Sender, 9); }
void TForm1::Edit25Change(EditField* Sender) { CmFieldChange(*Sender, 10); }
void TForm1::Edit26Change(EditField* Sender) { CmFieldChange(*Sender, 11); }
void TForm1::Edit27Change(EditField* Sender) { CmFieldChange(*Sender, 12); }
void TForm1::Edit28Change(EditField* Sender) { CmFieldChange(*Sender, 13); }
void TForm1::Edit29Change(EditField* Sender) { CmFieldChange(*Sender, 14); }
void TForm1::Edit31Change(EditField* Sender) { CmFieldChange(*Sender, 15); }

void TForm1::closeEvent(QCloseEvent* event)
{
    // Every way of closing (Fermer, the title bar, Alt+F4, the end of the
    // session) arrives here; the objects are freed once.
    if (commandsRunning_ > 0) {
        // The running handler may still use DocumentLines and SettingsFile, which FormClose
        // destroys, so the close is only remembered; several requests end in one close.
        closeWhenIdle_ = true;
        event->ignore();
        return;
    }
    if (!closed_) {
        // Set before FormClose runs, so that a further close event does not run it again.
        closed_ = true;
        RunEntryPoint(dialogs_, [this] { FormClose(this); });
    }
    event->accept();
}

// New separators count from the next conversion or file query on; texts already on show are not
// rewritten here.
void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        regional_ = regionalSource_();
    QWidget::changeEvent(event);
}

void TForm1::showEvent(QShowEvent* event)
{
    // Centred on the screen when first shown; the design position is not used.
    if (!centred_) {
        centred_ = true;
        // On a 1920 by 1080 screen, (959, 539) minus (438, 293) puts the window at (521, 246).
        // geometry() covers the whole screen, panels included, and carries the offset of a second
        // screen.
        if (const QScreen* shownOn = screen())
            move(shownOn->geometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

}  // namespace tavirel
