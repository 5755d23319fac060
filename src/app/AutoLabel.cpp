#include "app/AutoLabel.h"

#include <algorithm>

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

#include "app/QtText.h"

namespace tavirel {

namespace {

// Greedy filling of lines no wider than width, breaking at blanks only.
QStringList WrapAtBlanks(const QString& line, int width, const QFontMetrics& metrics)
{
    QStringList lines;
    QString current;
    for (const QString& word : line.split(u' ')) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        if (current.isEmpty() || metrics.horizontalAdvance(candidate) <= width) {
            current = candidate;
        } else {
            lines << current;
            current = word;
        }
    }
    lines << current;
    return lines;
}

}  // namespace

AutoLabel::AutoLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void AutoLabel::SetText(std::u16string_view text) { SetText(ToQString(text)); }

void AutoLabel::SetText(const QString& text)
{
    setText(text);
    Relayout();
}

void AutoLabel::SetWordWrapWidth(int width)
{
    wrapWidth_ = width;
    Relayout();
}

void AutoLabel::SetOverstrike(bool overstrike)
{
    overstrike_ = overstrike;
    Relayout();
}

void AutoLabel::Relayout()
{
    const QFontMetrics metrics(font());
    const QStringList paragraphs = text().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));

    int width = wrapWidth_;
    if (wrapWidth_ > 0) {
        for (const QString& paragraph : paragraphs)
            for (const QString& word : paragraph.split(u' '))
                width = std::max(width, metrics.horizontalAdvance(word));
    }

    lines_.clear();
    int widest = 0;
    for (const QString& paragraph : paragraphs) {
        const QStringList wrapped = wrapWidth_ > 0 ? WrapAtBlanks(paragraph, width, metrics) : QStringList{paragraph};
        for (const QString& line : wrapped) {
            lines_ << line;
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
    }
    if (wrapWidth_ > 0)
        widest = width;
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
    int top = 0;
    for (const QString& line : lines_) {
        for (int shift = 0; shift <= (overstrike_ ? 1 : 0); ++shift)
            painter.drawText(
                QRect(shift, top, width(), metrics.height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        top += metrics.height();
    }
}

void AutoLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Relayout();
}

}  // namespace tavirel
