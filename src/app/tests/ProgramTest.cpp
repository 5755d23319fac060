// The built program itself: started on the offscreen platform it stays up,
// and a SIGTERM, as a desktop session sends when it ends, closes it as
// "Fermer" does, with exit status 0.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

namespace {

using namespace std::chrono_literals;

std::string Describe(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

TEST(ProgramTest, StaysUpUntilASigtermEndsItWithStatusZero)
{
    const tavirel::testing::TempDir home;
    const std::string config = home / "config";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::execl(TAVIREL_PROGRAM, TAVIREL_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }

    std::this_thread::sleep_for(1500ms);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended on its own: " << Describe(status);

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Promptly, with room for a sanitizer build's slow exit.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "still running after SIGTERM";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
}

}  // namespace
