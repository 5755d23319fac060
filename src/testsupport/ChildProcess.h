#pragma once
// Runs a piece of a test in a child process with a time limit, so that a
// call that blocks, a resource limit or a process-wide setting (umask, file
// size limit, signal disposition) never reaches the test process itself.

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "convert/Error.h"
#include "convert/Utf.h"

namespace tavirel::testing {

// Whether this build runs under AddressSanitizer, whose memory use and
// reserved address space make memory limits and measures meaningless.
inline constexpr bool kUnderAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

// Runs work in a child process killed after seconds. Gives what work
// returned, "error: " and the message of an Error it raised, or how the child
// ended otherwise ("timed out", "killed by signal N", ...).
inline std::string InChild(const std::function<std::string()>& work, unsigned seconds = 20)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no child";
    if (child == 0) {
        ::close(out[0]);
        ::alarm(seconds);
        std::string result;
        try {
            result = work();
        } catch (const Error& e) {
            result = "error: " + ToUtf8(e.message());
        } catch (const std::exception& e) {
            result = std::string("exception: ") + e.what();
        }
        for (std::size_t at = 0; at < result.size();) {
            const ssize_t n = ::write(out[1], result.data() + at, result.size() - at);
            if (n <= 0)
                break;
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(out[1]);
    std::string result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n > 0)
            result.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return WTERMSIG(status) == SIGALRM ? "timed out" : "killed by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return result;
}

// The expected result of InChild for an Error with this message.
inline std::string ErrorResult(const std::u16string& message) { return "error: " + ToUtf8(message); }

// The system's reason for an error number, as the C library gives it.
inline std::u16string Reason(int errorNumber) { return FromUtf8(std::strerror(errorNumber)); }

}  // namespace tavirel::testing
