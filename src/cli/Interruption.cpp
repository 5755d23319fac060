#include "cli/Interruption.h"

#include <signal.h>

#include <csignal>

namespace tavirel {
namespace {

// The one piece of process-wide state a signal handler may touch.
volatile std::sig_atomic_t caught = 0;

extern "C" void NoteSignal(int signal) { caught = signal; }

}  // namespace

void CatchInterruptions()
{
    struct sigaction action { };
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a read or write in flight goes on
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int InterruptingSignal() { return caught; }

}  // namespace tavirel
