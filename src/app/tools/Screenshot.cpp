// Saves a picture of the main window as it opens with the default settings:
//   tavirel-screenshot OUT.png [WIDTHxHEIGHT [DOCUMENT [SECTION [complete|keep]]]]
// at its default size or the size given, with a document open, the section
// shown, and complete mode checked ("keep": keeping the text block too).
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPixmap>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTranslator>

#include "app/MainWindow.h"
#include "app/Platform.h"
#include "app/QtDialogs.h"
#include "app/Theme.h"
#include "app/Translations.h"

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 6) {
        std::fprintf(stderr, "usage: tavirel-screenshot OUT.png [WIDTHxHEIGHT [DOCUMENT [SECTION [complete|keep]]]]\n");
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
    if (argc > 2) {
        const QStringList size = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('x'));
        if (size.size() == 2)
            window.resize(size[0].toInt(), size[1].toInt());
    }
    const QString mode = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    if (!mode.isEmpty())
        window.findChild<QCheckBox*>(QStringLiteral("completeCheckBox"))->setChecked(true);
    if (argc > 3)
        window.OpenDocument(std::string(argv[3]));
    if (argc > 4)
        window.findChild<QSpinBox*>(QStringLiteral("sectionSpin"))->setValue(QString::fromLocal8Bit(argv[4]).toInt());
    if (mode == QStringLiteral("keep"))
        window.findChild<QCheckBox*>(QStringLiteral("keepTextBlockCheckBox"))->setChecked(true);
    window.show();
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "tavirel-screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
