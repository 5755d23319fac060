#include "app/Platform.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QLibraryInfo>
#include <QPainter>
#include <QToolTip>
#include <QTranslator>

namespace tavirel {

namespace {

// The first character of a date or time pattern that is neither a pattern
// letter nor a quote: the separator the pattern puts between its fields.
char16_t SeparatorOf(const QString& pattern, char16_t fallback)
{
    for (const QChar c : pattern) {
        if (!c.isLetter() && c != u'\'' && !c.isSpace())
            return c.unicode();
    }
    return fallback;
}

// The dark pixels of a text drawn black on white.
int InkOf(const QFont& font, const QString& text)
{
    QImage image(
        QFontMetrics(font).horizontalAdvance(text) + 4, QFontMetrics(font).height() + 4, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(2, 2 + QFontMetrics(font).ascent(), text);
    }
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            ink += 255 - line[x];
    }
    return ink;
}

}  // namespace

RegionalSettings RegionalSettingsOf(const QLocale& locale)
{
    RegionalSettings settings;
    const QString decimal = locale.decimalPoint();
    settings.number.decimalSeparator = decimal.isEmpty() ? u'.' : decimal.at(0).unicode();
    const QString group = locale.groupSeparator();
    if (group.isEmpty())
        settings.number.thousandsSeparator.reset();
    else
        settings.number.thousandsSeparator = group.at(0).unicode();
    settings.dateSeparator = SeparatorOf(locale.dateFormat(QLocale::ShortFormat), u'/');
    settings.timeSeparator = SeparatorOf(locale.timeFormat(QLocale::ShortFormat), u':');
    return settings;
}

RegionalSettings SystemRegionalSettings() { return RegionalSettingsOf(QLocale::system()); }

QFont WindowFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

void UseWindowFontEverywhere()
{
    // Without a class name this also drops the fonts the platform theme
    // gives message boxes, tooltips and menus.
    QApplication::setFont(WindowFont());
    QToolTip::setFont(WindowFont());
}

bool BoldLooksRegular(const QFont& font)
{
    QFont regular = font;
    regular.setBold(false);
    QFont bold = font;
    bold.setBold(true);
    const QString sample = QStringLiteral("Illumination");
    // A real bold face draws a good deal more ink than the regular one.
    return InkOf(bold, sample) * 10 < InkOf(regular, sample) * 12;
}

bool LoadTahoma(const QString& folder)
{
    bool loaded = true;
    for (const char* file : {"tahoma.ttf", "tahomabd.ttf"}) {
        const QString path = folder + u'/' + QString::fromLatin1(file);
        if (!QFileInfo::exists(path) || QFontDatabase::addApplicationFont(path) < 0)
            loaded = false;
    }
    return loaded;
}

}  // namespace tavirel
