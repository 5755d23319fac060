// Saves a picture of the main window as it opens with the default settings:
//   tavirel-screenshot OUT.png
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTranslator>

#include "app/MainWindow.h"
#include "app/Platform.h"
#include "app/QtDialogs.h"
#include "app/Theme.h"
#include "app/Translations.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavirel-screenshot OUT.png\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto translators = tavirel::InstallTranslations(application, tavirel::UserLanguage());
    tavirel::LoadTahoma();
    tavirel::UseWindowFontEverywhere();
    tavirel::QtDialogs dialogs;
    tavirel::StartTheme(application, QString::fromUtf16(tavirel::StartupTheme), dialogs);

    // A settings file that does not exist: the window shows the defaults.
    const QTemporaryDir folder;
    tavirel::MainWindowOptions options(dialogs);
    options.regionalSettings = [] { return tavirel::RegionalSettingsOf(QLocale(QLocale::French, QLocale::France)); };
    options.settingsPath = QDir(folder.path()).filePath(QStringLiteral("OSTREVITAVIREL.ini")).toStdString();
    tavirel::MainWindow window(options);
    window.show();
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "tavirel-screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
