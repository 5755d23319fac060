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
    std::string error;  // the French message, when the file failed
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

// Runs task(i) for every i below count on at most jobs threads (never raising:
// task turns errors into outcomes). deliver(i, outcome) is called on this
// thread in increasing i and may write to out and err; it returns false to
// stop the batch, the files not yet started being skipped.
void RunBatch(std::size_t count, unsigned jobs, const std::function<FileOutcome(std::size_t)>& task,
    const std::function<bool(std::size_t, const FileOutcome&)>& deliver, const ProgressSettings& progress,
    std::ostream& out, std::ostream& err);

}  // namespace tavirel
