// The built program itself: --help, --version and wrong options answer on
// the terminal without a display, and the window without one says so; started on the offscreen platform it stays up,
// with or without a document to open, and a SIGTERM, as a desktop session sends when it ends, closes it as "Fermer"
// does, with exit status 0.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Turns a raw waitpid status into words for failure messages. The exit code and the signal number
// are meaningful only after the matching WIFEXITED or WIFSIGNALED test, hence the order. A program
// ended by SIGTERM reads "signal 15".
std::string Describe(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

struct Finished {
    // The raw value from waitpid, not the exit code: read it through the WIFEXITED and WEXITSTATUS
    // macros.
    int status = 0;
    std::string out;
    std::string err;
};

// Runs the program to its end with no display at all, reading what it prints.
Finished RunWithoutDisplay(const std::vector<std::string>& arguments)
{
    const tavirel::testing::TempDir folder;
    // Output goes to files rather than pipes, so the parent can simply wait for the end: a full
    // pipe that nobody reads would block the program.
    const std::string out = folder / "out";
    const std::string err = folder / "err";
    const pid_t pid = ::fork();
    // Environment changes made in the child leave the test process untouched. The alarm survives
    // execv, so a program that hangs is ended by SIGALRM after 30 seconds instead of blocking
    // waitpid forever.
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::alarm(30);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // The first entry is the program's own name, by convention. The casts are needed because
        // execv takes pointers to non-const char, though it doesn't modify the strings.
        std::vector<char*> argv{const_cast<char*>(TAVIREL_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        // The null pointer marks the end of the list for execv, which returns only when it fails.
        // The child then leaves through _exit, which skips the exit handlers and buffered output
        // copied from the test process.
        argv.push_back(nullptr);
        ::execv(TAVIREL_PROGRAM, argv.data());
        ::_exit(127);
    }
    Finished finished;
    ::waitpid(pid, &finished.status, 0);
    // Read after waitpid, when the program has finished writing, and while the temporary folder is
    // still in scope.
    finished.out = tavirel::testing::ReadBytes(out);
    finished.err = tavirel::testing::ReadBytes(err);
    return finished;
}

TEST(ProgramTest, HelpAndVersionAnswerWithoutADisplay)
{
    // This helper removes the display variables but keeps the rest of the inherited environment,
    // so the French text relies on the locale the tests run under.
    const Finished help = RunWithoutDisplay({"--help"});
    EXPECT_TRUE(WIFEXITED(help.status) && WEXITSTATUS(help.status) == 0) << Describe(help.status);
    EXPECT_TRUE(help.out.starts_with("Utilisation : tavirel [FICHIER]\n")) << help.out;
    EXPECT_EQ(help.err, "");

    // The option is honoured even after a document name, and the document need not exist.
    const Finished version = RunWithoutDisplay({"modele.rtf", "--version"});
    EXPECT_TRUE(WIFEXITED(version.status) && WEXITSTATUS(version.status) == 0) << Describe(version.status);
    EXPECT_EQ(version.out, "tavirel " TAVIREL_VERSION "\n");
}

// Runs the program to its end with exactly the given environment.
Finished RunWithEnvironment(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    const tavirel::testing::TempDir folder;
    const std::string out = folder / "out";
    const std::string err = folder / "err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(30);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        // Relative names such as "modele.rtf" are looked up in the fresh folder. Status 126 tells
        // a failed chdir from a failed execve, which gives 127.
        if (::chdir(folder.path().c_str()) != 0)
            ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(TAVIREL_PROGRAM)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // This list becomes the program's entire environment. Nothing is inherited, so DISPLAY,
        // LANG or HOME exist only if the caller names them.
        std::vector<char*> envp;
        for (const std::string& variable : environment)
            envp.push_back(const_cast<char*>(variable.c_str()));
        envp.push_back(nullptr);
        ::execve(TAVIREL_PROGRAM, argv.data(), envp.data());
        ::_exit(127);
    }
    Finished finished;
    ::waitpid(pid, &finished.status, 0);
    finished.out = tavirel::testing::ReadBytes(out);
    finished.err = tavirel::testing::ReadBytes(err);
    return finished;
}

TEST(ProgramTest, WithoutADisplayTheWindowSaysSoInFrenchAndEndsWithStatusOne)
{
    const std::string message = "tavirel : aucun affichage graphique n'est disponible (DISPLAY n'est pas défini).\n";
    const std::string french = "LC_MESSAGES=fr_FR.UTF-8";
    // The first case has no DISPLAY at all. The second has an empty one, which counts as not set,
    // and a LANG that LC_MESSAGES overrides. In the third, the -platform option wins over the
    // offscreen variable, a Wayland display doesn't help, and "--" makes "-x.rtf" a document
    // rather than an option.
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> environment;
    } cases[] = {
        {{}, {french}},
        {{"modele.rtf"}, {"DISPLAY=", "LANG=C.UTF-8", french}},
        {{"-platform", "xcb", "--", "-x.rtf"}, {"QT_QPA_PLATFORM=offscreen", "WAYLAND_DISPLAY=wayland-0", french}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + ::testing::PrintToString(c.environment));
        const Finished run = RunWithEnvironment(c.arguments, c.environment);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << Describe(run.status);
        // The comparison is exact, so any extra line on the error output, from Qt for instance,
        // fails the test.
        EXPECT_EQ(run.err, message);
        EXPECT_EQ(run.out, "");
    }

    // The command line is read first: help, version and wrong options answer
    // as with a display, even with Qt's options among them.
    const Finished help = RunWithEnvironment({"-platform", "xcb", "--help"}, {french});
    EXPECT_TRUE(WIFEXITED(help.status) && WEXITSTATUS(help.status) == 0) << Describe(help.status);
    EXPECT_TRUE(help.out.starts_with("Utilisation : tavirel [FICHIER]\n")) << help.out;
    const Finished version = RunWithEnvironment({"--version"}, {});
    EXPECT_EQ(version.out, "tavirel " TAVIREL_VERSION "\n");
    const Finished wrong = RunWithEnvironment({"--foo"}, {french});
    // Status 2 sets a wrong command line apart from the missing display, which gives 1.
    EXPECT_TRUE(WIFEXITED(wrong.status) && WEXITSTATUS(wrong.status) == 2) << Describe(wrong.status);
    EXPECT_EQ(wrong.err, "tavirel : option inconnue « --foo »\nEssayez « tavirel --help » pour plus d'informations.\n");
}

TEST(ProgramTest, EnglishForEveryLocaleButFrench)
{
    // No locale at all, an English one, and the C locale with LANGUAGE asking for French: LC_ALL=C
    // has to win over LANGUAGE, as it does in gettext.
    for (const std::vector<std::string>& environment :
        {std::vector<std::string>{}, {"LANG=en_US.UTF-8"}, {"LC_ALL=C", "LANGUAGE=fr"}}) {
        SCOPED_TRACE(::testing::PrintToString(environment));
        const Finished run = RunWithEnvironment({}, environment);
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << Describe(run.status);
        EXPECT_EQ(run.err, "tavirel: no graphical display is available (DISPLAY is not set).\n");
        const Finished help = RunWithEnvironment({"--help"}, environment);
        EXPECT_TRUE(help.out.starts_with("Usage: tavirel [FILE]\n")) << help.out;
        const Finished wrong = RunWithEnvironment({"--foo"}, environment);
        EXPECT_EQ(wrong.err, "tavirel: unknown option '--foo'\nTry 'tavirel --help' for more information.\n");
    }
}

TEST(ProgramTest, AnUnknownOptionIsAWrongUsage)
{
    const tavirel::testing::TempDir home;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The offscreen platform needs no display, so status 2 can't be confused with the
    // missing-display failure.
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", home.path().c_str(), 1);
        ::alarm(30);
        // The usage message is thrown away here, as this test looks at the exit status alone.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::execl(TAVIREL_PROGRAM, TAVIREL_PROGRAM, "--plein-ecran", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << Describe(status);
}

// Whether the process's blocked-signal mask (SigBlk in /proc) holds SIGTERM.
bool BlocksSigterm(pid_t pid)
{
    // If the process is gone the file can't be opened, the loop reads nothing and the answer is
    // false.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    // The mask is hexadecimal with signal n at bit n - 1. SIGTERM is 15, so a mask of 4000 shifted
    // right by 14 gives 1. The tab after "SigBlk:" is skipped by stoull as white space.
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("SigBlk:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
    return false;
}

TEST(ProgramTest, StaysUpUntilASigtermEndsItWithStatusZero)
{
    // The second start opens a missing document: its error box is up when
    // the session ends.
    for (const char* document : {static_cast<const char*>(nullptr), "absent.rtf"}) {
        SCOPED_TRACE(document ? document : "no document");
        const tavirel::testing::TempDir home;
        // Keeps the program's settings inside the temporary home, so the user's own are neither
        // read nor changed.
        const std::string config = home / "config";
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("HOME", home.path().c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            // The new home holds no "absent.rtf", which makes the document missing. When document
            // is null, it ends execl's argument list itself and the program starts without
            // arguments.
            if (::chdir(home.path().c_str()) != 0)
                ::_exit(126);
            ::execl(TAVIREL_PROGRAM, TAVIREL_PROGRAM, document, static_cast<char*>(nullptr));
            ::_exit(127);
        }

        // Ready once it holds SIGTERM back for its event loop to read: from
        // then on the signal waits for the window instead of killing it.
        int status = 0;
        const auto ready = std::chrono::steady_clock::now() + 15s;
        // Waits until SIGTERM is blocked, the program ends, or 15 seconds pass. With WNOHANG,
        // waitpid returns 0 while the child is still running.
        while (!BlocksSigterm(pid) && ::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < ready)
            std::this_thread::sleep_for(5ms);
        // If the loop above already collected the child, this call returns -1 instead of 0, and
        // status still holds the value to describe.
        ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "ended on its own: " << Describe(status);
        ASSERT_TRUE(BlocksSigterm(pid)) << "never got ready";

        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        // Promptly, with room for a sanitizer build's slow exit.
        const auto deadline = std::chrono::steady_clock::now() + 15s;
        pid_t ended = 0;
        // The assignment keeps the result for the check below: 0 means the time ran out, the pid
        // means the program ended and status is filled in.
        while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        // SIGKILL can't be blocked, so the wait that follows ends and no process is left behind by
        // the failed test.
        if (ended == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            FAIL() << "still running after SIGTERM";
        }
        // A normal exit is required: the default action of SIGTERM would show up here as "signal
        // 15".
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Describe(status);
    }
}

}  // namespace
