#pragma once
// What the window takes from the desktop it runs on: the user's regional
// settings and the Tahoma font (its texts: app/Translations.h).

#include <memory>
#include <string>

#include <QFont>
#include <QLocale>
#include <QString>

#include "convert/Conversions.h"

class QCoreApplication;
class QTranslator;

namespace tavirel {

// The user's number, date and time separators. Read from the user's locale,
// never from the C library's locale state (which Qt sets from the
// environment when the application object is created).
struct RegionalSettings {
    NumberFormat number;
    char16_t dateSeparator = u'/';
    char16_t timeSeparator = u':';
};

RegionalSettings RegionalSettingsOf(const QLocale& locale);
RegionalSettings SystemRegionalSettings();

// Where Debian's fonts-wine puts its Tahoma-compatible fonts, which fontconfig
// does not scan.
inline constexpr char TahomaFolder[] = "/usr/share/wine/fonts";

// Registers Tahoma regular and bold with the application. Returns false when
// they are missing; the window's font then falls back to the default sans.
bool LoadTahoma(const QString& folder = QString::fromLatin1(TahomaFolder));

// Tahoma 8 points: 11 pixels high at 96 dots per inch. Pixel sizes keep the
// fixed layout intact whatever DPI the X server claims; Qt scales them with
// the screen's device pixel ratio.
QFont WindowFont();

// Makes the window's font the font of everything the application shows: its
// dialogs, message boxes and tooltips included.
void UseWindowFontEverywhere();

// Whether the bold face of a font draws no more ink than its regular face.
// Wine's Tahoma Bold has bold spacing but regular-weight outlines; such a
// face is drawn twice, one pixel apart, as Windows draws a synthesised bold.
bool BoldLooksRegular(const QFont& font);

}  // namespace tavirel
