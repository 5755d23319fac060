// Tavirel: rewrites the page geometry of an RTF document.
//   tavirel [FICHIER]

#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QTranslator>

#include "app/CommandLine.h"
#include "app/DisplayCheck.h"
#include "app/MainWindow.h"
#include "app/Platform.h"
#include "app/ProcessSetup.h"
#include "app/QtDialogs.h"
#include "app/TerminationSignal.h"
#include "app/Theme.h"
#include "app/Translations.h"
#include "convert/Translation.h"
#include "files/Paths.h"

namespace {

std::vector<std::string> Arguments(int argc, char* argv[]) { return std::vector<std::string>(argv + 1, argv + argc); }

int Run(int argc, char* argv[])
{
    tavirel::PrepareProcess();
    // Answered on the terminal, without a display: Qt's own options are set
    // apart as QApplication would take them.
    const tavirel::ArgumentsWithoutQtOptions early = tavirel::SetQtOptionsApart(Arguments(argc, argv));
    const tavirel::WindowCommandLine earlyLine = tavirel::ParseWindowCommandLine(early.ours);
    switch (earlyLine.action) {
    case tavirel::WindowCommandLine::Action::ShowHelp:
        std::fputs(tavirel::HelpText().c_str(), stdout);
        return 0;
    case tavirel::WindowCommandLine::Action::ShowVersion:
        std::fputs(tavirel::VersionText().c_str(), stdout);
        return 0;
    case tavirel::WindowCommandLine::Action::Refuse:
        std::fputs(earlyLine.message.c_str(), stderr);
        return 2;
    case tavirel::WindowCommandLine::Action::OpenWindow:
        break;
    }
    // Qt would abort (status 134) with its own English message.
    const auto environment = [&early](const char* name) {
        return early.display && std::string_view(name) == "DISPLAY" ? early.display : tavirel::SystemEnvironment(name);
    };
    if (const auto missing = tavirel::MissingDisplayMessage(early.platform, environment)) {
        std::fputs(missing->c_str(), stderr);
        return 1;
    }

    // Before Qt starts any thread, so that SIGTERM reaches the event loop only.
    tavirel::BlockTerminationSignal();
    // Creating the application sets the C library's locale from the
    // environment; nothing of ours reads numbers through it.
    QApplication application(argc, argv);
    // Qt has taken its own options (-platform, -style...) out of argv.
    const tavirel::WindowCommandLine line = tavirel::ParseWindowCommandLine(Arguments(argc, argv));
    if (line.action == tavirel::WindowCommandLine::Action::Refuse) {
        std::fputs(line.message.c_str(), stderr);
        return 2;
    }

    QGuiApplication::setDesktopFileName(QStringLiteral(TAVIREL_APP_ID));
    QApplication::setWindowIcon(tavirel::ApplicationIcon());
    const auto translators = tavirel::InstallTranslations(application, tavirel::UserLanguage());
    tavirel::LoadTahoma();
    tavirel::UseWindowFontEverywhere();

    tavirel::QtDialogs dialogs;
    tavirel::StartTheme(application, QString::fromUtf16(tavirel::StartupTheme), dialogs);

    tavirel::MainWindow window{tavirel::MainWindowOptions(dialogs)};
    dialogs.SetMainWindow(&window);
    window.show();
    if (line.document) {
        // Once the event loop runs, as if chosen through "...". By the bytes
        // of its name: a name that is not UTF-8 would not survive a QString.
        const std::string document = tavirel::FullPath(*line.document);
        QMetaObject::invokeMethod(
            &window, [&window, document] { window.OpenDocument(document); }, Qt::QueuedConnection);
    }
    // The end of the session closes the window as "Fermer" does.
    const tavirel::TerminationWatcher termination([&window] { window.RequestClose(); });
    QApplication::exec();
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Before the window could show it.
        std::fputs(tavirel::TrView("tavirel : Mémoire insuffisante.\n").data(), stderr);
        return 1;
    }
}
