#include "app/ProcessSetup.h"

#include <clocale>
#include <csignal>

namespace tavirel {

void PrepareProcess()
{
    std::signal(SIGXFSZ, SIG_IGN);
    // Numbers are never read through the C library: their separators come
    // from the user's locale, explicitly.
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
}

}  // namespace tavirel
