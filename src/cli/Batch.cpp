/*
 * Worker threads claim file indexes from an atomic counter and park each outcome in a shared
 * table, while the calling thread takes the finished run that starts at the next index and hands
 * it to deliver. One mutex guards that table and its counters; OrderedOutput has its own, for the
 * stream the tasks write to and for the bar. The code here never holds both at once, and calls
 * task and deliver with neither held. Around each delivery, Release must come before deliver and
 * Delivered after it.
 */
#include "cli/Batch.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "convert/Translation.h"

namespace tavirel {
namespace {

using Clock = std::chrono::steady_clock;
// Also bounds each wait in RunBatch, so the time left is refreshed even while no file finishes.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Hours appear only when there are some, and the leading number isn't padded: 9 s gives "0:09", 65
// s "1:05", 3725 s "1:02:05".
std::string Duration(std::chrono::seconds time)
{
    const long long total = time.count();
    const long long hours = total / 3600;
    const long long minutes = total / 60 % 60;
    const long long seconds = total % 60;
    std::string text = hours > 0 ? std::to_string(hours) + ":" : "";
    const auto twoDigits = [](long long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    text += (hours > 0 ? twoDigits(minutes) : std::to_string(minutes)) + ":" + twoDigits(seconds);
    return text;
}

// Draws and erases the bar; erasing before anything else is written keeps
// the terminal's lines clean.
class ProgressBar {
public:
    ProgressBar(const ProgressSettings& settings, std::size_t total, std::ostream& out, std::ostream& err)
        : settings_(settings), total_(total), out_(out), err_(err), start_(Clock::now())
    {
        // A single file gets no bar. The function is tested before it is called because calling an
        // empty std::function throws.
        enabled_ = total > 1 && settings.terminalWidth && settings.terminalWidth() > 0;
    }
    ~ProgressBar() { hide(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void draw(std::size_t done)
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
        if (!enabled_ || elapsed < settings_.delay)
            return;
        // Asked again at each draw, since the terminal may have been resized.
        const int width = settings_.terminalWidth();
        if (width <= 0)
            return;
        // Text already written to out_ must reach the terminal before the bar does, or it could
        // land on the bar's line.
        out_.flush();
        // Goes back to the first column and erases the line before drawing. One column is left
        // free so that the terminal doesn't wrap, which a carriage return couldn't undo.
        err_ << "\r\x1b[K" << ProgressLine(done, total_, elapsed, width - 1) << std::flush;
        shown_ = true;
    }

    void hide()
    {
        // Keeps escape sequences out of standard error when no bar was ever drawn, as when it goes
        // to a file.
        if (!shown_)
            return;
        err_ << "\r\x1b[K" << std::flush;
        shown_ = false;
    }

private:
    const ProgressSettings& settings_;
    std::size_t total_;
    std::ostream& out_;
    std::ostream& err_;
    Clock::time_point start_;
    bool enabled_ = false;
    bool shown_ = false;
};

}  // namespace

void OrderedOutput::Write(std::size_t i, std::string_view text)
{
    std::unique_lock lock(mutex_);
    // An output stream that has failed stops the task just as Stop does.
    if (stopped_ || !out_)
        throw Interrupted{};  // nothing more can be shown
    if (i != next_) {
        std::string& held = held_[i];
        held += text;
        if (held.size() < HeldBytes)
            return;
        // The wait gives up the mutex, so other tasks can add or erase entries meanwhile; held
        // stays valid because std::map doesn't move its elements.
        turn_.wait(lock, [&] { return next_ == i || stopped_; });
        if (stopped_)
            throw Interrupted{};
        out_ << held;
        held_.erase(i);
        return;
    }
    out_ << text;
}

void OrderedOutput::Release(std::size_t i)
{
    const std::lock_guard lock(mutex_);
    // find, unlike operator[], adds no entry for a file that holds nothing.
    if (const auto held = held_.find(i); held != held_.end()) {
        out_ << held->second;
        held_.erase(held);
    }
}

void OrderedOutput::Delivered(std::size_t i)
{
    const std::lock_guard lock(mutex_);
    out_.flush();
    next_ = i + 1;
    // Several tasks may be waiting, each for its own index. Waking just one could pick a task
    // whose turn it isn't.
    turn_.notify_all();
}

void OrderedOutput::Stop()
{
    const std::lock_guard lock(mutex_);
    // Never reset, so an OrderedOutput serves one batch.
    stopped_ = true;
    turn_.notify_all();
}

std::string ProgressLine(std::size_t done, std::size_t total, std::chrono::milliseconds elapsed, int width)
{
    std::string left = "--:--";
    if (done > 0) {
        // Example: 3 files of 12 done in 6 s leave 6000 ms * 9 / 3 = 18 s, shown as "0:18". done
        // must not exceed total, as the subtraction is unsigned.
        const auto remaining = elapsed * static_cast<long long>(total - done) / static_cast<long long>(done);
        left = Duration(std::chrono::ceil<std::chrono::seconds>(remaining));
    }
    const std::string counts =
        " " + std::to_string(done) + "/" + std::to_string(total) + Tr(" fichiers, reste ") + left;
    // The 2 is for the brackets. With " 3/12 fichiers, reste 0:18" (26 characters) and a width of
    // 79, 51 columns remain, cut to 40, of which 40 * 3 / 12 = 10 are filled.
    const int barWidth = std::min(width - static_cast<int>(counts.size()) - 2, 40);
    // Too narrow for a useful bar: only the counts are given, without their leading space and cut
    // to the width. A negative width counts as 0 rather than becoming a huge size.
    if (barWidth < 10)
        return counts.substr(1, static_cast<std::size_t>(std::max(width, 0)));
    const auto filled = static_cast<int>(static_cast<long long>(barWidth) * static_cast<long long>(done) /
        static_cast<long long>(std::max<std::size_t>(total, 1)));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
        std::string(static_cast<std::size_t>(barWidth - filled), '.') + "]" + counts;
}

BatchEnd RunBatch(std::size_t count, unsigned jobs, const std::function<FileOutcome(std::size_t)>& task,
    const std::function<bool(std::size_t, const FileOutcome&)>& deliver, const ProgressSettings& progress,
    std::ostream& out, std::ostream& err, const std::function<int()>& interruption, OrderedOutput* ordered)
{
    const auto stopSignal = [&] { return interruption ? interruption() : 0; };
    std::mutex mutex;
    std::condition_variable finished;
    // A slot is empty until its file is done, and again once its outcome is taken.
    std::vector<std::optional<FileOutcome>> outcomes(count);
    std::atomic<std::size_t> nextToStart = 0;
    std::size_t done = 0;  // guarded by mutex
    std::size_t stopped = 0;  // workers that ended, guarded by mutex
    BatchEnd end;

    // Declared before the workers, so it is erased for good only after they are joined.
    ProgressBar bar(progress, count, out, err);
    {
        // jthread's destructor asks for a stop and joins, so every way out of this block waits for
        // the workers. What they use by reference is declared outside it and outlives them.
        std::vector<std::jthread> workers;
        // However the batch ends, no task waits for a turn that will not come
        // (destroyed before the workers are joined).
        struct StopOrdered {
            OrderedOutput* ordered;
            ~StopOrdered()
            {
                if (ordered != nullptr)
                    ordered->Stop();
            }
        } stopOrdered{ordered};
        // Delivers file i: false when the batch ends there.
        const auto deliverOne = [&](std::size_t i, const FileOutcome& outcome) {
            if (outcome.interrupted) {
                end.signal = stopSignal();
                return false;
            }
            // Counted before deliver is called: a file on which deliver returns false still
            // counts, an interrupted one doesn't.
            ++end.delivered;
            if (ordered != nullptr)
                ordered->Release(i);
            const bool goOn = deliver(i, outcome);
            if (ordered != nullptr)
                ordered->Delivered(i);
            return goOn;
        };
        // Tasks may be writing from their own threads, so the bar is drawn and erased under their
        // lock. That mutex isn't recursive: draw must not call back into ordered.
        const auto drawn = [&](auto draw) {
            if (ordered == nullptr)
                return draw();
            const std::lock_guard lock(ordered->mutex());
            draw();
        };
        const auto work = [&](std::stop_token stop) {
            while (!stop.stop_requested() && stopSignal() == 0) {
                // The counter may run past count, once per worker at most; such an index is only
                // compared, never used.
                const std::size_t i = nextToStart++;
                if (i >= count)
                    break;
                FileOutcome outcome = task(i);
                const std::lock_guard lock(mutex);
                outcomes[i] = std::move(outcome);
                ++done;
                finished.notify_one();
            }
            const std::lock_guard lock(mutex);
            // Tells the calling thread when no worker is left to fill the slot it waits for.
            ++stopped;
            finished.notify_one();
        };
        // At least one thread and no more than one per file: 8 jobs for 3 files give 3, 0 jobs
        // give 1. The inner max keeps clamp's bounds in order when count is 0.
        const auto threads =
            static_cast<std::size_t>(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1)));
        for (std::size_t t = 0; t < threads; ++t) {
            try {
                workers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // the system gives fewer threads: go on with those
            }
        }
        if (workers.empty()) {
            // Not even one thread (a tight memory limit): one file after the other, here.
            for (std::size_t i = 0; i < count && (end.signal = stopSignal()) == 0; ++i)
                if (!deliverOne(i, task(i)))
                    return end;
            return end;
        }

        drawn([&] { bar.draw(0); });
        auto nextRedraw = Clock::now() + kRedrawInterval;
        for (std::size_t next = 0; next < count;) {
            std::vector<FileOutcome> ready;
            std::size_t doneNow = 0;
            bool allStopped = false;
            {
                std::unique_lock lock(mutex);
                // Wakes for the next file in order, for the end of all workers or for the redraw
                // time; a later file finishing first doesn't end the wait.
                finished.wait_until(
                    lock, nextRedraw, [&] { return outcomes[next].has_value() || stopped == workers.size(); });
                // With next at 2 and files 2, 3 and 5 done, this takes 2 and 3; 5 stays until 4 is
                // done. Moving them out lets deliver run without the lock.
                for (std::size_t i = next; i < count && outcomes[i]; ++i) {
                    ready.push_back(std::move(*outcomes[i]));
                    outcomes[i].reset();
                }
                doneNow = done;
                allStopped = stopped == workers.size();
            }
            // The bar is left in place when these outcomes have nothing to print, which avoids
            // flicker.
            const bool prints = std::ranges::any_of(
                ready, [](const FileOutcome& o) { return o.failed || !o.output.empty() || !o.notes.empty(); });
            if (prints)
                drawn([&] { bar.hide(); });
            for (const FileOutcome& outcome : ready)
                if (!deliverOne(next++, outcome))
                    return end;  // the workers finish their current file and are joined
            if (allStopped && ready.empty())
                break;  // interrupted: what was started is delivered
            // After a print the bar was erased, so it is put back at once instead of at the next
            // interval.
            if (prints || Clock::now() >= nextRedraw) {
                drawn([&] { bar.draw(doneNow); });
                nextRedraw = Clock::now() + kRedrawInterval;
            }
        }
    }
    // Only the break above gets here with files undelivered. A signal that comes after the last
    // delivery is not reported.
    if (end.delivered < count)
        end.signal = stopSignal();
    return end;
}

}  // namespace tavirel
