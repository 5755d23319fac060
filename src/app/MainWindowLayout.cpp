// The window's frame: where each control stands, how the rows follow the
// keyword table, the Tab order, and what moves when the window grows.

#include "app/MainWindow.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/AutoLabel.h"
#include "app/EditField.h"
#include "app/MarginRow.h"
#include "app/OrientationChoices.h"
#include "app/QtText.h"
#include "app/preview/PagePreview.h"
#include "app/rules/FieldRules.h"
#include "convert/Error.h"
#include "convert/Lengths.h"
#include "convert/Translation.h"
#include "keywords/MarginKeywords.h"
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

}  // namespace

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
    for (const OrientationChoice& choice : OrientationChoices)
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

}  // namespace tavirel
