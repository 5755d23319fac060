#pragma once
// Desktop sessions end programs with SIGTERM. The signal is blocked in every
// thread and read from a signalfd by the event loop, so that it closes the
// window as "Fermer" does, between two events, and the program ends normally.

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace tavirel {

// Blocks SIGTERM in the calling thread and in every thread it starts later.
// Must run first in main, before Qt starts any thread.
void BlockTerminationSignal();

// Calls onTerminate from the event loop each time SIGTERM arrives. Without a
// signalfd, SIGTERM is unblocked again and ends the program as by default.
class TerminationWatcher : public QObject {
    Q_OBJECT

public:
    explicit TerminationWatcher(std::function<void()> onTerminate, QObject* parent = nullptr);
    ~TerminationWatcher() override;
    TerminationWatcher(const TerminationWatcher&) = delete;
    TerminationWatcher& operator=(const TerminationWatcher&) = delete;

private:
    void Read();

    std::function<void()> onTerminate_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;  // a child of this object
};

}  // namespace tavirel
