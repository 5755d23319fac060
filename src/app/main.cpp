// Tavirel: rewrites the page geometry of an RTF document.

#include <QApplication>
#include <QIcon>
#include <QTranslator>

#include "Platform.h"
#include "QtDialogs.h"
#include "Theme.h"
#include "Unit1.h"

int main(int argc, char* argv[])
{
    // Creating the application sets the C library's locale from the
    // environment; nothing of ours reads it.
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("tavirel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/tavirel.png")));
    const auto translator = tavirel::InstallFrenchTranslations(application);
    tavirel::LoadTahoma();

    tavirel::QtDialogs dialogs(tavirel::ApplicationTitle(QCoreApplication::applicationFilePath()));
    tavirel::StartTheme(application, QString::fromUtf16(tavirel::StartupTheme), dialogs);

    tavirel::TForm1 Form1{tavirel::FormOptions(dialogs)};
    Form1.show();
    QApplication::exec();
    return 0;
}
