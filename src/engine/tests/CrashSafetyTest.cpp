// Saving a document must never damage the file it replaces: not when the disk
// fills up, not when the process is killed halfway, not when the file, its
// folder or a link's target cannot be read or written. Each failure gives its
// message and loses nothing: the old file stays as it was, the buffer keeps
// its text, and no temporary file is left behind (except after SIGKILL, when
// nothing can remove it; it is hidden, ".name.XXXXXX").

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/DocumentLines.h"
#include "testsupport/TestSupport.h"

using namespace tavirel;
using tavirel::testing::IsHiddenTemporaryOf;
using tavirel::testing::KillWhileRunning;
using tavirel::testing::Listing;
using tavirel::testing::MessageOf;
using tavirel::testing::ReadBytes;
using tavirel::testing::TempDir;
using tavirel::testing::UnlockAll;
using tavirel::testing::WriteBytes;

namespace {

const std::u16string kWriteError = u"Erreur d'écriture dans le flux";

std::u16string OpenError(const std::string& path, int error)
{
    return u"Impossible d'ouvrir le fichier \"" + FromUtf8(path) + u"\". " + FromUtf8(std::strerror(error));
}

std::u16string CreateError(const std::string& path, int error)
{
    return u"Impossible de créer le fichier \"" + FromUtf8(path) + u"\". " + FromUtf8(std::strerror(error));
}

// A document of about `size` bytes of RTF lines that differ from one another.
std::string LargeDocument(std::size_t size, const std::string& mark, const std::string& flavour)
{
    std::string bytes = mark;
    bytes.reserve(size + 200);
    for (std::size_t n = 0; bytes.size() < size; ++n)
        bytes += "{\\pard\\margl" + std::to_string(1000 + n % 900) + " " + flavour + " ligne " + std::to_string(n) +
            "\\par}\r\n";
    return bytes;
}

}  // namespace

class CrashSafety : public ::testing::Test {
protected:
    void TearDown() override { UnlockAll(dir_.path()); }

    TempDir dir_;
};

// The disk fills up at several points of a save: before the first byte, inside
// the first buffer, and after several buffers have gone out.
TEST_F(CrashSafety, FullDiskKeepsTheOldFileTheBufferAndLeavesNoTemporaryFile)
{
    const std::string old = LargeDocument(300000, "", "ancien");
    WriteBytes(dir_ / "doc.rtf", old);
    DocumentLines doc;
    doc.LoadFromBytes(LargeDocument(3 << 20, "\xEF\xBB\xBF", "nouveau \xE2\x82\xAC \xF0\x9F\x98\x80"));
    const std::u16string text = doc.Text();

    for (const rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{(3u << 20) / 2}}) {
        for (const std::string target : {"doc.rtf", "new.rtf"}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", " + target);
            const std::set<std::string> before = Listing(dir_.path());
            std::u16string message;
            {
                tavirel::testing::FileSizeLimit full(limit);
                message = MessageOf([&] { doc.SaveToFile(dir_ / target); });
            }
            EXPECT_EQ(message, kWriteError);
            EXPECT_EQ(Listing(dir_.path()), before) << "no temporary file left, no new file made";
            EXPECT_EQ(ReadBytes(dir_ / "doc.rtf"), old);
            EXPECT_EQ(doc.Text(), text);
        }
    }
    // With room again, the same buffer saves in full.
    doc.SaveToFile(dir_ / "doc.rtf");
    EXPECT_EQ(ReadBytes(dir_ / "doc.rtf"), doc.EncodedBytes());
}

// A child saves two large documents in turn over an existing one and is
// killed at a random moment, several times. The target must always hold one
// whole document: the old one, A or B, never a mix or a truncated file.
TEST_F(CrashSafety, KilledWhileSavingLeavesAWholeDocument)
{
    const std::string target = dir_ / "doc.rtf";
    const std::string old = LargeDocument(1 << 20, "", "ancien");

    // A in UTF-8 with characters outside the BMP, so that the save's slices
    // meet surrogate pairs; B shorter and in the default code page.
    std::vector<DocumentLines> docs(2);
    docs[0].LoadFromBytes(LargeDocument(8 << 20, "\xEF\xBB\xBF", "A \xC3\xA9 \xF0\x9F\x98\x80"));
    docs[1].LoadFromBytes(LargeDocument(6 << 20, "", "B \xE9"));
    const std::vector<std::string> saved = {docs[0].EncodedBytes(), docs[1].EncodedBytes()};

    // How long one save takes here, to kill within a few of them.
    const auto start = std::chrono::steady_clock::now();
    docs[0].SaveToFile(dir_ / "measure.rtf");
    const auto saveTime = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(ReadBytes(dir_ / "measure.rtf"), saved[0]);
    std::filesystem::remove(dir_ / "measure.rtf");

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3);
    std::uniform_int_distribution<long long> delay(0, maxDelay.count());

    int killedMidSave = 0;
    std::vector<std::string> outcomes;
    // Kill until a few kills have cut a save in progress (most do).
    for (int round = 0; round < 30 && (round < 5 || killedMidSave < 3); ++round) {
        WriteBytes(target, old);
        ASSERT_TRUE(KillWhileRunning(
            [&] {
                for (std::size_t i = 0;; ++i)
                    docs[i % 2].SaveToFile(target);
            },
            std::chrono::microseconds(delay(random))))
            << "the saving child stopped by itself";

        const std::string content = ReadBytes(target);
        const bool whole = content == old || content == saved[0] || content == saved[1];
        EXPECT_TRUE(whole) << "round " << round << ": " << content.size() << " bytes, a mix or a cut";
        outcomes.push_back(content == old ? "old" : content == saved[0] ? "A" : content == saved[1] ? "B" : "damaged");

        // What a kill can leave is the hidden temporary file of the save it cut.
        for (const std::string& name : Listing(dir_.path())) {
            if (name == "doc.rtf")
                continue;
            EXPECT_TRUE(IsHiddenTemporaryOf(name, "doc.rtf")) << name;
            ++killedMidSave;
            std::filesystem::remove(dir_ / name);
        }
    }
    std::string summary;
    for (const std::string& outcome : outcomes)
        summary += outcome + " ";
    RecordProperty("outcomes", summary);
    std::cout << "outcomes: " << summary << "(" << killedMidSave << " kills inside a save, one save "
              << std::chrono::duration_cast<std::chrono::milliseconds>(saveTime).count() << " ms)\n";
    EXPECT_GT(killedMidSave, 0) << "no kill landed inside a save: the test proved nothing";
}

// Files, folders and links the user may not read or write, paths that are
// folders, missing link targets and link loops: each load or save gives its
// message, and the old file and the buffer stay as they were.
TEST_F(CrashSafety, UnreadableAndUnwritablePathsGiveTheirMessageAndLoseNothing)
{
    namespace fs = std::filesystem;
    const std::string original = "{\\rtf1\\margl1418 original}\r\n";
    auto file = [&](const std::string& name, mode_t mode) {
        WriteBytes(dir_ / name, original);
        ::chmod((dir_ / name).c_str(), mode);
    };
    auto folder = [&](const std::string& name) { fs::create_directory(dir_ / name); };

    file("unreadable.rtf", 0000);
    file("readonly.rtf", 0444);
    folder("closed");  // no one may enter it
    file("closed/doc.rtf", 0644);
    folder("locked");  // no one may add a file to it
    file("locked/doc.rtf", 0666);
    fs::create_symlink("unreadable.rtf", dir_ / "to-unreadable.rtf");
    fs::create_symlink("readonly.rtf", dir_ / "to-readonly.rtf");
    fs::create_symlink("locked/new.rtf", dir_ / "into-locked.rtf");
    fs::create_symlink("missing/doc.rtf", dir_ / "dangling.rtf");
    fs::create_symlink("loop-b.rtf", dir_ / "loop-a.rtf");
    fs::create_symlink("loop-a.rtf", dir_ / "loop-b.rtf");
    folder("folder.rtf");
    ::chmod((dir_ / "closed").c_str(), 0000);
    ::chmod((dir_ / "locked").c_str(), 0555);

    struct Case {
        const char* name;
        bool save;  // otherwise a load
        std::string path;
        std::u16string message;
    };
    const std::vector<Case> cases = {
        {"unreadable file", false, dir_ / "unreadable.rtf", OpenError(dir_ / "unreadable.rtf", EACCES)},
        {"file in a folder no one may enter", false, dir_ / "closed/doc.rtf",
            OpenError(dir_ / "closed/doc.rtf", EACCES)},
        {"link to an unreadable file", false, dir_ / "to-unreadable.rtf",
            OpenError(dir_ / "to-unreadable.rtf", EACCES)},
        {"read-only file", true, dir_ / "readonly.rtf", CreateError(dir_ / "readonly.rtf", EACCES)},
        {"new file in a read-only folder", true, dir_ / "locked/new.rtf", CreateError(dir_ / "locked/new.rtf", EACCES)},
        // The save replaces the file through a new one beside it, which this folder refuses.
        {"writable file in a read-only folder", true, dir_ / "locked/doc.rtf",
            CreateError(dir_ / "locked/doc.rtf", EACCES)},
        {"file in a folder no one may enter", true, dir_ / "closed/doc.rtf",
            CreateError(dir_ / "closed/doc.rtf", EACCES)},
        {"link to a read-only file", true, dir_ / "to-readonly.rtf", CreateError(dir_ / "to-readonly.rtf", EACCES)},
        {"link into a read-only folder", true, dir_ / "into-locked.rtf", CreateError(dir_ / "into-locked.rtf", EACCES)},
        {"link to an unreadable file", true, dir_ / "to-unreadable.rtf",
            CreateError(dir_ / "to-unreadable.rtf", EACCES)},
    };
    const std::vector<Case> anyUser = {
        {"folder", false, dir_ / "folder.rtf", OpenError(dir_ / "folder.rtf", EISDIR)},
        {"folder", true, dir_ / "folder.rtf", CreateError(dir_ / "folder.rtf", EISDIR)},
        {"link whose target is missing", false, dir_ / "dangling.rtf", OpenError(dir_ / "dangling.rtf", ENOENT)},
        {"link whose target's folder is missing", true, dir_ / "dangling.rtf",
            CreateError(dir_ / "dangling.rtf", ENOENT)},
        {"link loop", false, dir_ / "loop-a.rtf", OpenError(dir_ / "loop-a.rtf", ELOOP)},
        {"link loop", true, dir_ / "loop-a.rtf", CreateError(dir_ / "loop-a.rtf", ELOOP)},
        {"missing folder", false, dir_ / "missing/doc.rtf", OpenError(dir_ / "missing/doc.rtf", ENOENT)},
        {"missing folder", true, dir_ / "missing/doc.rtf", CreateError(dir_ / "missing/doc.rtf", ENOENT)},
    };

    DocumentLines loaded;
    loaded.LoadFromBytes("\xEF\xBB\xBF{\\rtf1 charg\xC3\xA9}\n");
    const std::u16string text = loaded.Text();
    // Runs the cases and tells what went wrong; the buffer must keep its text.
    auto run = [&](const std::vector<Case>& list) {
        bool ok = true;
        for (const Case& c : list) {
            DocumentLines doc = loaded;
            const std::u16string message =
                MessageOf([&] { c.save ? doc.SaveToFile(c.path) : doc.LoadFromFile(c.path); });
            if (message != c.message || doc.Text() != text || doc.encoding() != Encoding::Utf8) {
                std::cerr << (c.save ? "save, " : "load, ") << c.name << ": " << ToUtf8(message) << "\n";
                ok = false;
            }
        }
        return ok;
    };
    const std::set<std::string> before = Listing(dir_.path());
    EXPECT_TRUE(tavirel::testing::RunUnprivileged([&] { return run(cases); }))
        << "see the cases named on the error output";
    EXPECT_TRUE(run(anyUser)) << "see the cases named on the error output";

    // Nothing was created, removed or changed, and no temporary file is left.
    EXPECT_EQ(Listing(dir_.path()), before);
    UnlockAll(dir_.path());
    for (const std::string name : {"unreadable.rtf", "readonly.rtf", "closed/doc.rtf", "locked/doc.rtf"})
        EXPECT_EQ(ReadBytes(dir_ / name), original) << name;
    EXPECT_EQ(Listing(dir_ / "locked"), std::set<std::string>{"doc.rtf"});
    EXPECT_TRUE(fs::is_empty(dir_ / "folder.rtf"));
}

// A link whose target is missing: loading fails, saving through it creates the
// target and keeps the link. A document removed between load and save is
// saved again from the buffer; a folder removed meanwhile gives the create
// error, and the buffer still saves elsewhere.
TEST_F(CrashSafety, MissingTargetsAndFilesRemovedAfterLoading)
{
    namespace fs = std::filesystem;
    fs::create_directory(dir_ / "real");
    fs::create_symlink("real/doc.rtf", dir_ / "link.rtf");
    DocumentLines doc;
    doc.LoadFromBytes("{\\rtf1\\paperw12240 lien}");
    EXPECT_EQ(MessageOf([&] { doc.LoadFromFile(dir_ / "link.rtf"); }), OpenError(dir_ / "link.rtf", ENOENT));
    doc.SaveToFile(dir_ / "link.rtf");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.rtf"));
    EXPECT_EQ(ReadBytes(dir_ / "real/doc.rtf"), "{\\rtf1\\paperw12240 lien}\r\n");
    doc.LoadFromFile(dir_ / "link.rtf");

    WriteBytes(dir_ / "real/removed.rtf", "{\\rtf1\\margl1418 removed}");
    doc.LoadFromFile(dir_ / "real/removed.rtf");
    fs::remove(dir_ / "real/removed.rtf");
    doc.SaveToFile(dir_ / "real/removed.rtf");
    EXPECT_EQ(ReadBytes(dir_ / "real/removed.rtf"), "{\\rtf1\\margl1418 removed}\r\n");

    fs::remove_all(dir_ / "real");
    EXPECT_EQ(
        MessageOf([&] { doc.SaveToFile(dir_ / "real/removed.rtf"); }), CreateError(dir_ / "real/removed.rtf", ENOENT));
    EXPECT_FALSE(fs::exists(dir_ / "real"));
    doc.SaveToFile(dir_ / "elsewhere.rtf");
    EXPECT_EQ(ReadBytes(dir_ / "elsewhere.rtf"), "{\\rtf1\\margl1418 removed}\r\n");
}
