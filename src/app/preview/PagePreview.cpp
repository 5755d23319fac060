#include "app/preview/PagePreview.h"

#include <algorithm>

#include <QPainter>

#include "app/QtText.h"
#include "convert/Translation.h"

namespace tavirel {

namespace {

// The Copper theme's frame and copper tones, kept light: the preview sits
// among the labels and must not outshout the fields.
const QColor SheetBorder(0xC0, 0x8A, 0x5E);
const QColor MarginFrame(0xB8, 0x73, 0x33);
const QColor HeaderFooterLine(0xDC, 0xC3, 0xAD);
const QColor CurrentOutline(0xB3, 0xA3, 0x96);
const QColor WarningSheet(0xF4, 0xC2, 0xB4);
const QColor WarningBorder(0xB0, 0x41, 0x3E);

// Room left around the pages so that their borders stay inside the widget.
constexpr double Inset = 2.0;
// An impossible sheet is never drawn smaller than this, so its colour shows.
constexpr int SmallestWarningSheet = 6;

// Pixel edges: the first and last columns and rows a rectangle covers.
struct PixelBox {
    int left, top, right, bottom;
};

void DrawBox(QPainter& painter, const PixelBox& box)
{
    painter.drawLine(box.left, box.top, box.right, box.top);
    painter.drawLine(box.right, box.top, box.right, box.bottom);
    painter.drawLine(box.right, box.bottom, box.left, box.bottom);
    painter.drawLine(box.left, box.bottom, box.left, box.top);
}

// The size a page is drawn at: a size that is not above zero cannot be drawn
// to scale, so the assumed one stands in for it.
QSizeF DrawnSize(const PageDescription& page)
{
    return {static_cast<double>(page.width > 0 ? page.width : AssumedPage.width),
        static_cast<double>(page.height > 0 ? page.height : AssumedPage.height)};
}

// Twips to pixels with one scale for every page, all anchored at the top left
// corner of the box that holds the largest of them, centred in the widget.
class PageScale {
public:
    PageScale(QSize widget, QSizeF box)
    {
        scale_ = std::min((widget.width() - 2 * Inset) / box.width(), (widget.height() - 2 * Inset) / box.height());
        scale_ = std::max(scale_, 0.0);
        originX_ = (widget.width() - box.width() * scale_) / 2;
        originY_ = (widget.height() - box.height() * scale_) / 2;
    }

    // The column or row whose left or top edge stands at twips from the origin.
    int X(double twips) const { return qRound(originX_ + twips * scale_); }
    int Y(double twips) const { return qRound(originY_ + twips * scale_); }

    PixelBox Sheet(QSizeF size) const { return {X(0), Y(0), X(size.width()) - 1, Y(size.height()) - 1}; }

    PixelBox TextArea(const PageDescription& page) const
    {
        return {X(page.left), Y(page.top), X(double(page.width) - page.right) - 1,
            Y(double(page.height) - page.bottom) - 1};
    }

private:
    double scale_ = 0;
    double originX_ = 0;
    double originY_ = 0;
};

QString CmText(std::int32_t twips, const NumberFormat& numbers) { return ToQString(TwipsToCmText(twips, numbers)); }

QString PageText(const PageDescription& page, const NumberFormat& numbers)
{
    const auto cm = [&numbers](std::int32_t twips) { return CmText(twips, numbers); };
    // UTF-8 literals: xgettext joins adjacent literals only without a prefix.
    return QString::fromStdString(Tr("%1 × %2 cm, marges : gauche %3, droite %4, haut %5, bas %6 cm, "
                                     "en-tête à %7 cm, pied de page à %8 cm"))
        .arg(cm(page.width), cm(page.height), cm(page.left), cm(page.right), cm(page.top), cm(page.bottom),
            cm(page.header), cm(page.footer));
}

}  // namespace

PagePreview::PagePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PagePreview"));
    setAccessibleName(ToQString(Tr(u"Aperçu de la page")));
    setFocusPolicy(Qt::NoFocus);
    Refresh();
}

void PagePreview::SetDesiredValues(const PageTexts& typed)
{
    desired_ = ReadPageValues(typed);
    Refresh();
}

void PagePreview::SetCurrentValues(const PageTexts& digits)
{
    current_ = ReadPageValues(digits);
    Refresh();
}

void PagePreview::SetCurrentLayout(bool landscape, std::size_t sectionCount)
{
    currentLandscape_ = landscape;
    sectionCount_ = sectionCount;
    Refresh();
}

void PagePreview::ClearCurrentValues()
{
    current_.reset();
    currentLandscape_ = false;
    sectionCount_ = 0;
    Refresh();
}

void PagePreview::SetCompleteMode(std::optional<PageOrientation> orientation)
{
    completeMode_ = orientation;
    Refresh();
}

QString PagePreview::SectionCaption() const
{
    if (!current_ || sectionCount_ < 2)
        return {};
    return ToQString(Tr(u"%1 sections")).arg(sectionCount_);
}

void PagePreview::SetNumberFormat(const NumberFormat& numbers)
{
    numbers_ = numbers;
    Refresh();
}

PageDescription PagePreview::ShownPage() const
{
    if (completeMode_)
        return CompletedPage(desired_, current_.value_or(PageValues{}), currentLandscape_, *completeMode_);
    return DescribePage(current_ ? ValuesAfterApply(desired_, *current_) : desired_);
}

std::optional<PageDescription> PagePreview::CurrentPage() const
{
    if (!current_)
        return std::nullopt;
    return DescribePage(*current_);
}

void PagePreview::Refresh()
{
    const PageDescription shown = ShownPage();
    QString text = ToQString(shown.makesPage ? Tr(u"Page souhaitée : ") : Tr(u"Page souhaitée impossible : ")) +
        PageText(shown, numbers_) + QLatin1Char('.');
    if (const std::optional<PageDescription> current = CurrentPage())
        text +=
            QLatin1Char('\n') + ToQString(Tr(u"Page actuelle : ")) + PageText(*current, numbers_) + QLatin1Char('.');
    if (const QString caption = SectionCaption(); !caption.isEmpty())
        text += QLatin1Char('\n') + ToQString(Tr(u"%1 : la première est montrée.")).arg(caption);
    setAccessibleDescription(text);
    setToolTip(text);
    update();
}

void PagePreview::paintEvent(QPaintEvent*)
{
    const PageDescription shown = ShownPage();
    const std::optional<PageDescription> current = CurrentPage();
    // A current page without a size to draw is left out; its numbers are in
    // the description.
    const bool drawCurrent = current && current->width > 0 && current->height > 0;

    const QSizeF shownSize = DrawnSize(shown);
    QSizeF box = shownSize;
    if (drawCurrent)
        box = box.expandedTo(DrawnSize(*current));
    const PageScale scale(size(), box);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);

    PixelBox sheet = scale.Sheet(shownSize);
    if (!shown.makesPage) {
        sheet.right = std::max(sheet.right, sheet.left + SmallestWarningSheet - 1);
        sheet.bottom = std::max(sheet.bottom, sheet.top + SmallestWarningSheet - 1);
    }
    painter.fillRect(QRect(QPoint(sheet.left, sheet.top), QPoint(sheet.right, sheet.bottom)),
        shown.makesPage ? palette().color(QPalette::Base) : WarningSheet);

    // Over the sheet's fill but under its lines: the current page shows
    // through the new one without hiding any of it.
    if (drawCurrent) {
        painter.setPen(QPen(CurrentOutline, 0, Qt::SolidLine));
        DrawBox(painter, scale.Sheet(DrawnSize(*current)));
        if (current->makesPage) {
            painter.setPen(QPen(CurrentOutline, 0, Qt::DotLine));
            DrawBox(painter, scale.TextArea(*current));
        }
    }

    if (shown.makesPage) {
        const PixelBox text = scale.TextArea(shown);
        painter.setPen(QPen(HeaderFooterLine, 0));
        const int header = std::clamp(scale.Y(shown.header), sheet.top, sheet.bottom);
        const int footer = std::clamp(scale.Y(double(shown.height) - shown.footer) - 1, sheet.top, sheet.bottom);
        painter.drawLine(text.left, header, text.right, header);
        painter.drawLine(text.left, footer, text.right, footer);
        painter.setPen(QPen(MarginFrame, 0, Qt::DashLine));
        DrawBox(painter, text);
    }

    painter.setPen(QPen(shown.makesPage ? SheetBorder : WarningBorder, 0));
    DrawBox(painter, sheet);

    if (const QString caption = SectionCaption(); !caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignBottom | Qt::AlignHCenter, caption);
    }
}

}  // namespace tavirel
