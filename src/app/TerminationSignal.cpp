/*
 * Turns SIGTERM into a call from the Qt event loop. BlockTerminationSignal keeps the signal
 * pending instead of ending the process, which signalfd needs in order to see it; the watcher's
 * descriptor then becomes readable, the notifier calls Read, and Read empties it and calls
 * onTerminate_.
 */
#include "app/TerminationSignal.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

namespace tavirel {

namespace {

sigset_t TerminationSet()
{
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

void BlockTerminationSignal()
{
    const sigset_t set = TerminationSet();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationWatcher::TerminationWatcher(std::function<void()> onTerminate, QObject* parent)
    : QObject(parent), onTerminate_(std::move(onTerminate))
{
    const sigset_t set = TerminationSet();
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        return;
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationWatcher::Read);
}

TerminationWatcher::~TerminationWatcher()
{
    if (fd_ >= 0) {
        // The notifier is a child, destroyed after this body, so it must stop watching before its
        // descriptor is closed.
        notifier_->setEnabled(false);
        ::close(fd_);
    }
}

void TerminationWatcher::Read()
{
    // Several signals may have arrived since the last event: one call is enough.
    signalfd_siginfo info{};
    bool received = false;
    for (;;) {
        const ssize_t n = ::read(fd_, &info, sizeof info);
        if (n == static_cast<ssize_t>(sizeof info)) {
            received = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Once emptied, the non-blocking descriptor fails with EAGAIN and ends the loop here.
        break;
    }
    if (received)
        onTerminate_();
}

}  // namespace tavirel
