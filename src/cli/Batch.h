#pragma once
// Runs one task per file on several threads and hands the results back on
// the calling thread in the order the files were named, with a progress bar
// on standard error when that is a terminal and the batch lasts.

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace tavirel {

// What the task of one file gave.
struct FileOutcome {
    std::string output;  // printed on standard output
    std::string notes;  // printed on standard error, whole lines, even when the file succeeded
    std::string error;  // the French message, when the file failed
    std::string reason;  // the same message without the file's name
    bool failed = false;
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
// file is started any more, and the files in flight finish and are delivered.
BatchEnd RunBatch(std::size_t count, unsigned jobs, const std::function<FileOutcome(std::size_t)>& task,
    const std::function<bool(std::size_t, const FileOutcome&)>& deliver, const ProgressSettings& progress,
    std::ostream& out, std::ostream& err, const std::function<int()>& interruption = {});

}  // namespace tavirel
