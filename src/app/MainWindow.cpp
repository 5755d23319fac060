#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "app/AutoLabel.h"
#include "app/EditField.h"
#include "app/EntryPoint.h"
#include "app/MarginRow.h"
#include "app/QtText.h"
#include "app/WindowKeys.h"
#include "app/fileinfo/FileInfo.h"
#include "app/preview/PagePreview.h"
#include "convert/Utf.h"
#include "keywords/MarginKeywords.h"
#include "settings/SettingsFile.h"
#include "ui_MainWindow.h"

namespace tavirel {

namespace {

// What the window adds to each keyword of MarginKeywords, in the same order.
struct RowLook {
    std::string_view key;
    std::u16string_view description;
    int currentLeft = 368;
    int keywordRaise = 0;
    bool twipsCaretToEndAfterWrite = false;
};

// From the section left margin down, the keyword labels are longer: the
// current values stand 8 pixels further right, clear of them.
constexpr int ClearOfLongKeywords = 376;

constexpr RowLook RowLooks[] = {
    {"paperw", u"Largeur papier en TWIPS (défault :12240)."},
    {"paperh", u"Hauteur papier en TWIPS (défault :15840)."},
    {.key = "margl", .description = u"Marge gauche en TWIPS (défault :1800).", .twipsCaretToEndAfterWrite = true},
    {"margr", u"Marge droite en TWIPS (défault :1800)."},
    {"margt", u"Marge haute en TWIPS (défault :1440)."},
    {"margb", u"Marge basse en TWIPS (défault :1440)."},
    {"headery", u"En-Tête en TWIPS (défault :720)."},
    {"footery", u"Pied de Page en TWIPS (défault :720)."},
    {"pgwsxn", u"Largeur de page en TWIPS"},
    {"pghsxn", u"Hauteur de page en TWIPS"},
    {"marglsxn", u"Marge gauche de la page en TWIPS", ClearOfLongKeywords},
    {"margtsxn", u"Marge haute de la page en TWIPS", ClearOfLongKeywords},
    {"margrsxn", u"Marge droite de la page en TWIPS", ClearOfLongKeywords, 3},
    {"margbsxn", u"Marge basse de la page en TWIPS", ClearOfLongKeywords},
    {"deftab", u"Largeur tab par défaut (720) en TWIPS", ClearOfLongKeywords},
};

constexpr bool RowsFollowTheKeywords()
{
    if (std::size(RowLooks) != MarginCount)
        return false;
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (RowLooks[i].key != MarginKeywords[i].key)
            return false;
    return true;
}
static_assert(RowsFollowTheKeywords());

// The label tops of the first row, and from one row to the next.
constexpr int FirstRowTop = 117;
constexpr int RowPitch = 32;

constexpr int TitlePixelSize = 19;  // 14 points

// The saved path runs from its place to the right edge of the buttons.
constexpr int SavedPathWidth = 862 - 16;

// The file name of a path: what follows its last separator.
std::u16string FileNameOf(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// The digits of a current value as shown: "12240 TWIPS :21,59 cm" gives 12240.
std::u16string DigitsOf(const std::u16string& shown) { return shown.substr(0, shown.find(u' ')); }

// The document a drop brings: the first file dropped, when it is an RTF file.
std::optional<QString> DroppedDocument(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return std::nullopt;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo file(url.toLocalFile());
        if (file.suffix().compare(QStringLiteral("rtf"), Qt::CaseInsensitive) != 0 || file.isDir())
            return std::nullopt;
        return file.absoluteFilePath();
    }
    return std::nullopt;
}

}  // namespace

MainWindow::MainWindow(MainWindowOptions options, QWidget* parent)
    : QWidget(parent,
          Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
              Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::MainWindow>()), m_dialogs(options.dialogs),
      m_regionalSource(std::move(options.regionalSettings)), m_regional(m_regionalSource()),
      m_settingsPath(std::move(options.settingsPath))
{
    setFont(WindowFont());
    m_ui->setupUi(this);
    // A form gives font sizes in points, which follow the screen's DPI.
    QFont title = m_ui->titleLabel->font();
    title.setBold(true);
    title.setPixelSize(TitlePixelSize);
    m_ui->titleLabel->setFont(title);
    // The form sets label texts through QLabel, which leaves their sizes.
    for (AutoLabel* label : findChildren<AutoLabel*>())
        label->FitToText();
    m_ui->savedPathLabel->SetMaximumLineWidth(SavedPathWidth);

    BuildRows();
    SetTabOrder();
    setAcceptDrops(true);

    connect(m_ui->browseButton, &QPushButton::clicked, this, [this] { RunCommand([this] { Browse(); }); });
    connect(m_ui->applyButton, &QPushButton::clicked, this, [this] { RunCommand([this] { Apply(); }); });
    connect(m_ui->closeButton, &QPushButton::clicked, this, [this] {
        // A text still unusable is told once; the window closes all the same.
        RunCommand([this] { SettleUnsettledEdit(); });
        close();
    });
    InstallShortcuts(
        *this, *m_ui->browseButton, *m_ui->applyButton, *m_ui->closeButton, [this] { ShowShortHelp(*this); });
    ShowApplyAvailable(*m_ui->applyButton, false);

    m_ui->pathEdit->setFocus();
    RunEntryPoint(m_dialogs, [this] { Start(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildRows()
{
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const RowLook& look = RowLooks[i];
        const int top = FirstRowTop + RowPitch * static_cast<int>(i);
        const MarginRowDesign design{
            .index = i,
            .description = look.description,
            .top = top,
            .keywordTop = top - look.keywordRaise,
            .currentLeft = look.currentLeft,
            .twipsCaretToEndAfterWrite = look.twipsCaretToEndAfterWrite,
        };
        m_rows.push_back(
            std::make_unique<MarginRow>(*this, design, m_regional.number, m_dialogs, [this] { ShowDesiredPage(); }));
    }
}

void MainWindow::SetTabOrder()
{
    // The path, the twips fields, then the centimetre fields, with the last
    // row's pair after all of them; then the buttons, "..." last.
    QWidget* previous = m_ui->pathEdit;
    const auto next = [&previous](QWidget* control) {
        setTabOrder(previous, control);
        previous = control;
    };
    const std::size_t last = m_rows.size() - 1;
    for (std::size_t i = 0; i < last; ++i)
        next(&m_rows[i]->TwipsField());
    for (std::size_t i = 0; i < last; ++i)
        next(&m_rows[i]->CmField());
    next(&m_rows[last]->TwipsField());
    next(&m_rows[last]->CmField());
    next(m_ui->applyButton);
    next(m_ui->closeButton);
    next(m_ui->browseButton);
}

void MainWindow::RunCommand(const std::function<void()>& command)
{
    ++m_commandsRunning;
    RunEntryPoint(m_dialogs, command);
    --m_commandsRunning;
    ShowApplyAvailable(*m_ui->applyButton, m_session && m_session->hasText());
    if (m_commandsRunning == 0 && m_closeWhenIdle) {
        m_closeWhenIdle = false;
        close();
    }
}

void MainWindow::ShowDesiredPage() { m_ui->pagePreview->setDesiredValues(DesiredTwipsTexts()); }

void MainWindow::Start()
{
    m_ui->pagePreview->setNumberFormat(m_regional.number);
    m_session.emplace(m_regional.number);
    m_settings.emplace(m_settingsPath ? IniFile(*m_settingsPath) : MakeSettingsFile(ExecutableDirectory()));
    // Each write runs the row's chain, which fills its centimetre field; an
    // error stops the reading at that row.
    const DesiredTexts desired = ReadDesiredTexts(*m_settings);
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i]->WriteDesiredTwips(desired[i]);
    m_ui->makerLabel->SetText(ToQString(MakerText) + QDate::currentDate().toString(QStringLiteral("yyyy")));
}

void MainWindow::Finish()
{
    m_settings.reset();
    m_session.reset();
}

void MainWindow::SettleUnsettledEdit()
{
    for (const auto& row : m_rows)
        row->SettleUnsettledEdit();
}

void MainWindow::Browse()
{
    SettleUnsettledEdit();
    if (!m_session)
        return;
    const std::optional<std::u16string> chosen = m_dialogs.OpenFile(m_openDialog);
    if (chosen)
        Open(*chosen);
}

void MainWindow::OpenDocument(const QString& path)
{
    RunCommand([this, &path] {
        SettleUnsettledEdit();
        if (m_session)
            Open(ToU16(path));
    });
}

void MainWindow::Open(const std::u16string& path)
{
    m_openDialog.fileName = path;
    m_ui->pathEdit->SetText(path);
    const std::string file = ToUtf8(path);
    // The preview's faint page is what this open read: the values before the
    // one that stopped it, none when the file could not be loaded.
    PageTexts read;
    bool anyRead = false;
    const auto showCurrentPage = [&] {
        if (anyRead)
            m_ui->pagePreview->setCurrentValues(read);
        else
            m_ui->pagePreview->clearCurrentValues();
    };
    try {
        m_session->open(file, [&](std::size_t index, const std::u16string& shown) {
            m_rows.at(index)->ShowCurrentValue(shown);
            read.at(index) = DigitsOf(shown);
            anyRead = true;
        });
    } catch (...) {
        showCurrentPage();
        throw;
    }
    showCurrentPage();
    // A new document: the save dialog proposes a name for its copy.
    m_saveDialog.fileName.clear();
    m_ui->stateLabel->SetText(u"Chargé");
    ShowSavedPath(QStringLiteral("..."), {});
    ShowFileInformation(file);
}

void MainWindow::ShowFileInformation(const std::string& path)
{
    const DateTimeSeparators separators{m_regional.dateSeparator, m_regional.timeSeparator};
    AutoLabel& label = *m_ui->fileInfoLabel;
    std::u16string text;
    label.SetText(text);
    const FileTimes times = QueryFileTimes(path);
    // Each time shows as soon as it is appended: a later failure keeps it.
    const auto append = [&](std::u16string_view caption, const FileTime& time) {
        AppendFileTime(text, caption, time, separators);
        label.SetText(text);
    };
    append(u"Créé :", times.creation);
    append(u"Modifié :", times.lastWrite);
    append(u"Accès :", times.lastAccess);
    label.SetText(text + u"\r\nTaille :\r\n" + FileSizeText(path, m_regional.number));
}

void MainWindow::ShowSavedPath(const QString& text, const QString& path)
{
    m_ui->savedPathLabel->SetText(text);
    // A long path shows elided: the whole of it is a tooltip away.
    m_ui->savedPathLabel->setToolTip(path);
}

DesiredTexts MainWindow::DesiredTwipsTexts() const
{
    DesiredTexts texts;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        texts[i] = m_rows[i]->DesiredTwipsText();
    return texts;
}

void MainWindow::Apply()
{
    SettleUnsettledEdit();
    if (!m_session || !m_settings || !m_session->hasText())
        return;
    const DesiredTexts desired = DesiredTwipsTexts();
    // Checked before anything is asked, so that no text other than a whole
    // number ever reaches a document; the settings keep the texts as they are.
    const DesiredValues values = CheckDesiredTexts(desired);

    if (m_saveDialog.fileName.empty())
        m_saveDialog.fileName = ProposedCopyName(m_openDialog.fileName, values.twips[0], values.twips[1]);
    const std::optional<std::u16string> chosen = m_dialogs.SaveFile(m_saveDialog);
    if (!chosen)
        return;
    m_saveDialog.fileName = *chosen;
    // Repaints what the dialogs covered; a queued click or key waits until
    // the apply is over.
    const auto repaint = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    repaint();
    const bool saved = m_session->saveCopy(ToUtf8(*chosen), values, [&](const std::string&) {
        const bool replace = m_dialogs.Confirm(u"Confirmer", u"Voulez-vous remplacer " + FileNameOf(*chosen) + u"?") ==
            ConfirmAnswer::Yes;
        repaint();
        return replace;
    });
    if (!saved)
        return;
    // The copy replaced the opened document: show what it holds now.
    if (IsSameFile(ToQString(*chosen), ToQString(m_openDialog.fileName)))
        Open(m_openDialog.fileName);
    m_ui->stateLabel->SetText(u"Enregistré");
    ShowSavedPath(QStringLiteral("Engr.:") + ToQString(*chosen), ToQString(*chosen));
    RememberDesiredTexts(*m_settings, desired);
}

void MainWindow::RequestClose()
{
    // Closing a dialog ends its own event loop once control returns to it;
    // the command that showed it then ends and the window closes.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible() && dialog->isModal())
            dialog->close();
    }
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Every way of closing ("Fermer", the title bar, Alt+F4, the end of the
    // session) arrives here; the session and the settings are freed once.
    if (m_commandsRunning > 0) {
        m_closeWhenIdle = true;
        event->ignore();
        return;
    }
    if (!m_closed) {
        m_closed = true;
        RunEntryPoint(m_dialogs, [this] { Finish(); });
    }
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) {
        RunEntryPoint(m_dialogs, [this] {
            m_regional = m_regionalSource();
            m_ui->pagePreview->setNumberFormat(m_regional.number);
            if (m_session)
                m_session->setNumberFormat(m_regional.number);
        });
    }
    QWidget::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Centred on the screen when first shown; the design position is not used.
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* shownOn = screen())
            move(shownOn->geometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_commandsRunning == 0 && DroppedDocument(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = DroppedDocument(event->mimeData());
    if (!path || m_commandsRunning > 0) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Once the drop is over: the file manager waits for its end, and a
    // message must not keep it waiting.
    QMetaObject::invokeMethod(
        this, [this, document = *path] { OpenDocument(document); }, Qt::QueuedConnection);
}

}  // namespace tavirel
