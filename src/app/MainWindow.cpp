#include "app/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

#include "app/AutoLabel.h"
#include "app/EditField.h"
#include "app/EntryPoint.h"
#include "app/MarginRow.h"
#include "app/OrientationChoices.h"
#include "app/QtText.h"
#include "app/WindowKeys.h"
#include "app/fileinfo/FileInfo.h"
#include "app/preview/PagePreview.h"
#include "app/rules/FieldRules.h"
#include "convert/Error.h"
#include "convert/Lengths.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/Paths.h"
#include "keywords/MarginKeywords.h"
#include "session/SettingsLocation.h"
#include "ui_MainWindow.h"

namespace tavirel {

namespace {

constexpr int kTitlePixelSize = 19;  // 14 points

// The saved path runs from its place to the right edge of the buttons.
constexpr int kSavedPathWidth = 862 - 16;

// The file name of a path: what follows its last separator.
std::u16string FileNameOf(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// "WIDTHxHEIGHT" as the settings keep a window's size; invalid otherwise.
QSize SizeFromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    bool wide = false, high = false;
    const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(&wide), parts[1].toInt(&high)) : QSize();
    return wide && high && size.width() > 0 && size.height() > 0 ? size : QSize();
}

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
      ui_(std::make_unique<Ui::MainWindow>()), dialogs_(options.dialogs),
      regionalSource_(std::move(options.regionalSettings)), regional_(regionalSource_()),
      settingsPath_(std::move(options.settingsPath))
{
    setFont(WindowFont());
    // The form's fixed frame is the content of a scroll area: at its own
    // size every control stands where the form puts it; a smaller window
    // scrolls, a larger one gives the page preview the free space.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Window);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("pageContent"));
    ui_->setupUi(content_);
    // A row for every keyword: the frame grows with them.
    content_->resize(DesignSize());
    content_->setMinimumSize(DesignSize());
    content_->installEventFilter(this);
    scroll->setWidget(content_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setWindowTitle(QStringLiteral("Tavirel"));
    resize(DesignSize());
    // A form gives font sizes in points, which follow the screen's DPI.
    QFont title = ui_->titleLabel->font();
    title.setBold(true);
    title.setPixelSize(kTitlePixelSize);
    ui_->titleLabel->setFont(title);
    // The form sets label texts through QLabel, which leaves their sizes.
    for (AutoLabel* label : findChildren<AutoLabel*>())
        label->FitToText();
    ui_->savedPathLabel->SetMaximumLineWidth(kSavedPathWidth);

    BuildRows();
    BuildPageControls();
    SetTabOrder();
    setAcceptDrops(true);

    connect(ui_->browseButton, &QPushButton::clicked, this, [this] { RunCommand([this] { Browse(); }); });
    connect(ui_->pathEdit, &QLineEdit::returnPressed, this, [this] { RunCommand([this] { OpenTypedPath(); }); });
    connect(ui_->applyButton, &QPushButton::clicked, this, [this] { RunCommand([this] { Apply(); }); });
    connect(ui_->closeButton, &QPushButton::clicked, this, [this] {
        // A text still unusable is told once; the window closes all the same.
        RunCommand([this] { SettleUnsettledEdit(); });
        close();
    });
    InstallShortcuts(*this, *ui_->browseButton, *ui_->applyButton, *ui_->closeButton, [this] { ShowShortHelp(*this); });
    InstallUndoShortcuts(
        *this, [this] { RunCommand([this] { Undo(); }); }, [this] { RunCommand([this] { Redo(); }); });
    ShowApplyAvailable(*ui_->applyButton, false);

    ui_->pathEdit->setFocus();
    RunEntryPoint(dialogs_, [this] { Start(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::RunCommand(const std::function<void()>& command)
{
    ++commandsRunning_;
    RunEntryPoint(dialogs_, command);
    --commandsRunning_;
    ShowApplyAvailable(*ui_->applyButton, session_ && session_->HasText());
    if (commandsRunning_ == 0 && closeWhenIdle_) {
        closeWhenIdle_ = false;
        close();
    }
}

void MainWindow::Start()
{
    ui_->pagePreview->SetNumberFormat(regional_.number);
    session_.emplace(regional_.number);
    settings_.emplace(settingsPath_ ? SettingsStore(*settingsPath_) : SettingsStore::ForProgram(ExecutableDirectory()));
    ui_->makerLabel->SetText(ToQString(MakerText) + QDate::currentDate().toString(QStringLiteral("yyyy")));
    // Read once. A file that cannot be read gives the defaults and is told;
    // saving then refuses to replace it.
    const DesiredSettings desired = settings_->ReadDesired();
    std::u16string problems;
    if (!desired.problem.empty())
        problems = DisplayMessage(desired.problem) + u" " + Tr(u"Les valeurs par défaut sont affichées.");
    // Each write runs the row's chain, which fills its centimetre field; a
    // value that stops it is told with its key, and the other rows are filled.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        try {
            // A value that is no number is shown as written, and told.
            const DesiredSetting& value = desired.values[i];
            if (value.unusable.empty())
                rows_[i]->WriteDesiredValue(value.twips);
            else
                rows_[i]->WriteDesiredTwips(value.unusable);
        } catch (const Error& error) {
            problems += (problems.empty() ? u"" : u"\n") +
                DisplayMessage(SettingsValueMessage(settings_->path(), i, error.message()));
        }
    }
    const WindowSettings window = settings_->ReadWindow();
    openDialog_.folder = window.folder;
    rememberedSize_ = SizeFromText(ToQString(window.size));
    if (rememberedSize_.isValid())
        resize(rememberedSize_);
    completeBox_->setChecked(window.mode.apply == ApplyMode::Complete);
    for (std::size_t i = 0; i < std::size(OrientationChoices); ++i)
        if (window.mode.orientation == OrientationChoices[i].orientation)
            orientationBox_->setCurrentIndex(static_cast<int>(i));
    keepBlockBox_->setChecked(window.mode.keepTextBlock);
    mirrorBox_->setCheckState(!window.mode.mirror ? Qt::PartiallyChecked
            : *window.mode.mirror                 ? Qt::Checked
                                                  : Qt::Unchecked);
    ShowPageMode();
    history_.Start(CurrentState());
    if (!problems.empty())
        throw Error(problems);
}

void MainWindow::Finish()
{
    RememberWindow();
    settings_.reset();
    session_.reset();
}

void MainWindow::RememberWindow()
{
    if (!settings_)
        return;
    const QString folder = documentPath_.empty() ? QString() : QFileInfo(ToQString(documentPath_)).absolutePath();
    const bool newFolder = !folder.isEmpty() && ToU16(folder) != openDialog_.folder;
    const bool newSize = size() != (rememberedSize_.isValid() ? rememberedSize_ : DesignSize());
    if (!newFolder && !newSize)
        return;
    try {
        settings_->RememberWindow(newFolder ? std::optional(ToU16(folder)) : std::nullopt,
            newSize ? std::optional(ToU16(QStringLiteral("%1x%2").arg(width()).arg(height()))) : std::nullopt);
    } catch (const Error&) {
        // Nothing to tell at closing: the window merely opens as by default.
    }
}

void MainWindow::SettleUnsettledEdit()
{
    for (const auto& row : rows_)
        row->SettleUnsettledEdit();
}

void MainWindow::Browse()
{
    SettleUnsettledEdit();
    if (!session_)
        return;
    const std::optional<std::u16string> chosen = dialogs_.OpenFile(openDialog_);
    if (chosen)
        Open(ToUtf8(*chosen));
}

void MainWindow::OpenDocument(const QString& path) { OpenDocument(ToUtf8(ToU16(path))); }

void MainWindow::OpenDocument(const std::string& file)
{
    RunCommand([this, &file] {
        SettleUnsettledEdit();
        if (session_)
            Open(file);
    });
}

void MainWindow::Open(const std::string& file)
{
    // The document is read whole before anything shown changes: a file that
    // cannot be opened or is refused leaves the window on the document it
    // holds, and its message says why.
    openDialog_.fileName = FromUtf8(file);
    std::vector<CurrentValue> values(MarginCount);
    session_->Open(file, [&](std::size_t index, const CurrentValue& value) { values.at(index) = value; });
    openedFile_ = file;
    documentPath_ = openDialog_.fileName;
    // What the user chose before belongs to no document: in complete mode the
    // header, footer and tab rows keep this one's values until typed in.
    for (const auto& row : rows_)
        row->ForgetChosen();
    ShowDesiredPage();
    ui_->pathEdit->SetText(documentPath_);
    ui_->pathEdit->MarkInvalid({});
    openedValues_ = std::move(values);
    // The first section shows first; a document of several offers the others.
    const std::size_t sections = session_->pages().sections.size();
    {
        const QSignalBlocker quiet(sectionBox_);
        sectionBox_->setRange(1, static_cast<int>(std::max<std::size_t>(sections, 1)));
        sectionBox_->setValue(1);
        sectionBox_->setSuffix(QStringLiteral(" / ") + QString::number(sections));
    }
    sectionBox_->setVisible(sections > 1);
    ShowSection(1);
    // A new document: the save dialog proposes a name for its copy.
    saveDialog_.fileName.clear();
    ui_->stateLabel->SetText(Tr(u"Chargé"));
    setWindowTitle(ToQString(FileNameOf(documentPath_)) + QStringLiteral(" — Tavirel"));
    ShowSavedPath(QStringLiteral("..."), {});
    ShowFileInformation(file);
}

void MainWindow::OpenTypedPath()
{
    const std::u16string typed = ui_->pathEdit->Text();
    if (typed.empty() || !session_)
        return;
    SettleUnsettledEdit();
    try {
        // Enter on the document's own path opens it again, by its own bytes.
        Open(typed == documentPath_ ? openedFile_ : ToUtf8(typed));
    } catch (const Error& error) {
        // The typed path stays to be corrected, marked: it is not the document shown.
        ui_->pathEdit->MarkInvalid(ToQString(DisplayMessage(error.message())));
        throw;
    }
}

void MainWindow::ShowFileInformation(const std::string& path)
{
    const DateTimeSeparators separators{regional_.dateSeparator, regional_.timeSeparator};
    AutoLabel& label = *ui_->fileInfoLabel;
    std::u16string text;
    label.SetText(text);
    const FileTimes times = QueryFileTimes(path);
    // Each time shows as soon as it is appended: a later failure keeps it.
    const auto append = [&](std::u16string_view caption, const FileTime& time) {
        AppendFileTime(text, caption, time, separators);
        label.SetText(text);
    };
    append(Tr(u"Créé :"), times.creation);
    append(Tr(u"Modifié :"), times.lastWrite);
    append(Tr(u"Accès :"), times.lastAccess);
    label.SetText(text + u"\r\n" + Tr(u"Taille :") + u"\r\n" + FileSizeText(path, regional_.number));
}

void MainWindow::ShowSavedPath(const QString& text, const QString& path)
{
    ui_->savedPathLabel->SetText(text);
    // A long path shows elided: the whole of it is a tooltip away.
    ui_->savedPathLabel->setToolTip(path);
}

DesiredTexts MainWindow::DesiredTwipsTexts() const
{
    DesiredTexts texts;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        texts[i] = rows_[i]->DesiredTwipsText();
    return texts;
}

void MainWindow::StopAtInvalidField()
{
    for (const auto& row : rows_) {
        if (std::optional<FieldProblem> problem = row->Problem()) {
            // Told once here: leaving the field does not tell it again.
            problem->field->TakeUnsettledEdit();
            problem->field->setFocus(Qt::OtherFocusReason);
            throw Error(problem->message);
        }
    }
}

void MainWindow::Apply()
{
    // A field that holds no value writes nothing, neither copy nor settings:
    // its message shows and the focus goes to it.
    StopAtInvalidField();
    SettleUnsettledEdit();
    if (!session_ || !settings_ || !session_->HasText())
        return;
    // Read before anything is asked, so that no text other than a whole
    // number ever reaches a document; the settings keep the texts as they are.
    const DesiredTexts typed = DesiredTwipsTexts();
    const DesiredValues desired = CheckDesiredTexts(typed);
    const DesiredValues values =
        ChosenPageMode().apply == ApplyMode::Complete ? CompleteModeValues(desired, Chosen()) : desired;
    // A page that cannot exist is refused before anything is asked or written.
    if (const std::vector<PageFault> faults = session_->PageFaultsOfCopy(values, ChosenPageMode()); !faults.empty())
        throw Error(ImpossiblePageMessage(faults, regional_.number));

    if (saveDialog_.fileName.empty()) {
        // The paper's name when the copy gets another paper than the document's.
        const std::size_t width = KeywordOf(PageSide::Width, WordScope::Document);
        const std::size_t height = KeywordOf(PageSide::Height, WordScope::Document);
        const PageTwips& own = session_->pages().firstSection;
        const bool samePaper =
            (!values[width] || values[width] == own[width]) && (!values[height] || values[height] == own[height]);
        saveDialog_.fileName = samePaper ? ProposedCopyName(documentPath_, std::nullopt, std::nullopt)
                                         : ProposedCopyName(documentPath_, values[width], values[height]);
    }
    const std::optional<std::u16string> chosen = dialogs_.SaveFile(saveDialog_);
    if (!chosen)
        return;
    saveDialog_.fileName = *chosen;
    // Repaints what the dialogs covered; a queued click or key waits until
    // the apply is over.
    const auto repaint = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    repaint();
    const std::string target = ToUtf8(*chosen);
    // The question comes first; the session then replaces without asking.
    if (FileExists(target)) {
        const bool replace =
            dialogs_.Confirm(Tr(u"Confirmer"), FormatMessage(Tr(u"Voulez-vous remplacer %s?"), FileNameOf(*chosen))) ==
            ConfirmAnswer::Yes;
        repaint();
        if (!replace)
            return;
    }
    const PageMode mode = ChosenPageMode();
    session_->SaveCopy(target, values, Overwrite::Replace, mode);
    // The copy replaced the opened document: show what it holds now.
    if (IsSameFile(ToQString(*chosen), ToQString(documentPath_)))
        Open(openedFile_);
    ui_->stateLabel->SetText(Tr(u"Enregistré"));
    ShowSavedPath(ToQString(Tr(u"Engr.:")) + ToQString(*chosen), ToQString(*chosen));
    // The mode is remembered with the values, in the same replace of the file.
    settings_->RememberApplied(typed, mode);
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
    if (commandsRunning_ > 0) {
        closeWhenIdle_ = true;
        event->ignore();
        return;
    }
    if (!closed_) {
        closed_ = true;
        RunEntryPoint(dialogs_, [this] { Finish(); });
    }
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) {
        RunEntryPoint(dialogs_, [this] {
            regional_ = regionalSource_();
            ui_->pagePreview->SetNumberFormat(regional_.number);
            if (session_)
                session_->SetNumberFormat(regional_.number);
        });
    }
    QWidget::changeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Centred on the screen when first shown; the design position is not used.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* shownOn = screen())
            move(shownOn->geometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (commandsRunning_ == 0 && DroppedDocument(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const std::optional<QString> path = DroppedDocument(event->mimeData());
    if (!path || commandsRunning_ > 0) {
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
