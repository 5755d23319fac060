#pragma once
// Runs one task per file on several threads and hands the results back on
// the calling thread in the order the files were named, with a progress bar
// on standard error when that is a terminal and the batch lasts.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>

namespace tavirel {

// What the task of one file gave.
struct FileOutcome {
    std::string output;  // printed on standard output
    std::string notes;  // printed on standard error, whole lines, even when the file succeeded
    std::string error;  // the French message, when the file failed
    std::string reason;  // the same message without the file's name
    bool failed = false;
    // The task stopped because a signal asked the batch to stop: the file
    // is not done, and nothing of its outcome is told.
    bool interrupted = false;
};

// Raised by a task that stops because its batch is asked to stop.
struct Interrupted { };

// Standard output of a batch whose tasks write as they go, in the files'
// order, so that no file's output is held whole: what the task of file i
// writes goes straight out once every file before it is delivered, and is
// held until then, up to HeldBytes, beyond which the task waits for its
// turn. RunBatch, given it, writes the rest of each file's output when it
// delivers it, and draws its progress bar under the same lock.
class OrderedOutput {
public:
    static constexpr std::size_t HeldBytes = std::size_t{1} << 20;

    explicit OrderedOutput(std::ostream& out) : out_(out) { }

    // Called by the task of file i. Raises Interrupted once the batch has
    // stopped (see Stop), the text then going nowhere.
    void Write(std::size_t i, std::string_view text);
    // Writes what file i holds, once its task has ended and the files
    // before it are delivered.
    void Release(std::size_t i);
    // Gives the turn to the file after i, once i is delivered.
    void Delivered(std::size_t i);
    // Ends every wait: the batch has stopped.
    void Stop();
    std::mutex& mutex() { return mutex_; }

private:
    std::ostream& out_;
    std::mutex mutex_;
    std::condition_variable turn_;
    std::size_t next_ = 0;  // the file whose output goes straight out
    std::map<std::size_t, std::string> held_;
    bool stopped_ = false;
};

struct ProgressSettings {
    // The width of the terminal standard error is, or 0 when it is not one.
    std::function<int()> terminalWidth;
    // A batch that ends sooner shows no bar at all.
    std::chrono::milliseconds delay{1000};
};

// One line of the progress bar, at most width columns: a bar, the files done
// out of the total and the time left, estimated from the pace so far.
std::string ProgressLine(std::size_t done, std::size_t total, std::chrono::milliseconds elapsed, int width);

// How a batch ended: how many files were handed to deliver, in order, and
// the signal that stopped it early (0 when none did).
struct BatchEnd {
    std::size_t delivered = 0;
    int signal = 0;
};

// Runs task(i) for every i below count on at most jobs threads (never raising:
// task turns errors into outcomes). deliver(i, outcome) is called on this
// thread in increasing i and may write to out and err; it returns false to
// stop the batch, the files not yet started being skipped. interruption,
// when given, returns the signal that asks the batch to stop (or 0): then no
// file is started any more, and the files in flight finish and are delivered
// (a file whose outcome is interrupted is not, and ends the batch). ordered,
// when given, is the output the tasks write to (see OrderedOutput).
BatchEnd RunBatch(std::size_t count, unsigned jobs, const std::function<FileOutcome(std::size_t)>& task,
    const std::function<bool(std::size_t, const FileOutcome&)>& deliver, const ProgressSettings& progress,
    std::ostream& out, std::ostream& err, const std::function<int()>& interruption = {},
    OrderedOutput* ordered = nullptr);

}  // namespace tavirel
