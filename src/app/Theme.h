#pragma once
// Application-wide visual themes compiled into the executable, applied by
// name: Qt's Fusion style, a palette and a style sheet.

#include <QIcon>
#include <QString>

class QApplication;

namespace tavirel {

class Dialogs;

inline constexpr char16_t StartupTheme[] = u"Copper";

// Applies the named theme to the whole application. Returns false, changing
// nothing, when no theme of that name is compiled in.
bool ApplyTheme(QApplication& application, const QString& name);

// Applies the theme; a missing one is announced with
// "Style '%s' non trouvé" and the default look stays.
void StartTheme(QApplication& application, const QString& name, Dialogs& dialogs);

// The application icon, compiled in at each size of the hicolor theme
// (16 to 256 px), for the window's title bar and task switcher.
QIcon ApplicationIcon();

}  // namespace tavirel
