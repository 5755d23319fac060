// tavirel-cli run as a program: what its main sets up for the process
// (standard output checked, signals, the user's language, memory).

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

#include "keywords/MarginKeywords.h"
#include "testsupport/TestSupport.h"

using tavirel::testing::Listing;
using tavirel::testing::ReadBytes;
using tavirel::testing::TempDir;
using tavirel::testing::WriteBytes;

namespace {

// The default status of -1 is what a test sees when RunProgram could not make its pipes: it
// matches no exit status a program can give, so every expectation on 0, 1 or 2 fails.
struct ProgramRun {
    int status = -1;  // the exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Runs tavirel-cli with args under the given locale, its standard output
// going to outputPath when one is given; prepare runs in the child just
// before exec. Killed after 30 seconds.
ProgramRun RunProgram(const std::vector<std::string>& args, const std::string& locale,
    const std::string& outputPath = {}, const std::function<void()>& prepare = {})
{
    // Both pipes are close-on-exec. The copies dup2 puts on descriptors 1 and 2 lose that flag, so
    // the program inherits only those, and the reader meets end of file once they are closed.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    // The child never returns into the test: either execv replaces it, or _exit(127) ends it
    // without running the exit handlers it inherited from the test process.
    if (child == 0) {
        const int target = outputPath.empty() ? out[1] : ::open(outputPath.c_str(), O_WRONLY);
        ::dup2(target, STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::setenv("LC_ALL", locale.c_str(), 1);
        ::unsetenv("LANGUAGE");
        ::signal(SIGXFSZ, SIG_DFL);  // the program must ignore it by itself
        // Last before exec, so that prepare can undo what was set above: one test unsets LC_ALL,
        // another sets LANGUAGE. A limit set here binds the child alone, not the tests.
        if (prepare)
            prepare();
        std::vector<char*> argv{const_cast<char*>(TAVIREL_CLI_PATH)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        ::execv(TAVIREL_CLI_PATH, argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent has just closed its own write ends; with one still open here, read would never
    // report end of file and the loop would last until the deadline.
    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    // Counts the pipes that have not reached end of file; the loop ends when both have, or at the
    // deadline.
    int open = 2;
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // A wait of one second at most, so that the deadline is looked at again even when the
        // program writes nothing. A timeout (0) and an interrupted poll (-1) both just go round
        // again.
        if (::poll(fds, 2, 1000) <= 0)
            continue;
        // Both pipes are drained in turn: reading one to its end first could leave the program
        // blocked on the other once that was full.
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, POLLHUP included: a pipe closed by the program has no
            // POLLIN, yet must be read to get the 0 that closes it here.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                // poll skips a negative descriptor, and the loop over fds below takes it as
                // already closed.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // A pipe still open here means the deadline passed. Without the kill, waitpid would wait for
    // as long as the program hangs; with it, the status becomes 128 + 9 = 137.
    if (open > 0)
        ::kill(child, SIGKILL);
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Whether glibc can speak French here: the locale and its message catalogue.
bool FrenchSystemTexts()
{
    // newlocale gives null when the locale is not installed, and leaves the locale of the test
    // process as it is.
    const locale_t french = ::newlocale(LC_MESSAGES_MASK, "fr_FR.UTF-8", static_cast<locale_t>(nullptr));
    if (french == static_cast<locale_t>(nullptr))
        return false;
    ::freelocale(french);
    // The locale can be installed without its catalogue, and glibc then gives its reasons in
    // English, so both are needed.
    return std::filesystem::exists("/usr/share/locale/fr/LC_MESSAGES/libc.mo");
}

// The widths are in twips, 1440 to the inch: 12240 is 8.5 inches, or 21.59 cm, the figure the
// tests expect. There is no paperh, which lets a test see how an absent value is shown.
const std::string kDocument = "{\\rtf1\\paperw12240\\margl1800 a\\par}\n";

// GoogleTest builds a new fixture for each test, so each has its own folder with a fresh in.rtf to
// rewrite.
class CliProgram : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir because its initializer uses dir, and members are initialized in the
    // order they are declared.
    std::string input = dir / "in.rtf";
    void SetUp() override { WriteBytes(input, kDocument); }
};

}  // namespace

TEST_F(CliProgram, AFailedWriteToStandardOutputIsAnError)
{
    // One file, several files, the help and the version: each must notice the failure. /dev/full
    // accepts being opened and refuses each write with ENOSPC, the reason expected below.
    for (const auto& args :
        std::vector<std::vector<std::string>>{{"show", input}, {"show", input, input}, {"--help"}, {"--version"}}) {
        SCOPED_TRACE(args.front());
        const ProgramRun run = RunProgram(args, "C", "/dev/full");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "Error writing to standard output. No space left on device.\n");
    }
}

TEST_F(CliProgram, SystemReasonsFollowTheUserLanguage)
{
    const std::string missing = dir / "missing.rtf";
    // The C locale speaks English throughout, never half French.
    ProgramRun run = RunProgram({"show", missing}, "C");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot open the file \"" + missing + "\". No such file or directory.\n");

    // Skipped only from here on, so the checks in English above run on every system.
    if (!FrenchSystemTexts())
        GTEST_SKIP() << "no fr_FR.UTF-8 locale or no French glibc messages (Debian package libc-l10n)";
    run = RunProgram({"show", missing}, "fr_FR.UTF-8");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Impossible d'ouvrir le fichier \"" + missing + "\". Aucun fichier ou dossier de ce type.\n");
    run = RunProgram({"show", input}, "fr_FR.UTF-8", "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Erreur d'écriture sur la sortie standard. Aucun espace disponible sur le périphérique.\n");
    // Messages in French under an ASCII character set: every reason still
    // comes in UTF-8, as the engine's always did ("p?riph?rique" before).
    run = RunProgram({"show", input}, "C", "/dev/full", [] {
        ::unsetenv("LC_ALL");
        ::setenv("LANG", "C", 1);
        ::setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    });
    // LC_ALL outranks the other variables, so prepare had to unset it for LC_MESSAGES to count;
    // LANG=C then leaves the character set at ASCII.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Erreur d'écriture sur la sortie standard. Aucun espace disponible sur le périphérique.\n");
}

TEST_F(CliProgram, AFileSizeLimitGivesTheWriteError)
{
    // More than 20000 bytes, so that the rewritten copy cannot fit under the limit of 4096. The
    // limit is set in the child, after this file is written.
    WriteBytes(input, "{\\rtf1\\paperw12240 " + std::string(20000, 'x') + "}\n");
    const ProgramRun run = RunProgram({"apply", input, "-o", dir / "out.rtf", "--paperw=11906"}, "fr_FR.UTF-8", {}, [] {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.status, 1) << run.err;  // not 128 + SIGXFSZ
    EXPECT_TRUE(run.err.starts_with("Erreur d'écriture")) << run.err;
    // Neither out.rtf nor a temporary file is left beside the input.
    EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"in.rtf"});
}

TEST_F(CliProgram, RunningOutOfMemoryGivesAFrenchMessage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // A 300 MB document under a 256 MB address space: reading it whole cannot
    // fit; reading it as a stream may succeed. Either way, never std::bad_alloc.
    const std::string large = dir / "large.rtf";
    WriteBytes(large, "{\\rtf1\\paperw12240 ");
    // The file is extended with zero bytes up to 300,000,000, which most file systems store as a
    // hole, so the test needs little disk space.
    std::filesystem::resize_file(large, 300'000'000);
    const ProgramRun run = RunProgram({"show", large, input}, "fr_FR.UTF-8", {}, [] {
        // 256 << 20 is 268,435,456 bytes, less than the size of the file alone.
        const rlimit limit{256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    if (run.status != 0) {
        EXPECT_EQ(run.err, large + " : Mémoire insuffisante.\n");
    }
    // show writes one tab per keyword, so the listing of a document with one section has 15.
    // Success gives 30 tabs, hence 2; when the large file fails, in.rtf must still be shown, hence
    // 1.
    EXPECT_EQ(run.status == 0 ? 2 : 1, std::count(run.out.begin(), run.out.end(), '\t') / 15) << run.err;
}

TEST_F(CliProgram, FrenchForAFrenchLocaleAndEnglishForEveryOther)
{
    // English: the usage error, its usage text, the help and what show
    // prints, with no French.
    const std::string sections = dir / "sections.rtf";
    // margr sits inside a {\* destination, which brings the note "only in a destination". \sect
    // makes two sections, the first in landscape, and margtsxn, margl and margt are absent for the
    // checks below.
    WriteBytes(
        sections, "{\\rtf1{\\*\\unknown\\margr99}\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240 a\\sect\\sectd b}");
    for (const char* locale : {"C", "en_US.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        ProgramRun run = RunProgram({"show", "--bogus"}, locale);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "tavirel-cli: unknown option: --bogus\nTry 'tavirel-cli --help' for more information.\n");
        run = RunProgram({"--help"}, locale);
        EXPECT_TRUE(run.out.starts_with("Usage:\n")) << run.out;
        EXPECT_NE(run.out.find("Exit status: 0 if everything succeeded"), std::string::npos) << run.out;
        // " :" betrays French typography, which puts a space before a colon. It is looked for in
        // the help only, since the values show prints contain " :" in every language.
        for (const char* french : {"fichier", "é", " :"})
            EXPECT_EQ(run.out.find(french), std::string::npos) << french;
        for (const char* command : {"show", "apply", "check"}) {
            run = RunProgram({command, "--help"}, locale);
            EXPECT_TRUE(run.out.starts_with(std::string("Usage:\n  tavirel-cli ") + command)) << run.out;
            for (const char* french : {"FICHIER", "é", " :"})
                EXPECT_EQ(run.out.find(french), std::string::npos) << french;
        }
        run = RunProgram({"show", sections}, locale);
        EXPECT_NE(
            run.out.find("margr\t99 TWIPS :0.17 cm (only in a destination: no reader applies it)\n"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("section 1 (landscape)\n"), std::string::npos) << run.out;
        // 1134 twips are 2.00 cm. Neither section has margtsxn, so each counts as a difference:
        // two in the one file.
        run = RunProgram({"check", sections, "--margtsxn=1134"}, locale);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out,
            sections + ": section 1: margtsxn: absent (1440) instead of 1134 (2.00 cm)\n" + sections +
                ": section 2: margtsxn: absent (1440) instead of 1134 (2.00 cm)\n2 differences in 1 file of 1\n");
        const std::string out = dir / "out.rtf";
        // Asking for keywords the document lacks is no failure: without --complete they are
        // reported on standard error and the status stays 0.
        run = RunProgram({"apply", sections, "-o", out, "--force", "--margl=11cm", "--margt=1cm"}, locale);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err,
            "margl: missing from the document, nothing was changed (see --complete)\n"
            "margt: missing from the document, nothing was changed (see --complete)\n");
        run =
            RunProgram({"apply", sections, "-o", out, "--force", "--complete", "--margl=11cm", "--margr=11cm"}, locale);
        // 11 cm become 6237 twips, and 6237 + 6237 = 12474 exceeds the paper width of 12240.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
            sections +
                ": The page cannot exist: left margin 11.00 cm + right margin 11.00 cm ≥ paper width 21.59 cm "
                "(margl 6237 + margr 6237 ≥ paperw 12240); nothing is written (--force-page writes it all the same)\n");
        run = RunProgram({"check", sections, "--format", "A6"}, locale);
        EXPECT_TRUE(run.err.starts_with("tavirel-cli: --format: unknown format: A6 (A3,")) << run.err;
    }
    // French: a French locale, or LANGUAGE naming French first.
    ProgramRun run = RunProgram({"show", "--bogus"}, "fr_CA.UTF-8");
    EXPECT_EQ(
        run.err, "tavirel-cli : option inconnue : --bogus\nEssayez « tavirel-cli --help » pour plus d'informations.\n");
    // LANGUAGE has to be set in prepare, because RunProgram removes it from the environment first.
    run = RunProgram({"show", "--bogus"}, "en_US.UTF-8", {}, [] { ::setenv("LANGUAGE", "fr:en", 1); });
    EXPECT_TRUE(run.err.starts_with("tavirel-cli : option inconnue : --bogus\n")) << run.err;
    // ...but not under C, as the C library has it.
    run = RunProgram({"show", "--bogus"}, "C", {}, [] { ::setenv("LANGUAGE", "fr", 1); });
    EXPECT_TRUE(run.err.starts_with("tavirel-cli: unknown option: --bogus\n")) << run.err;
}

// "-" is standard input for show, check and apply, and standard output for
// apply -o -, whether standard input is a pipe or a file; a file named "-"
// is never made.
TEST_F(CliProgram, ADashIsStandardInputOrOutput)
{
    // The bytes are captured by copy, since the returned function outlives the call. They are
    // written before anyone reads, so they must fit in the pipe's buffer. The write end is closed
    // because the program would otherwise inherit it and never see its input end.
    const auto fromPipe = [](const std::string& bytes) {
        return [bytes] {
            int pipe[2];
            if (::pipe(pipe) != 0 || ::write(pipe[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                ::_exit(126);
            ::close(pipe[1]);
            ::dup2(pipe[0], STDIN_FILENO);
        };
    };
    // Running from dir means that a file wrongly named "-" would be created there, where the test
    // looks for it at the end.
    const auto fromFile = [this] {
        ::dup2(::open(input.c_str(), O_RDONLY), STDIN_FILENO);
        if (::chdir(dir.path().c_str()) != 0)
            ::_exit(126);
    };
    // Besides margl going from 1800 to 1000, the final "\n" of the input is expected as "\r\n".
    const std::string rewritten = "{\\rtf1\\paperw12240\\margl1000 a\\par}\r\n";
    // stdinOf runs again in the child of each RunProgram, so each of the three commands reads the
    // document from its start.
    for (const std::function<void()>& stdinOf : std::vector<std::function<void()>>{fromPipe(kDocument), fromFile}) {
        ProgramRun run = RunProgram({"show", "-"}, "fr_FR.UTF-8", {}, stdinOf);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with("paperw\t12240 TWIPS :21,59 cm\npaperh\t\nmargl\t1800 TWIPS")) << run.out;
        run = RunProgram({"check", "-", "--paperw=13000"}, "fr_FR.UTF-8", {}, stdinOf);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out,
            "- : section 1 : paperw : 12240 (21,59 cm) au lieu de 13000 (22,93 cm)\n"
            "1 différence dans 1 fichier sur 1\n");
        run = RunProgram({"apply", "-", "-o", "-", "--margl=1000"}, "fr_FR.UTF-8", {}, stdinOf);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, rewritten);
    }
    ProgramRun run = RunProgram({"apply", input, "-o", "-", "--margl=1000"}, "fr_FR.UTF-8", {}, [this] {
        if (::chdir(dir.path().c_str()) != 0)
            ::_exit(126);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, rewritten);
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
    // The bytes lack an RTF signature. Only "-" is named on standard error: in.rtf is read without
    // complaint, yet one failed file is enough for status 1.
    run = RunProgram({"show", "-j", "1", "-", input}, "fr_FR.UTF-8", {}, fromPipe("GIF89a"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "- : « - » n'est pas un document RTF.\n");
}

// SIGINT or SIGTERM during an in-place batch with backups: no file is
// started any more, the ones in flight finish, nothing hidden stays behind,
// standard error says how many were done and names the others, and the exit
// status is 128 + the signal.
TEST_F(CliProgram, AnInterruptedBatchStopsCleanlyAndSaysWhatWasNotDone)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A folder for each signal, so that the second round does not start from files already
        // rewritten or from old backups.
        TempDir folder;
        constexpr int kFiles = 3000;
        std::vector<std::string> args = {"apply", "--in-place", "--backup", "-j", "2", "--paperw=11906"};
        for (int i = 0; i < kFiles; ++i) {
            args.push_back(folder / (std::to_string(i) + ".rtf"));
            WriteBytes(args.back(), kDocument);
        }
        // RunProgram returns only when the program has ended, whereas this test needs the pid
        // while it runs, to send the signal.
        const pid_t child = ::fork();
        if (child == 0) {
            // A file rather than a pipe: nobody reads standard error during the run, and the names
            // of up to thousands of files could fill a pipe and block the program.
            const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, STDERR_FILENO);
            std::vector<char*> argv{const_cast<char*>(TAVIREL_CLI_PATH)};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(TAVIREL_CLI_PATH, argv.data());
            ::_exit(127);
        }
        // Once the batch has begun: when the first backup exists.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(folder / "0.rtf.bak") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The program must catch the signal and exit by itself, with 130 for SIGINT and 143 for
        // SIGTERM; the default action would end it by the signal instead.
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal";
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);

        int done = 0;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = folder / (std::to_string(i) + ".rtf");
            // Each file began as kDocument, and the new paperw changes its bytes, so different
            // contents mean the file was rewritten.
            if (ReadBytes(name) != kDocument) {
                ++done;
                EXPECT_EQ(ReadBytes(name + ".bak"), kDocument) << name;
            }
        }
        const std::string err = ReadBytes(dir / "err");
        const std::string name = signal == SIGINT ? "SIGINT" : "SIGTERM";
        // This also checks that the files done are the first ones, without a gap: with 41 done,
        // they are 0.rtf to 40.rtf and the first name listed is 41.rtf.
        EXPECT_TRUE(err.starts_with("Interrompu par " + name + " : " + std::to_string(done) +
            " fichier(s) traité(s) sur 3000 ; non traité(s) :\n" + folder / (std::to_string(done) + ".rtf") + "\n"))
            << err.substr(0, 300);
        EXPECT_LT(done, kFiles) << "the batch ended before the signal: the test proved nothing";
        for (const std::string& entry : Listing(folder.path()))
            EXPECT_FALSE(entry.starts_with(".")) << entry;
    }
}

// Under a low open-file limit, -j is lowered, with a word, instead of files
// failing with « Trop de fichiers ouverts ».
TEST_F(CliProgram, TheOpenFileLimitCapsTheFilesInFlight)
{
    std::vector<std::string> args = {"apply", "-d", dir / "out", "-j", "3000", "--paperw=11906"};
    std::filesystem::create_directory(dir / "out");
    for (int i = 0; i < 300; ++i) {
        args.push_back(dir / (std::to_string(i) + ".rtf"));
        WriteBytes(args.back(), kDocument);
    }
    const ProgramRun run = RunProgram(args, "C", {}, [] {
        // The hard limit is lowered along with the soft one, so an unprivileged program cannot
        // raise it again.
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    EXPECT_EQ(run.status, 0) << run.err.substr(0, 300);
    // Twelve files at 4 descriptors each take 48 of the 64, which leaves 16 for everything else
    // the process has open.
    EXPECT_EQ(
        run.err, "-j 3000 lowered to 12: the open file limit is 64 (ulimit -n) and each file in progress needs 4.\n");
    EXPECT_EQ(Listing(dir / "out").size(), 300u);
}

// The renames of an in-place rewrite with a backup are made durable: traced
// with strace, the backup's rename and the file's rename are each followed by
// an fsync of their folder, the backup's before the file is replaced.
TEST_F(CliProgram, RenamesAreFollowedByAnFsyncOfTheFolder)
{
    if (!std::filesystem::exists("/usr/bin/strace"))
        GTEST_SKIP() << "no strace";
    const std::string trace = dir / "trace";
    // prepare replaces the child with strace, which starts the program itself, so the execv of
    // RunProgram is not reached. The arguments given here repeat those of the traced command.
    const ProgramRun run = RunProgram({"apply", "--in-place", "--backup", "--paperw=11906", input}, "C", {}, [&] {
        // -f follows the threads and children too, and -o sends the trace to a file, so that
        // standard error keeps only messages.
        std::vector<std::string> args = {"/usr/bin/strace", "-f", "-qq", "-o", trace, "-e",
            "trace=rename,renameat,renameat2,openat,fsync", TAVIREL_CLI_PATH, "apply", "--in-place", "--backup",
            "--paperw=11906", input};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
    });
    // Some systems, containers among them, forbid ptrace; that says nothing about the renames, so
    // the test is skipped.
    if (run.status != 0 && run.err.find("ptrace") != std::string::npos)
        GTEST_SKIP() << "strace cannot trace here: " << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    // Each rename, then the descriptor of the folder opened after it, then its fsync.
    std::istringstream lines(ReadBytes(trace));
    std::vector<std::string> steps;
    std::string folderFd;
    bool afterRename = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("rename") != std::string::npos) {
            // The closing quote in the pattern ties .bak to the end of a traced path, so a
            // temporary name that merely contains .bak does not count.
            steps.push_back(line.find(".bak\"") != std::string::npos ? "rename backup" : "rename file");
            afterRename = true;
        }
        // The descriptor is what follows the last " = ": a line ending in "O_DIRECTORY) = 7" gives
        // "7", and only "fsync(7)" is then accepted. An fsync of the file's own data before the
        // rename is ignored, as folderFd is still empty.
        if (afterRename && line.find("O_DIRECTORY") != std::string::npos && line.find(" = ") != std::string::npos)
            folderFd = line.substr(line.rfind(" = ") + 3);
        if (!folderFd.empty() && line.find("fsync(" + folderFd + ")") != std::string::npos) {
            steps.push_back("fsync folder");
            // Both are reset so that the next rename needs a folder opened and synced after it,
            // and cannot borrow this one.
            folderFd.clear();
            afterRename = false;
        }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"rename backup", "fsync folder", "rename file", "fsync folder"}));
}

// "--files-from -" reads the names on standard input.
TEST_F(CliProgram, FilesFromStandardInput)
{
    // The same file is listed twice on purpose: it must be shown twice.
    WriteBytes(dir / "list", input + "\n" + input + "\n");
    const ProgramRun run = RunProgram({"show", "-H", "--files-from", "-"}, "C", {}, [&] {
        const int list = ::open((dir / "list").c_str(), O_RDONLY);
        ::dup2(list, STDIN_FILENO);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    // Each file gives the line of its name, then one line per keyword, hence MarginCount + 1 for
    // each of the two.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2 * (tavirel::MarginCount + 1)) << run.out;
    EXPECT_TRUE(run.out.starts_with(input + "\npaperw\t12240")) << run.out;
}
