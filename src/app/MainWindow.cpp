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

// From the section left margin down, the keyword labels are longer: the
// current values of rows with a long label stand 8 pixels further right.
constexpr int kCurrentLeft = 368;
constexpr int kClearOfLongKeywords = 376;

// The label tops of the first row, and from one row to the next.
constexpr int FirstRowTop = 117;
constexpr int RowPitch = 32;
constexpr int RowTop(std::size_t index) { return FirstRowTop + RowPitch * static_cast<int>(index); }
constexpr int kLastRowTop = RowTop(MarginCount - 1);

constexpr int kTitlePixelSize = 19;  // 14 points

// The saved path runs from its place to the right edge of the buttons.
constexpr int kSavedPathWidth = 862 - 16;

// The page controls stand right of the title, on its line, clear of the
// maker's lines (from x 744): a band no other control uses.
constexpr QRect kCompleteBoxPlace{320, 34, 160, 17};
// The orientation and its caption, under the check box they go with.
constexpr QPoint kOrientationCaptionPlace{320, 55};
constexpr QRect kOrientationBoxPlace{404, 52, 92, 18};
constexpr QPoint kFormatCaptionPlace{596, 36};
constexpr QRect kFormatBoxPlace{644, 32, 92, 20};
// Under the format, which it goes with, above the path's field.
constexpr QRect kKeepBlockBoxPlace{596, 54, 168, 15};
// The section choice stands in the current values' heading, right of
// "Actuel :", for a document of several sections only.
constexpr QRect kSectionBoxPlace{376, 96, 124, 20};
constexpr QRect kPathFieldPlace{64, 71, 768, 19};
constexpr QPoint kBrowseButtonPlace{835, 69};
constexpr QRect kPreviewPlace{752, 232, 110, 284};
constexpr QPoint kApplyButtonPlace{760, 524};
constexpr QPoint kCloseButtonPlace{760, 555};
constexpr int kButtonHeight = 25;
// Mirror margins go with the gutter: beside the last row, below the
// buttons; they move with the buttons when the window grows.
constexpr QRect kMirrorBoxPlace{752, std::max(kLastRowTop - 3, kCloseButtonPlace.y() + kButtonHeight + 8), 110, 17};

// The form's size: the last row, its fields and a margin under them; it
// follows the number of rows.
constexpr QSize kDesignSize{877, std::max(kLastRowTop + 23, kMirrorBoxPlace.bottom() + 10)};

// The orientation choices, in the order shown.
struct OrientationChoice {
    std::u16string_view shown;
    PageOrientation orientation;
};
constexpr OrientationChoice kOrientationChoices[] = {
    {TrMark(u"Conserver"), PageOrientation::Keep},
    {TrMark(u"Portrait"), PageOrientation::Portrait},
    {TrMark(u"Paysage"), PageOrientation::Landscape},
};

// The file name of a path: what follows its last separator.
std::u16string FileNameOf(std::u16string_view path)
{
    const std::size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// Counts a change under way for the scope, however it ends.
class ChangeUnderWay {
public:
    explicit ChangeUnderWay(int& count) : count_(count) { ++count_; }
    ~ChangeUnderWay() { --count_; }
    ChangeUnderWay(const ChangeUnderWay&) = delete;
    ChangeUnderWay& operator=(const ChangeUnderWay&) = delete;

private:
    int& count_;
};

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
    content_->resize(kDesignSize);
    content_->setMinimumSize(kDesignSize);
    content_->installEventFilter(this);
    scroll->setWidget(content_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setWindowTitle(QStringLiteral("Tavirel"));
    resize(kDesignSize);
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

QSize MainWindow::DesignSize() { return kDesignSize; }

void MainWindow::BuildRows()
{
    for (std::size_t i = 0; i < MarginCount; ++i) {
        const WindowRowFacts& look = MarginKeywords[i].window;
        const int top = RowTop(i);
        const MarginRowDesign design{
            .index = i,
            .description = look.description,
            .top = top,
            .keywordTop = top - look.keywordRaise,
            .currentLeft = look.longLabel ? kClearOfLongKeywords : kCurrentLeft,
            .twipsCaretToEndAfterWrite = look.caretToEndAfterWrite,
        };
        rows_.push_back(
            std::make_unique<MarginRow>(*content_, design, regional_.number, dialogs_, [this, i] { RowChanged(i); }));
    }
}

void MainWindow::BuildPageControls()
{
    completeBox_ = new QCheckBox(ToQString(Tr(u"Co&mpléter la mise en page")), content_);
    completeBox_->setObjectName(QStringLiteral("completeCheckBox"));
    completeBox_->setGeometry(kCompleteBoxPlace);

    orientationBox_ = new QComboBox(content_);
    orientationBox_->setObjectName(QStringLiteral("orientationCombo"));
    orientationBox_->setGeometry(kOrientationBoxPlace);
    for (const OrientationChoice& choice : kOrientationChoices)
        orientationBox_->addItem(ToQString(Tr(choice.shown)));
    auto* orientationCaption = new AutoLabel(content_);
    orientationCaption->setObjectName(QStringLiteral("orientationCaptionLabel"));
    orientationCaption->move(kOrientationCaptionPlace);
    orientationCaption->setBuddy(orientationBox_);
    orientationCaption->SetText(Tr(u"Orien&tation :"));

    formatBox_ = new QComboBox(content_);
    formatBox_->setObjectName(QStringLiteral("formatCombo"));
    formatBox_->setAccessibleName(ToQString(Tr(u"Format")));
    formatBox_->setGeometry(kFormatBoxPlace);
    for (const PaperFormat& format : PaperFormats)
        formatBox_->addItem(QString::fromLatin1(format.name.data(), static_cast<qsizetype>(format.name.size())));
    formatBox_->setCurrentIndex(-1);  // no format is chosen until the user picks one

    auto* caption = new AutoLabel(content_);
    caption->setObjectName(QStringLiteral("formatCaptionLabel"));
    caption->move(kFormatCaptionPlace);
    caption->setBuddy(formatBox_);
    caption->SetText(Tr(u"F&ormat :"));

    sectionBox_ = new QSpinBox(content_);
    sectionBox_->setObjectName(QStringLiteral("sectionSpin"));
    sectionBox_->setAccessibleName(ToQString(Tr(u"Section montrée")));
    sectionBox_->setGeometry(kSectionBoxPlace);
    sectionBox_->setPrefix(ToQString(Tr(u"Section ")));
    sectionBox_->setButtonSymbols(QAbstractSpinBox::PlusMinus);  // larger than the arrows
    sectionBox_->hide();
    connect(sectionBox_, &QSpinBox::valueChanged, this,
        [this](int number) { RunCommand([this, number] { ShowSection(static_cast<std::size_t>(number)); }); });

    keepBlockBox_ = new QCheckBox(ToQString(Tr(u"Conserver la &zone de texte")), content_);
    keepBlockBox_->setObjectName(QStringLiteral("keepTextBlockCheckBox"));
    keepBlockBox_->setGeometry(kKeepBlockBoxPlace);

    mirrorBox_ = new QCheckBox(ToQString(Tr(u"Marges en m&iroir")), content_);
    mirrorBox_->setObjectName(QStringLiteral("mirrorCheckBox"));
    mirrorBox_->setGeometry(kMirrorBoxPlace);
    mirrorBox_->setTristate(true);
    mirrorBox_->setCheckState(Qt::PartiallyChecked);

    connect(completeBox_, &QCheckBox::toggled, this, [this] { ShowPageMode(); });
    connect(orientationBox_, &QComboBox::currentIndexChanged, this, [this] { ShowPageMode(); });
    connect(keepBlockBox_, &QCheckBox::toggled, this, [this] { ShowDesiredPage(); });
    connect(mirrorBox_, &QCheckBox::stateChanged, this, [this] { ShowDesiredPage(); });
    // Each choice, the same one again included, types its sizes.
    connect(formatBox_, &QComboBox::activated, this,
        [this](int index) { RunCommand([this, index] { FillPaperFormat(index); }); });
}

PageMode MainWindow::ChosenPageMode() const
{
    PageMode mode;
    if (completeBox_->isChecked())
        mode.apply = ApplyMode::Complete;
    const int index = orientationBox_->currentIndex();
    if (index >= 0 && index < static_cast<int>(std::size(kOrientationChoices)))
        mode.orientation = kOrientationChoices[index].orientation;
    mode.keepTextBlock = keepBlockBox_->isChecked();
    if (mirrorBox_->checkState() != Qt::PartiallyChecked)
        mode.mirror = mirrorBox_->checkState() == Qt::Checked;
    return mode;
}

void MainWindow::ShowPageMode()
{
    const PageMode mode = ChosenPageMode();
    const bool complete = mode.apply == ApplyMode::Complete;
    // In complete mode one set of margins is entered for the page and its
    // sections: the section margins show the page's and cannot be typed in.
    for (const auto& [page, section] : SectionMarginPairs) {
        rows_.at(MarginKeywordIndex(section))->SetEnabled(!complete);
        if (complete)
            FollowPageMargin(MarginKeywordIndex(page));
    }
    // The controls that only complete mode writes cannot be used without it,
    // and say why.
    const QString onlyComplete = ToQString(Tr(u"Avec « Compléter la mise en page » seulement."));
    const std::pair<QWidget*, QString> onlyInComplete[] = {
        {orientationBox_, {}},
        {keepBlockBox_, ToQString(Tr(u"Garde la zone de texte de chaque section : les marges en découlent."))},
        {mirrorBox_, ToQString(Tr(u"Cochée : marges en miroir ; vide : aucune ; grisée : celles du document"))},
    };
    for (const auto& [control, tip] : onlyInComplete) {
        control->setEnabled(complete);
        control->setToolTip(complete ? tip : onlyComplete);
    }
    ShowDesiredPage();
}

void MainWindow::RowChanged(std::size_t index)
{
    {
        const ChangeUnderWay change(changesUnderWay_);
        if (completeBox_ && completeBox_->isChecked())
            FollowPageMargin(index);
        ShowDesiredPage();
    }
    RecordStep();
}

DesiredState MainWindow::CurrentState() const { return {DesiredTwipsTexts(), Chosen(), formatBox_->currentIndex()}; }

void MainWindow::RecordStep()
{
    if (changesUnderWay_ > 0)
        return;
    // Typing is one step once the field settles.
    for (const auto& row : rows_)
        if (row->HasUnsettledEdit())
            return;
    history_.Record(CurrentState());
}

void MainWindow::Undo()
{
    if (const std::optional<DesiredState> step = history_.Undo(CurrentState()))
        RestoreState(*step);
}

void MainWindow::Redo()
{
    if (const std::optional<DesiredState> step = history_.Redo())
        RestoreState(*step);
}

void MainWindow::RestoreState(const DesiredState& state)
{
    std::optional<Error> failure;
    {
        const ChangeUnderWay change(changesUnderWay_);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            // Each row is restored, whatever another's text raises.
            try {
                rows_[i]->WriteDesiredTwips(state.texts[i]);
            } catch (const Error& error) {
                if (!failure)
                    failure = error;
            }
            rows_[i]->SetChosen(state.chosen[i]);
        }
        formatBox_->setCurrentIndex(state.format);
    }
    ShowDesiredPage();
    if (failure)
        throw *failure;
}

void MainWindow::FollowPageMargin(std::size_t index)
{
    for (const auto& [page, section] : SectionMarginPairs) {
        if (MarginKeywordIndex(page) != index)
            continue;
        const std::u16string text = rows_.at(index)->DesiredTwipsText();
        // A text still being typed that is no value leaves the section's as it was.
        if (TwipsProblem(text, regional_.number).empty())
            rows_.at(MarginKeywordIndex(section))->WriteDesiredTwips(text);
    }
}

ChosenRows MainWindow::Chosen() const
{
    ChosenRows chosen{};
    for (std::size_t i = 0; i < rows_.size(); ++i)
        chosen[i] = rows_[i]->chosen();
    return chosen;
}

DesiredTexts MainWindow::WrittenTexts() const
{
    const DesiredTexts typed = DesiredTwipsTexts();
    return ChosenPageMode().apply == ApplyMode::Complete ? CompleteModeValues(typed, Chosen()) : typed;
}

void MainWindow::FillPaperFormat(int index)
{
    if (index < 0 || index >= static_cast<int>(PaperFormats.size()))
        return;
    SettleUnsettledEdit();
    const PaperFormat& format = PaperFormats[static_cast<std::size_t>(index)];
    std::int32_t width = format.widthTwips;
    std::int32_t height = format.heightTwips;
    const PageMode mode = ChosenPageMode();
    if (mode.apply == ApplyMode::Complete && mode.orientation == PageOrientation::Landscape)
        std::swap(width, height);
    // The four sizes are one step of the undo history.
    {
        const ChangeUnderWay change(changesUnderWay_);
        for (const WordScope scope : {WordScope::Document, WordScope::Section}) {
            rows_.at(KeywordOf(PageSide::Width, scope))->WriteExactTwips(width);
            rows_.at(KeywordOf(PageSide::Height, scope))->WriteExactTwips(height);
        }
    }
    RecordStep();
}

void MainWindow::SetTabOrder()
{
    // In reading order: the path, the page controls and the section shown;
    // the twips fields, then the centimetre fields, of the rows before the
    // default tab; its pair; each row after it (the gutters), pair by pair;
    // the mirror margins that go with them; then the buttons, "..." last.
    QWidget* previous = ui_->pathEdit;
    const auto next = [&previous](QWidget* control) {
        setTabOrder(previous, control);
        previous = control;
    };
    next(completeBox_);
    next(orientationBox_);
    next(formatBox_);
    next(keepBlockBox_);
    next(sectionBox_);  // shown for a document of several sections only
    const std::size_t tab = KeywordOf(PageSide::Tab, WordScope::Document);
    for (std::size_t i = 0; i < tab; ++i)
        next(&rows_[i]->TwipsField());
    for (std::size_t i = 0; i < tab; ++i)
        next(&rows_[i]->CmField());
    for (std::size_t i = tab; i < rows_.size(); ++i) {
        next(&rows_[i]->TwipsField());
        next(&rows_[i]->CmField());
    }
    next(mirrorBox_);
    next(ui_->applyButton);
    next(ui_->closeButton);
    next(ui_->browseButton);
}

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

void MainWindow::ShowDesiredPage()
{
    // Before the page controls are built, the rows' first writes show nothing.
    if (!completeBox_ || !orientationBox_ || !mirrorBox_)
        return;
    const DesiredTexts written = WrittenTexts();
    const PageMode mode = ChosenPageMode();
    const bool opened = session_ && session_->pages().sectionCount > 0;
    const std::size_t section = opened ? shownSection_ : 0;
    const CopyPage copy = session_ ? session_->PageOfCopy(section, ReadPageValues(written), mode) : CopyPage{};
    // Keeping the text block, the margins are the block's: shown read-only.
    const bool keep = mode.apply == ApplyMode::Complete && mode.keepTextBlock && copy.keptMargins;
    for (const WordScope scope : {WordScope::Document, WordScope::Section}) {
        const auto show = [&](PageSide side, std::int32_t twips) {
            rows_.at(KeywordOf(side, scope))->ShowWritten(keep ? std::optional(twips) : std::nullopt);
        };
        const SectionMargins margins = copy.keptMargins.value_or(SectionMargins{});
        show(PageSide::Left, margins.left);
        show(PageSide::Right, margins.right);
        show(PageSide::Top, margins.top);
        show(PageSide::Bottom, margins.bottom);
    }
    const bool fits = !(mode.apply == ApplyMode::Complete && mode.keepTextBlock && opened && !copy.keptMargins);
    ui_->pagePreview->SetShownPage(copy.page, copy.faults.empty() && fits);
    // A row whose value the copy does not receive shows it greyed.
    const DesiredTexts typed = DesiredTwipsTexts();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->SetKept(written[i].empty() && !typed[i].empty());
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
    for (std::size_t i = 0; i < std::size(kOrientationChoices); ++i)
        if (window.mode.orientation == kOrientationChoices[i].orientation)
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
    const bool newSize = size() != (rememberedSize_.isValid() ? rememberedSize_ : kDesignSize);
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

void MainWindow::ShowSection(std::size_t number)
{
    const DocumentPages& pages = session_->pages();
    shownSection_ = std::clamp<std::size_t>(number, 1, std::max<std::size_t>(pages.sectionCount, 1));
    if (pages.sections.empty()) {
        // One section: the document's values as read, as show prints them.
        for (std::size_t i = 0; i < MarginCount && i < openedValues_.size(); ++i) {
            const CurrentValue& value = openedValues_[i];
            rows_.at(i)->ShowCurrentValue(value.shown, value.damage, value.onlyInDestination);
        }
    } else {
        // Each section its own values in force, as show prints its sections.
        const SectionReport& section = pages.sections[shownSection_ - 1];
        for (std::size_t i = 0; i < MarginCount; ++i)
            rows_.at(i)->ShowCurrentValue(section.shown[i], section.damage[i], false);
    }
    ui_->pagePreview->SetCurrentPage(session_->PageOfCopy(shownSection_, {}, {}).page);
    ui_->pagePreview->SetSections(pages.sectionCount, shownSection_);
    ShowDesiredPage();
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

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && event->type() == QEvent::Resize)
        GiveFreeSpaceToPreview(content_->size());
    return QWidget::eventFilter(watched, event);
}

void MainWindow::GiveFreeSpaceToPreview(QSize size)
{
    // Beyond the design size the path field widens, "..." and the buttons
    // keep to the right and bottom edges, and the preview takes the rest.
    const int wider = std::max(0, size.width() - kDesignSize.width());
    const int higher = std::max(0, size.height() - kDesignSize.height());
    ui_->pathEdit->setGeometry(kPathFieldPlace.adjusted(0, 0, wider, 0));
    ui_->browseButton->move(kBrowseButtonPlace + QPoint(wider, 0));
    ui_->pagePreview->setGeometry(kPreviewPlace.adjusted(0, 0, wider, higher));
    ui_->applyButton->move(kApplyButtonPlace + QPoint(wider, higher));
    ui_->closeButton->move(kCloseButtonPlace + QPoint(wider, higher));
    if (mirrorBox_)
        mirrorBox_->move(kMirrorBoxPlace.topLeft() + QPoint(wider, higher));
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
