// The file layer's own pieces: paths as messages name them, the question
// whether a file stands at a path, and the system's reasons.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "convert/Utf.h"
#include "files/AtomicFile.h"
#include "files/Backup.h"
#include "files/DocumentFiles.h"
#include "files/Paths.h"
#include "files/SystemReason.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::MessageOf;
using testing::Reason;
using testing::TempDir;
using testing::WriteBytes;

// Only the names TemporaryPathFor makes are our leftovers, and each tells
// whose it is (its name perhaps cut).
TEST(Temporaries, TheirNamesTellWhoseTheyAre)
{
    const std::string made = NameOf(TemporaryPathFor("/d/lettre.rtf"));
    EXPECT_EQ(TemporaryOwnerName(made), "lettre.rtf");
    const struct {
        const char* entry;
        std::optional<std::string> owner;
    } cases[] = {
        {".lettre.rtf.tavirel-Ab3xYz", "lettre.rtf"},
        {".a.b.tavirel-000000", "a.b"},
        {"lettre.rtf.tavirel-Ab3xYz", std::nullopt},  // not hidden
        {".lettre.rtf.tavirel-Ab3xY", std::nullopt},  // one character short
        {".lettre.rtf.tavirel-Ab3xYzz", std::nullopt},
        {".lettre.rtf.other-Ab3xYz", std::nullopt},
        {".tavirel-Ab3xYz", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemporaryOwnerName(c.entry), c.owner) << c.entry;
}

TEST(Paths, NameAndFolderOfAPath)
{
    struct Case {
        std::string path;
        std::string name;
        std::string folder;
    };
    const std::vector<Case> cases = {
        {"a.rtf", "a.rtf", "."},
        {"dir/a.rtf", "a.rtf", "dir"},
        {"/a.rtf", "a.rtf", "/"},
        {"/x/y/a.rtf", "a.rtf", "/x/y"},
        {"dir/", "", "dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NameOf(c.path), c.name);
        EXPECT_EQ(FolderOf(c.path), c.folder);
    }
}

TEST(Paths, QuotedNamesTheFullPath)
{
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(Quoted("/x/./y/../a.rtf"), u"\"/x/a.rtf\"");
    EXPECT_EQ(Quoted("a.rtf"), u"\"" + FromUtf8(here) + u"/a.rtf\"");
    EXPECT_EQ(Quoted("d\xC3\xA9j\xC3\xA0.rtf"), u"\"" + FromUtf8(here) + u"/d\u00e9j\u00e0.rtf\"");
}

TEST(FileExists, FollowsLinksAndIgnoresFolders)
{
    TempDir dir;
    WriteBytes(dir / "file", "x");
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "file", dir / "to-file");
    std::filesystem::create_symlink(dir / "folder", dir / "to-folder");
    std::filesystem::create_symlink(dir / "missing", dir / "to-missing");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"file", true},
        {"folder", false},
        {"to-file", true},
        {"to-folder", false},
        {"to-missing", false},
        {"missing", false},
        {"file/below", false},
    };
    for (const auto& [name, exists] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileExists(dir / name), exists);
    }
    // A file in a folder that can be listed but not searched: the listing decides.
    std::filesystem::create_directory(dir / "listed");
    WriteBytes(dir / "listed/doc.rtf", "x");
    ::chmod((dir / "listed").c_str(), 0444);
    EXPECT_TRUE(testing::RunUnprivileged(
        [&] { return FileExists(dir / "listed/doc.rtf") && !FileExists(dir / "listed/other.rtf"); }));
    ::chmod((dir / "listed").c_str(), 0755);
}

// A file system that refuses hard links (FAT, exFAT: EPERM) still gets its
// backup: a copy of its own, the file untouched, nothing left behind.
TEST(PendingBackup, CopiesWhereTheFileSystemRefusesLinks)
{
    TempDir dir;
    const std::string file = dir / "doc.rtf";
    WriteBytes(file, "{\\rtf1 old}");
    PendingBackup backup(file, ".bak", [](const char*, const char*) { return EPERM; });
    EXPECT_EQ(backup.Keep().name, file + ".bak");
    struct stat original {
    }, kept{};
    ASSERT_EQ(::stat(file.c_str(), &original), 0);
    ASSERT_EQ(::stat((file + ".bak").c_str(), &kept), 0);
    EXPECT_NE(original.st_ino, kept.st_ino);
    EXPECT_EQ(original.st_nlink, 1u);
    EXPECT_TRUE(SameBytes(file, file + ".bak"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// The system's reasons follow LC_MESSAGES, in UTF-8 whatever LC_CTYPE says.
TEST(SystemReason, FollowsTheLanguageOfMessages)
{
    if (!std::filesystem::exists("/usr/share/locale/fr/LC_MESSAGES/libc.mo"))
        GTEST_SKIP() << "the C library's French texts are not installed (Debian package libc-l10n)";
    const std::string previous = std::setlocale(LC_MESSAGES, nullptr);
    if (std::setlocale(LC_MESSAGES, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "the fr_FR.UTF-8 locale is not generated (scripts/deps makes it)";
    const std::u16string missing = SystemReason(ENOENT);
    const std::u16string denied = SystemReason(EACCES);
    const std::u16string opened = MessageOf([] { InputFile("/nonexistent/doc.rtf"); });
    std::setlocale(LC_MESSAGES, previous.c_str());

    EXPECT_EQ(missing, u"Aucun fichier ou dossier de ce type");
    EXPECT_EQ(denied, u"Permission non accordée");
    EXPECT_EQ(opened, u"Impossible d'ouvrir le fichier \"/nonexistent/doc.rtf\". Aucun fichier ou dossier de ce type");
    EXPECT_EQ(SystemReason(ENOENT), Reason(ENOENT)) << "back in the first language";
}

}  // namespace
}  // namespace tavirel
