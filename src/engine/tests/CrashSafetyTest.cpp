// Saving a document must never damage the file it replaces: not when the disk
// fills up, not when the process is killed halfway, not when the file, its
// folder or a link's target cannot be read or written. Each failure gives its
// message and loses nothing: the old file stays as it was, the opened
// document keeps its bytes, and no temporary file is left behind (except
// after SIGKILL, when nothing can remove it; it is hidden, ".name.tavirel-XXXXXX").
// A path that is no regular file (a pipe, a device, /dev/stdout) is written
// directly, and a new file gets the permissions the umask gives.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/Document.h"
#include "files/AtomicFile.h"
#include "files/DocumentFiles.h"
#include "files/Paths.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::ErrorResult;
using testing::InChild;
using testing::IsHiddenTemporaryOf;
using testing::KillWhileRunning;
using testing::Listing;
using testing::MessageOf;
using testing::ReadBytes;
using testing::Reason;
using testing::TempDir;
using testing::UnlockAll;
using testing::WriteBytes;

std::u16string WriteError(const std::string& path, int error)
{
    return u"Erreur d'écriture dans le flux : \"" + FromUtf8(path) + u"\". " + Reason(error);
}

std::u16string OpenError(const std::string& path, int error)
{
    return u"Impossible d'ouvrir le fichier \"" + FromUtf8(path) + u"\". " + Reason(error);
}

std::u16string CreateError(const std::string& path, int error)
{
    return u"Impossible de créer le fichier \"" + FromUtf8(path) + u"\". " + Reason(error);
}

// A document of about `size` bytes of RTF lines that differ from one another,
// each ending with CR LF: the engine writes it back byte for byte.
std::string LargeDocument(std::size_t size, const std::string& mark, const std::string& flavour)
{
    std::string bytes = mark;
    bytes.reserve(size + 200);
    for (std::size_t n = 0; bytes.size() < size; ++n)
        bytes += "{\\pard\\margl" + std::to_string(1000 + n % 900) + " " + flavour + " ligne " + std::to_string(n) +
            "\\par}\r\n";
    return bytes;
}

void Save(const Document& document, const std::string& target)
{
    OutputFile out(target);
    document.WriteCopy({}, out.Sink());
    out.Commit();
}

// For a child: "saved", or the error through InChild.
std::string SaveResult(const Document& document, const std::string& target)
{
    Save(document, target);
    return "saved";
}

Document Opened(const std::string& path)
{
    Document document;
    document.Open(path);
    return document;
}

std::string CopyOf(const Document& document)
{
    std::string out;
    document.WriteCopy({}, [&](std::string_view piece) { out.append(piece); });
    return out;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class CrashSafety : public ::testing::Test {
protected:
    void TearDown() override { UnlockAll(dir_.path()); }

    TempDir dir_;
};

// The disk fills up at several points of a save (a file-size limit, with
// SIGXFSZ ignored as both programs do): before the first byte, inside the
// first megabyte, and after several have gone out; for a document held in
// memory and for one streamed from its file.
TEST_F(CrashSafety, FullDiskKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const std::string old = LargeDocument(300000, "", "ancien");
    const std::string bytes = LargeDocument(3 << 20, "\xEF\xBB\xBF", "nouveau \xE2\x82\xAC \xF0\x9F\x98\x80");
    WriteBytes(dir_ / "doc.rtf", old);
    WriteBytes(dir_ / "source.rtf", bytes);
    const Document document = Opened(dir_ / "source.rtf");

    for (const rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{(3u << 20) / 2}}) {
        for (const std::string target : {"doc.rtf", "new.rtf"}) {
            for (const bool streamed : {false, true}) {
                SCOPED_TRACE("limit " + std::to_string(limit) + ", " + target + (streamed ? ", streamed" : ""));
                const std::set<std::string> before = Listing(dir_.path());
                const std::string result = InChild([&] {
                    ::signal(SIGXFSZ, SIG_IGN);
                    const rlimit small{limit, limit};
                    ::setrlimit(RLIMIT_FSIZE, &small);
                    if (streamed) {
                        InputFile in(dir_ / "source.rtf");
                        OutputFile out(dir_ / target);
                        WriteRewritten(in, {}, out.Sink());
                        out.Commit();
                    } else {
                        Save(document, dir_ / target);
                    }
                    return std::string("saved");
                });
                EXPECT_EQ(result, ErrorResult(WriteError(dir_ / target, EFBIG)));
                EXPECT_EQ(Listing(dir_.path()), before) << "no temporary file left, no new file made";
                EXPECT_EQ(ReadBytes(dir_ / "doc.rtf"), old);
            }
        }
    }
    // With room again, the same document saves in full.
    EXPECT_EQ(CopyOf(document), bytes);
    Save(document, dir_ / "doc.rtf");
    EXPECT_TRUE(ReadBytes(dir_ / "doc.rtf") == bytes);
}

// A UTF-8 document whose last byte is malformed, rewritten straight from its
// file: the error comes after megabytes have been written to the temporary
// file, which is removed; the target stays as it was.
TEST_F(CrashSafety, StreamedSaveFailingAtTheEndLeavesTheTarget)
{
    WriteBytes(dir_ / "doc.rtf", "old");
    WriteBytes(dir_ / "bad.rtf", LargeDocument(3 << 20, "\xEF\xBB\xBF", "\xC3\xA9") + "\xC3");
    const std::set<std::string> before = Listing(dir_.path());
    EXPECT_EQ(MessageOf([&] {
        InputFile in(dir_ / "bad.rtf");
        OutputFile out(dir_ / "doc.rtf");
        WriteRewritten(in, {}, out.Sink());
        out.Commit();
    }),
        u"Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible (octet " +
            FromUtf8(std::to_string(std::filesystem::file_size(dir_ / "bad.rtf"))) + u")");
    EXPECT_EQ(Listing(dir_.path()), before);
    EXPECT_EQ(ReadBytes(dir_ / "doc.rtf"), "old");
}

// A child saves two large documents in turn over an existing one and is
// killed at a random moment, several times. The target must always hold one
// whole document: the old one, A or B, never a mix or a truncated file.
TEST_F(CrashSafety, KilledWhileSavingLeavesAWholeDocument)
{
    const std::string target = dir_ / "doc.rtf";
    const std::string old = LargeDocument(1 << 20, "", "ancien");
    const std::vector<std::string> saved = {
        LargeDocument(8 << 20, "\xEF\xBB\xBF", "A \xC3\xA9 \xF0\x9F\x98\x80"), LargeDocument(6 << 20, "", "B \xE9")};
    WriteBytes(dir_ / "a.rtf", saved[0]);
    WriteBytes(dir_ / "b.rtf", saved[1]);
    const std::vector<Document> documents = {Opened(dir_ / "a.rtf"), Opened(dir_ / "b.rtf")};
    std::filesystem::remove(dir_ / "a.rtf");
    std::filesystem::remove(dir_ / "b.rtf");

    // How long one save takes here, to kill within a few of them.
    const auto start = std::chrono::steady_clock::now();
    Save(documents[0], dir_ / "measure.rtf");
    const auto saveTime = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(ReadBytes(dir_ / "measure.rtf") == saved[0]);
    std::filesystem::remove(dir_ / "measure.rtf");

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(saveTime * 3);
    std::uniform_int_distribution<long long> delay(0, maxDelay.count());

    int killedMidSave = 0;
    std::string outcomes;
    // Kill until a few kills have cut a save in progress (most do).
    for (int round = 0; round < 30 && (round < 5 || killedMidSave < 3); ++round) {
        WriteBytes(target, old);
        ASSERT_TRUE(KillWhileRunning(
            [&] {
                for (std::size_t i = 0;; ++i)
                    Save(documents[i % 2], target);
            },
            std::chrono::microseconds(delay(random))))
            << "the saving child stopped by itself";

        const std::string content = ReadBytes(target);
        const bool whole = content == old || content == saved[0] || content == saved[1];
        EXPECT_TRUE(whole) << "round " << round << ": " << content.size() << " bytes, a mix or a cut";
        outcomes += content == old ? "old " : content == saved[0] ? "A " : content == saved[1] ? "B " : "damaged ";

        // What a kill can leave is the hidden temporary file of the save it cut.
        for (const std::string& name : Listing(dir_.path())) {
            if (name == "doc.rtf")
                continue;
            EXPECT_TRUE(IsHiddenTemporaryOf(name, "doc.rtf")) << name;
            ++killedMidSave;
            std::filesystem::remove(dir_ / name);
        }
    }
    RecordProperty("outcomes", outcomes);
    std::cout << "outcomes: " << outcomes << "(" << killedMidSave << " kills inside a save, one save "
              << std::chrono::duration_cast<std::chrono::milliseconds>(saveTime).count() << " ms)\n";
    EXPECT_GT(killedMidSave, 0) << "no kill landed inside a save: the test proved nothing";
}

// Files, folders and links the user may not read or write, paths that are
// folders, missing link targets and link loops: each open or save gives its
// message, and the old file and the opened document stay as they were.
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
    WriteBytes(dir_ / "plain", "x");
    ::chmod((dir_ / "closed").c_str(), 0000);
    ::chmod((dir_ / "locked").c_str(), 0555);

    struct Case {
        const char* name;
        bool save;  // otherwise an open
        std::string path;
        std::u16string message;
    };
    const std::vector<Case> unprivileged = {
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
        {"a file as a folder", false, dir_ / "plain/doc.rtf", OpenError(dir_ / "plain/doc.rtf", ENOTDIR)},
        {"a file as a folder", true, dir_ / "plain/doc.rtf", CreateError(dir_ / "plain/doc.rtf", ENOTDIR)},
    };

    const std::string loadedBytes = "\xEF\xBB\xBF{\\rtf1 charg\xC3\xA9}\r\n";
    WriteBytes(dir_ / "loaded.rtf", loadedBytes);
    const Document loaded = Opened(dir_ / "loaded.rtf");
    // Runs the cases and tells what went wrong; the document must stay as it was.
    auto run = [&](const std::vector<Case>& list) {
        bool ok = true;
        for (const Case& c : list) {
            Document document = loaded;
            const std::u16string message = MessageOf([&] { c.save ? Save(document, c.path) : document.Open(c.path); });
            if (message != c.message || CopyOf(document) != loadedBytes || document.encoding() != Encoding::Utf8) {
                std::cerr << (c.save ? "save, " : "open, ") << c.name << ": " << ToUtf8(message) << "\n";
                ok = false;
            }
        }
        return ok;
    };
    const std::set<std::string> before = Listing(dir_.path());
    EXPECT_TRUE(testing::RunUnprivileged([&] { return run(unprivileged); }))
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

// A longer file is replaced whole and keeps its permission bits; a link is
// followed, its target replaced (or created) and the link kept; a document
// removed after it was opened is saved again from memory; a folder removed
// meanwhile gives the create error.
TEST_F(CrashSafety, SavesReplaceTargetsThroughLinksAndAfterRemovals)
{
    namespace fs = std::filesystem;
    WriteBytes(dir_ / "short.rtf", "{\\rtf1\\margl1418 court}\r\n");
    const Document document = Opened(dir_ / "short.rtf");
    const std::string bytes = "{\\rtf1\\margl1418 court}\r\n";

    WriteBytes(dir_ / "long.rtf", std::string(100000, 'x'));
    ::chmod((dir_ / "long.rtf").c_str(), 0640);
    Save(document, dir_ / "long.rtf");
    EXPECT_EQ(ReadBytes(dir_ / "long.rtf"), bytes);
    EXPECT_EQ(ModeOf(dir_ / "long.rtf"), 0640u);

    fs::create_directory(dir_ / "real");
    WriteBytes(dir_ / "real/doc.rtf", "old");
    fs::create_symlink("real/doc.rtf", dir_ / "link.rtf");
    fs::create_symlink(dir_ / "real/new.rtf", dir_ / "dangling.rtf");
    Save(document, dir_ / "link.rtf");
    Save(document, dir_ / "dangling.rtf");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.rtf"));
    EXPECT_EQ(ReadBytes(dir_ / "real/doc.rtf"), bytes);
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.rtf"));
    EXPECT_EQ(ReadBytes(dir_ / "real/new.rtf"), bytes);

    fs::remove(dir_ / "short.rtf");
    Save(document, dir_ / "short.rtf");
    EXPECT_EQ(ReadBytes(dir_ / "short.rtf"), bytes);

    fs::remove_all(dir_ / "real");
    EXPECT_EQ(MessageOf([&] { Save(document, dir_ / "real/doc.rtf"); }), CreateError(dir_ / "real/doc.rtf", ENOENT));
    EXPECT_FALSE(fs::exists(dir_ / "real"));
    EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"dangling.rtf", "link.rtf", "long.rtf", "short.rtf"}));
}

// A new file gets the mode the umask leaves of 0666; an existing one keeps
// its own whatever the umask.
TEST_F(CrashSafety, NewFilesFollowTheUmask)
{
    WriteBytes(dir_ / "existing.rtf", "x");
    ::chmod((dir_ / "existing.rtf").c_str(), 0640);
    WriteBytes(dir_ / "source.rtf", "{\\rtf1}\r\n");
    const Document document = Opened(dir_ / "source.rtf");
    const std::string modes = InChild([&] {
        std::string result;
        for (const mode_t mask : {022, 077, 002, 027}) {
            ::umask(mask);
            const std::string target = dir_ / ("new-" + std::to_string(mask) + ".rtf");
            Save(document, target);
            Save(document, dir_ / "existing.rtf");
            char octal[32];
            std::snprintf(octal, sizeof octal, "%o/%o ", ModeOf(target), ModeOf(dir_ / "existing.rtf"));
            result += octal;
        }
        return result;
    });
    EXPECT_EQ(modes, "644/640 600/640 664/640 640/640 ");
}

// The bytes of an access control list as the kernel keeps it: owner rw-,
// user `nobody` rw-, group r--, mask rw-, others ---.
std::string AccessControlList()
{
    const auto entry = [](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        std::string bytes(8, '\0');
        std::memcpy(bytes.data(), &tag, 2);
        std::memcpy(bytes.data() + 2, &permissions, 2);
        std::memcpy(bytes.data() + 4, &id, 4);
        return bytes;
    };
    const std::uint32_t version = 2;
    std::string acl(reinterpret_cast<const char*>(&version), 4);
    const std::uint32_t any = 0xFFFFFFFF;
    acl +=
        entry(0x01, 6, any) + entry(0x02, 6, 65534) + entry(0x04, 4, any) + entry(0x10, 6, any) + entry(0x20, 0, any);
    return acl;
}

std::string Attribute(const std::string& path, const char* name)
{
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string("none: ") + std::strerror(errno) : std::string(value, static_cast<std::size_t>(n));
}

// A replaced file keeps its access control list and the user's extended
// attributes, as `sed -i` keeps them; the mode's group bits stay the mask.
TEST_F(CrashSafety, ReplacedFilesKeepTheirAccessControlListAndUserAttributes)
{
    const std::string target = dir_ / "shared.rtf";
    WriteBytes(target, "{\\rtf1 old}\r\n");
    const std::string acl = AccessControlList();
    if (::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
        ::setxattr(target.c_str(), "user.origin", "clinic", 6, 0) != 0)
        GTEST_SKIP() << "this file system keeps no access control lists or user attributes: " << std::strerror(errno);
    const mode_t mode = ModeOf(target);
    WriteBytes(dir_ / "source.rtf", "{\\rtf1 new}\r\n");
    Save(Opened(dir_ / "source.rtf"), target);

    EXPECT_EQ(ReadBytes(target), "{\\rtf1 new}\r\n");
    EXPECT_EQ(Attribute(target, "system.posix_acl_access"), acl);
    EXPECT_EQ(Attribute(target, "user.origin"), "clinic");
    EXPECT_EQ(ModeOf(target), mode);
}

// From now on in this process, each of the system calls gets action (a
// kill, or an error number) instead of running. Gives "no seccomp: " and the
// reason where the system cannot filter system calls, else nothing.
std::string FilterSystemCalls(std::initializer_list<int> calls, std::uint32_t action)
{
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    // Each call jumps over the ones after it and the "allow" to the action.
    auto left = static_cast<unsigned char>(calls.size());
    for (const int call : calls)
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), left--, 0));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0)
        return std::string("no seccomp: ") + std::strerror(errno);
    return {};
}

// The temporary file is made without setting the umask to read it (another
// thread saving at the same moment would see the changed umask): a child
// that dies on any umask call saves a new file and replaces an old one.
TEST_F(CrashSafety, SavingNeverChangesTheUmask)
{
    WriteBytes(dir_ / "existing.rtf", "x");
    WriteBytes(dir_ / "source.rtf", "{\\rtf1}\r\n");
    const Document document = Opened(dir_ / "source.rtf");
    const std::string result = InChild([&] {
        if (const std::string refused = FilterSystemCalls({__NR_umask}, SECCOMP_RET_KILL_PROCESS); !refused.empty())
            return refused;
        Save(document, dir_ / "new.rtf");
        Save(document, dir_ / "existing.rtf");
        return std::string("saved");
    });
    if (result.starts_with("no seccomp"))
        GTEST_SKIP() << "this system cannot forbid a system call to a child (" << result << ")";
    EXPECT_EQ(result, "saved") << "killed by SIGSYS: the save called umask";
    EXPECT_EQ(ReadBytes(dir_ / "new.rtf"), "{\\rtf1}\r\n");
    EXPECT_EQ(ReadBytes(dir_ / "existing.rtf"), "{\\rtf1}\r\n");
}

// A save is durable before it replaces anything: when the system cannot
// flush the new file to disk, the save fails with the write error and the
// target and its folder stay as they were.
TEST_F(CrashSafety, AFlushThatFailsStopsTheSave)
{
    WriteBytes(dir_ / "existing.rtf", "old");
    WriteBytes(dir_ / "source.rtf", "{\\rtf1}\r\n");
    const Document document = Opened(dir_ / "source.rtf");
    const std::string result = InChild([&] {
        if (const std::string refused = FilterSystemCalls({__NR_fsync, __NR_fdatasync}, SECCOMP_RET_ERRNO | EIO);
            !refused.empty())
            return refused;
        std::string messages;
        for (const char* name : {"new.rtf", "existing.rtf"})
            messages += ToUtf8(MessageOf([&] { Save(document, dir_ / name); })) + ";";
        return messages;
    });
    if (result.starts_with("no seccomp"))
        GTEST_SKIP() << "this system cannot make a system call fail for a child (" << result << ")";
    EXPECT_EQ(result, ToUtf8(WriteError(dir_ / "new.rtf", EIO) + u";" + WriteError(dir_ / "existing.rtf", EIO) + u";"));
    EXPECT_EQ(ReadBytes(dir_ / "existing.rtf"), "old");
    EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"existing.rtf", "source.rtf"}));
}

// Names up to the file system's limit (255 bytes here) can be saved: the
// temporary name beside them is cut to fit, at a character boundary, and
// stays hidden.
TEST_F(CrashSafety, LongestNamesCanBeSaved)
{
    WriteBytes(dir_ / "source.rtf", "{\\rtf1 long}\r\n");
    const Document document = Opened(dir_ / "source.rtf");
    std::string accented;
    for (int i = 0; i < 127; ++i)
        accented += "\xC3\xA9";
    for (const std::string& name : {std::string(255, 'a'), std::string(248, 'b'), accented + "a"}) {
        SCOPED_TRACE(name.size());
        for (const bool exists : {false, true}) {
            if (exists)
                WriteBytes(dir_ / name, "old");
            std::set<std::string> during;
            {
                OutputFile out(dir_ / name);
                document.WriteCopy({}, out.Sink());
                during = Listing(dir_.path());
                out.Commit();
            }
            EXPECT_EQ(ReadBytes(dir_ / name), "{\\rtf1 long}\r\n");
            std::vector<std::string> temporary;
            for (const std::string& entry : during)
                if (entry != name && entry != "source.rtf")
                    temporary.push_back(entry);
            ASSERT_EQ(temporary.size(), 1u);
            EXPECT_TRUE(temporary[0].starts_with(".")) << temporary[0];
            EXPECT_LE(temporary[0].size(), 255u);
            EXPECT_EQ(ToUtf8(FromUtf8(temporary[0])), temporary[0]) << "cut inside a character";
            EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{name, "source.rtf"}));
        }
        std::filesystem::remove(dir_ / name);
    }
}

// A named pipe with a reader is written directly and stays a pipe; without a
// reader the save fails at once. The same through /dev/stdout when the
// standard output is a pipe (the link names "pipe:[…]", which has no path),
// and through a device node.
TEST_F(CrashSafety, PipesAndDevicesAreWrittenDirectly)
{
    WriteBytes(dir_ / "source.rtf", "{\\rtf1 tuyau}\r\n");
    const Document document = Opened(dir_ / "source.rtf");
    const std::string fifo = dir_ / "fifo.rtf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    EXPECT_EQ(InChild([&] { return SaveResult(document, fifo); }, 5), ErrorResult(CreateError(fifo, ENXIO)));

    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(InChild([&] { return SaveResult(document, fifo); }, 5), "saved");
    char buffer[256] = {};
    const ssize_t n = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "{\\rtf1 tuyau}\r\n");
    struct stat st { };
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the pipe was replaced";

    EXPECT_EQ(InChild(
                  [&] {
                      int out[2];
                      if (::pipe(out) != 0 || ::dup2(out[1], STDOUT_FILENO) < 0)
                          return std::string("no pipe");
                      ::close(out[1]);
                      Save(document, "/dev/stdout");
                      ::close(STDOUT_FILENO);
                      char received[256] = {};
                      const ssize_t got = ::read(out[0], received, sizeof received);
                      return std::string(received, got > 0 ? static_cast<std::size_t>(got) : 0);
                  },
                  5),
        "{\\rtf1 tuyau}\r\n");

    // A node of the null device of our own, so that a fault cannot replace /dev/null.
    const std::string device = dir_ / "null.rtf";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    EXPECT_EQ(InChild([&] { return SaveResult(document, device); }, 5), "saved");
    ASSERT_EQ(::lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device was replaced";
    EXPECT_EQ(Listing(dir_.path()), (std::set<std::string>{"fifo.rtf", "null.rtf", "source.rtf"}));
}

}  // namespace
}  // namespace tavirel
