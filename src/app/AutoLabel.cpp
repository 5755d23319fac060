/*
 * Splits the text into lines, sizes the label to them and paints them itself. FitToText stores the
 * lines and the double-drawing flag, and paintEvent only reads them, so a change of text, font or
 * width limit has to pass through FitToText before it shows.
 */
#include "app/AutoLabel.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include "app/Platform.h"
#include "app/QtText.h"

namespace tavirel {

AutoLabel::AutoLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void AutoLabel::SetText(std::u16string_view text) { SetText(ToQString(text)); }

void AutoLabel::SetText(const QString& text)
{
    setText(text);
    FitToText();
}

void AutoLabel::SetMaximumLineWidth(int width)
{
    maximumLineWidth_ = width;
    FitToText();
}

void AutoLabel::FitToText()
{
    const QFontMetrics metrics(font());
    overstrike_ = font().bold() && BoldLooksRegular(font());
    if (maximumLineWidth_ > 0) {
        QString line = text();
        line.replace(QRegularExpression(QStringLiteral("\r\n|\r|\n")), QStringLiteral(" "));
        // The list holds a single line here, so the height below is that of one line.
        lines_ = QStringList{metrics.elidedText(line, Qt::ElideMiddle, maximumLineWidth_)};
    } else {
        // CR LF comes first in the pattern so that it counts as one break, not two. An empty text
        // still gives one empty line.
        lines_ = text().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    }
    int widest = 0;
    for (const QString& line : lines_)
        widest = std::max(widest, metrics.horizontalAdvance(buddy() ? QString(line).remove(QLatin1Char('&')) : line));
    // Room for the second drawing, shifted one pixel right.
    if (overstrike_)
        ++widest;
    resize(widest, metrics.height() * static_cast<int>(lines_.size()));
    update();
}

void AutoLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    // A label with a buddy underlines its access key's letter.
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | (buddy() ? Qt::TextShowMnemonic : 0);
    int top = 0;
    for (const QString& line : lines_) {
        for (int shift = 0; shift <= (overstrike_ ? 1 : 0); ++shift)
            painter.drawText(QRect(shift, top, width(), metrics.height()), flags, line);
        top += metrics.height();
    }
}

void AutoLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        FitToText();
}

}  // namespace tavirel
