#include "app/preview/PagePreview.h"

#include <algorithm>
#include <utility>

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
const QColor GutterBand(0xEE, 0xE0, 0xD2);
const QColor CurrentOutline(0xB3, 0xA3, 0x96);
const QColor WarningSheet(0xF4, 0xC2, 0xB4);
const QColor WarningBorder(0xB0, 0x41, 0x3E);

// Room left around the pages so that their borders stay inside the widget.
constexpr double Inset = 2.0;
// An impossible sheet is never drawn smaller than this, so its colour shows.
constexpr int SmallestWarningSheet = 6;
// Between an odd page and the even page under it, in parts of a page's height.
constexpr double kMirrorGap = 0.06;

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
// to scale, so the readers' own paper stands in for it.
QSizeF DrawnSize(const LaidOutPage& page)
{
    const PageTwips none{};
    const Sides assumed = PaperOf(none);
    return {static_cast<double>(page.size.width > 0 ? page.size.width : assumed.width),
        static_cast<double>(page.size.height > 0 ? page.size.height : assumed.height)};
}

// Twips to pixels with one scale for every page, all anchored at the top left
// corner of the box that holds the largest of them, centred in the widget.
// A page drawn under another stands down from the origin.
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

    PixelBox Sheet(QSizeF size, double down = 0) const
    {
        return {X(0), Y(down), X(size.width()) - 1, Y(down + size.height()) - 1};
    }

    PixelBox Area(const LaidOutPage& page, double down = 0) const
    {
        return {X(page.left), Y(down + page.top), X(double(page.size.width) - page.right) - 1,
            Y(down + double(page.size.height) - page.bottom) - 1};
    }

private:
    double scale_ = 0;
    double originX_ = 0;
    double originY_ = 0;
};

QString CmText(std::int32_t twips, const NumberFormat& numbers) { return ToQString(TwipsToCmText(twips, numbers)); }

QString PageText(const LaidOutPage& page, const NumberFormat& numbers)
{
    const auto cm = [&numbers](std::int32_t twips) { return CmText(twips, numbers); };
    // UTF-8 literals: xgettext joins adjacent literals only without a prefix.
    return QString::fromStdString(Tr("%1 × %2 cm, marges : gauche %3, droite %4, haut %5, bas %6 cm, "
                                     "en-tête à %7 cm, pied de page à %8 cm"))
        .arg(cm(page.size.width), cm(page.size.height), cm(page.left), cm(page.right), cm(page.top), cm(page.bottom),
            cm(page.header), cm(page.footer));
}

// The even page of a section with mirror margins: its left and right
// margins, the gutter with them, swap sides.
LaidOutPage Mirrored(LaidOutPage page)
{
    std::swap(page.left, page.right);
    return page;
}

}  // namespace

PagePreview::PagePreview(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PagePreview"));
    setAccessibleName(ToQString(Tr(u"Aperçu de la page")));
    setFocusPolicy(Qt::NoFocus);
    Refresh();
}

void PagePreview::SetShownPage(const SectionPage& page, bool possible)
{
    shown_ = page;
    possible_ = possible;
    Refresh();
}

void PagePreview::SetCurrentPage(std::optional<SectionPage> page)
{
    current_ = std::move(page);
    Refresh();
}

void PagePreview::SetSections(std::size_t count, std::size_t shown)
{
    sectionCount_ = count;
    sectionShown_ = shown;
    Refresh();
}

QString PagePreview::SectionCaption() const
{
    if (sectionCount_ < 2)
        return {};
    return ToQString(Tr(u"Section %1 / %2")).arg(sectionShown_).arg(sectionCount_);
}

void PagePreview::SetNumberFormat(const NumberFormat& numbers)
{
    numbers_ = numbers;
    Refresh();
}

std::optional<LaidOutPage> PagePreview::CurrentPage() const
{
    if (!current_)
        return std::nullopt;
    return LayOut(*current_);
}

void PagePreview::Refresh()
{
    const LaidOutPage shown = ShownPage();
    QString text = ToQString(possible_ ? Tr(u"Page souhaitée : ") : Tr(u"Page souhaitée impossible : ")) +
        PageText(shown, numbers_) + QLatin1Char('.');
    if (ShowsMirrorPages())
        text += QLatin1Char(' ') +
            ToQString(Tr(u"Pages paires en miroir : gauche %1, droite %2 cm."))
                .arg(CmText(shown.right, numbers_), CmText(shown.left, numbers_));
    if (const std::optional<LaidOutPage> current = CurrentPage())
        text +=
            QLatin1Char('\n') + ToQString(Tr(u"Page actuelle : ")) + PageText(*current, numbers_) + QLatin1Char('.');
    if (const QString caption = SectionCaption(); !caption.isEmpty())
        text += QLatin1Char('\n') + caption;
    setAccessibleDescription(text);
    setToolTip(text);
    update();
}

void PagePreview::paintEvent(QPaintEvent*)
{
    const LaidOutPage shown = ShownPage();
    const LaidOutPage plain = LayOut(shown_.twips);  // without the gutter
    const bool mirror = ShowsMirrorPages();
    const std::optional<LaidOutPage> current = CurrentPage();
    // A current page without a size to draw is left out; its numbers are in
    // the description.
    const bool drawCurrent = current && current->size.width > 0 && current->size.height > 0;

    const QSizeF shownSize = DrawnSize(shown);
    const double evenDown = shownSize.height() * (1 + kMirrorGap);
    QSizeF box = mirror ? QSizeF(shownSize.width(), evenDown + shownSize.height()) : shownSize;
    if (drawCurrent)
        box = box.expandedTo(DrawnSize(*current));
    const PageScale scale(size(), box);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const auto drawPage = [&](const LaidOutPage& page, double down, bool even) {
        PixelBox sheet = scale.Sheet(shownSize, down);
        if (!possible_) {
            sheet.right = std::max(sheet.right, sheet.left + SmallestWarningSheet - 1);
            sheet.bottom = std::max(sheet.bottom, sheet.top + SmallestWarningSheet - 1);
        }
        painter.fillRect(QRect(QPoint(sheet.left, sheet.top), QPoint(sheet.right, sheet.bottom)),
            possible_ ? palette().color(QPalette::Base) : WarningSheet);
        // Over the sheet's fill but under its lines: the current page shows
        // through the new one without hiding any of it.
        if (drawCurrent && down == 0) {
            painter.setPen(QPen(CurrentOutline, 0, Qt::SolidLine));
            DrawBox(painter, scale.Sheet(DrawnSize(*current)));
            painter.setPen(QPen(CurrentOutline, 0, Qt::DotLine));
            DrawBox(painter, scale.Area(*current));
        }
        if (possible_) {
            // The gutter: a band along the edge it widens.
            const std::int32_t left = (even ? shown.right - plain.right : shown.left - plain.left);
            const std::int32_t right = (even ? shown.left - plain.left : shown.right - plain.right);
            const std::int32_t top = shown.top - plain.top;
            const auto band = [&](double x0, double y0, double x1, double y1) {
                if (x1 > x0 && y1 > y0)
                    painter.fillRect(
                        QRect(QPoint(scale.X(x0), scale.Y(down + y0)), QPoint(scale.X(x1) - 1, scale.Y(down + y1) - 1)),
                        GutterBand);
            };
            band(0, 0, left, page.size.height);
            band(double(page.size.width) - right, 0, page.size.width, page.size.height);
            band(0, 0, page.size.width, top);
            const PixelBox text = scale.Area(page, down);
            painter.setPen(QPen(HeaderFooterLine, 0));
            const int header = std::clamp(scale.Y(down + page.header), sheet.top, sheet.bottom);
            const int footer =
                std::clamp(scale.Y(down + double(page.size.height) - page.footer) - 1, sheet.top, sheet.bottom);
            painter.drawLine(text.left, header, text.right, header);
            painter.drawLine(text.left, footer, text.right, footer);
            painter.setPen(QPen(MarginFrame, 0, Qt::DashLine));
            DrawBox(painter, text);
        }
        painter.setPen(QPen(possible_ ? SheetBorder : WarningBorder, 0));
        DrawBox(painter, sheet);
    };
    drawPage(shown, 0, false);
    if (mirror)
        drawPage(Mirrored(shown), evenDown, true);

    if (const QString caption = SectionCaption(); !caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignBottom | Qt::AlignHCenter, caption);
    }
}

}  // namespace tavirel
