#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <new>

#include "cli/Cli.h"
#include "cli/DescriptorOutput.h"
#include "cli/Interruption.h"
#include "convert/Translation.h"
#include "session/SettingsLocation.h"

namespace {

int StandardErrorWidth()
{
    winsize size{};
    if (::isatty(STDERR_FILENO) != 1)
        return 0;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

}  // namespace

int main(int argc, char** argv)
{
    // System reasons ("Aucun espace disponible sur le périphérique") in the
    // user's language and character set; numbers are read from LC_NUMERIC
    // apart, so the C locale's number format stays the default.
    std::setlocale(LC_MESSAGES, "");
    std::setlocale(LC_CTYPE, "");
    // Beyond a file-size limit a write then fails with its error, and the
    // save removes its temporary file, instead of the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    tavirel::CatchInterruptions();

    tavirel::DescriptorBuffer outBuffer(STDOUT_FILENO);
    tavirel::DescriptorBuffer errBuffer(STDERR_FILENO);
    std::ostream out(&outBuffer);
    std::ostream err(&errBuffer);
    try {
        tavirel::CliEnvironment environment;
        environment.numbers = tavirel::NumberFormatFromEnvironment();
        environment.settingsPath = tavirel::ChooseSettingsPath(tavirel::ExecutableDirectory());
        environment.processors = tavirel::AvailableProcessors();
        environment.progress.terminalWidth = StandardErrorWidth;
        environment.interruption = tavirel::InterruptingSignal;
        return tavirel::RunCli(std::vector<std::string>(argv + 1, argv + argc), environment, out, err);
    } catch (const std::bad_alloc&) {
        err << tavirel::TrView("Mémoire insuffisante") << ".\n" << std::flush;
        return 1;
    }
}
