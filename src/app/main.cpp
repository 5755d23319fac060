// Tavirel: rewrites the page geometry of an RTF document.

#include <QApplication>
#include <QIcon>
#include <QTranslator>

#include "app/Platform.h"
#include "app/QtDialogs.h"
#include "app/TerminationSignal.h"
#include "app/Theme.h"
#include "app/Unit1.h"

int main(int argc, char* argv[])
{
    // Before Qt starts any thread, so that SIGTERM reaches the event loop only.
    tavirel::BlockTerminationSignal();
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
    // The end of the session closes the window as "Fermer" does.
    const tavirel::TerminationWatcher termination([&Form1] { Form1.RequestClose(); });
    QApplication::exec();
    return 0;
}
