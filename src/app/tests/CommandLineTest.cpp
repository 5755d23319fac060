// The window's command line, and what its process needs of the C library.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CommandLine.h"
#include "app/ProcessSetup.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using Action = WindowCommandLine::Action;

TEST(WindowCommandLineTest, TheFirstFileIsOpenedAndTheOthersIgnored)
{
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::optional<std::string> document;
    } cases[] = {
        {{}, Action::OpenWindow, std::nullopt},
        {{"modele.rtf"}, Action::OpenWindow, "modele.rtf"},
        {{"/tmp/a b.rtf", "autre.rtf", "encore"}, Action::OpenWindow, "/tmp/a b.rtf"},
        {{"-"}, Action::OpenWindow, "-"},
        {{"--", "--help"}, Action::OpenWindow, "--help"},
        {{"--", "-x.rtf", "--version"}, Action::OpenWindow, "-x.rtf"},
        {{"file:///tmp/mes%20mod%C3%A8les/lettre.rtf"}, Action::OpenWindow, "/tmp/mes modèles/lettre.rtf"},
        // A name that is not UTF-8 keeps its bytes, given as such or in a URL.
        {{"/tmp/lat\xE9.rtf"}, Action::OpenWindow, "/tmp/lat\xE9.rtf"},
        {{"file:///tmp/lat%E9.rtf"}, Action::OpenWindow, "/tmp/lat\xE9.rtf"},
        {{"--help"}, Action::ShowHelp, std::nullopt},
        {{"a.rtf", "-h"}, Action::ShowHelp, std::nullopt},
        {{"--version", "--help"}, Action::ShowVersion, std::nullopt},
        {{"a.rtf", "--version"}, Action::ShowVersion, std::nullopt},
    };
    // AsksForHelpOrVersion must agree with the full parser on each row, so it too has to stop at
    // --: the arguments -- and --help name a document, not a request for help. Of two such options
    // the first one wins, as in --version --help.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const WindowCommandLine line = ParseWindowCommandLine(c.arguments);
        EXPECT_EQ(line.action, c.action);
        EXPECT_EQ(line.document, c.document);
        EXPECT_EQ(AsksForHelpOrVersion(c.arguments), c.action != Action::OpenWindow);
    }
}

TEST(WindowCommandLineTest, AnUnknownOptionIsRefusedInFrench)
{
    const WindowCommandLine line = ParseWindowCommandLine({"a.rtf", "--fichier=b.rtf"});
    EXPECT_EQ(line.action, Action::Refuse);
    EXPECT_EQ(line.message,
        "tavirel : option inconnue « --fichier=b.rtf »\nEssayez « tavirel --help » pour plus d'informations.\n");
    // The shortcut answers no for a refused line, so the refusal itself has to come from the
    // parser.
    EXPECT_FALSE(AsksForHelpOrVersion({"a.rtf", "--fichier=b.rtf"}));
}

TEST(WindowCommandLineTest, HelpAndVersionTexts)
{
    const std::string help = HelpText();
    EXPECT_TRUE(help.starts_with("Utilisation : tavirel [FICHIER]\n"));
    for (const char* part : {"--help", "--version", "FICHIER", "OSTREVITAVIREL.ini"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    EXPECT_TRUE(help.ends_with("\n"));
    // TAVIREL_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(VersionText(), "tavirel " TAVIREL_VERSION "\n");
}

TEST(ProcessSetupTest, AFileSizeLimitFailsTheWriteInsteadOfEndingTheProcess)
{
    const testing::TempDir folder;
    const std::string path = folder / "grand";
    // In a child, whose signal dispositions and limits are its own.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code alone and leaves with _exit, so it never runs on
    // into the remaining tests. SIGXFSZ is put back to its default action, which ends the process,
    // so that only PrepareProcess can make the test pass.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        PrepareProcess();
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit is lowered; the hard one keeps the value just read.
        limit.rlim_cur = 4;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The first write stops at the limit; the next one is refused.
        const bool stopped = fd >= 0 && ::write(fd, "0123", 4) == 4;
        // The file already holds its 4 bytes, so no byte of this write fits and it fails with
        // EFBIG, unless the signal ends the child here.
        const bool refused = ::write(fd, "456789", 6) < 0 && errno == EFBIG;
        ::_exit(stopped && refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checked before the exit code, which means nothing for a child ended by a signal.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessSetupTest, SystemReasonsFollowTheUsersLanguage)
{
    // Without the catalogue strerror keeps its English text whatever the locale.
    if (!std::filesystem::exists("/usr/share/locale/fr/LC_MESSAGES/libc.mo"))
        GTEST_SKIP() << "the C library's French messages are not installed (libc-l10n)";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("LC_ALL", "fr_FR.UTF-8", 1);
        ::unsetenv("LANGUAGE");
        // Starting from the C locale, the French text can only come from PrepareProcess reading
        // the environment. LANGUAGE is removed above because gettext prefers it to LC_ALL.
        std::setlocale(LC_ALL, "C");
        PrepareProcess();
        ::_exit(std::string(std::strerror(ENOENT)) == "Aucun fichier ou dossier de ce type" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace tavirel
