// Writing the settings must never damage the settings file: not when the disk
// fills up, not when the process is killed halfway, not when the file, its
// folder or a link's target cannot be read or written. A failed write raises
// "Impossible d'écrire dans <path>" and leaves the file as it was, with no
// temporary file beside it; reading never raises.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

using namespace tavirel;
using tavirel::testing::ErrorResult;
using tavirel::testing::InChild;
using tavirel::testing::IsHiddenTemporaryOf;
using tavirel::testing::KillWhileRunning;
using tavirel::testing::Listing;
using tavirel::testing::MessageOf;
using tavirel::testing::ReadBytes;
using tavirel::testing::TempDir;
using tavirel::testing::UnlockAll;
using tavirel::testing::WriteBytes;

namespace {

std::u16string WriteError(const std::string& path) { return u"Impossible d'écrire dans " + FromUtf8(path); }

// A value per keyword, differing from the defaults and between the two sets.
PerKeyword<std::u16string> Values(int base)
{
    PerKeyword<std::u16string> values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        values[i] = FromUtf8(std::to_string(base + 1 + static_cast<int>(i)));
    return values;
}

// A settings file with a section of its own before and after, so that a
// write has lines to keep around the entries it replaces.
std::string ExistingSettings()
{
    std::string text = "; Ostrevi\r\n[Autre]\r\ncle=valeur\r\n[TAVIREL]\r\n";
    for (const MarginKeyword& k : MarginKeywords)
        text += std::string(k.key) + "=" + std::string(k.defaultTwips) + "\r\n";
    text += "[Fin]\r\n";
    for (int n = 0; n < 300; ++n)
        text += "ligne" + std::to_string(n) + "=" + std::string(40, 'x') + "\r\n";
    return text;
}

}  // namespace

class SettingsCrashSafety : public ::testing::Test {
protected:
    void TearDown() override { UnlockAll(dir_.path()); }

    TempDir dir_;
};

// A file-size limit (with SIGXFSZ ignored, as both programs do) set in a
// child: the write fails with its message and leaves nothing behind.
TEST_F(SettingsCrashSafety, FullDiskKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const std::string old = ExistingSettings();
    // The size of the file the save makes: a limit just below it stops the
    // save at its end.
    WriteBytes(dir_ / "saved.ini", old);
    WriteMarginSettings(IniFile(dir_ / "saved.ini"), Values(100));
    const rlim_t saved = ReadBytes(dir_ / "saved.ini").size();
    std::filesystem::remove(dir_ / "saved.ini");
    WriteBytes(dir_ / "OSTREVITAVIREL.ini", old);
    for (const rlim_t limit : {rlim_t{0}, rlim_t{1024}, saved - 10}) {
        for (const std::string name : {"OSTREVITAVIREL.ini", "new.ini"}) {
            SCOPED_TRACE("limit " + std::to_string(limit) + ", " + name);
            const IniFile file(dir_ / name);
            const std::set<std::string> before = Listing(dir_.path());
            const std::string result = InChild([&] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit small{limit, limit};
                ::setrlimit(RLIMIT_FSIZE, &small);
                WriteMarginSettings(file, Values(100));
                return std::string("written");
            });
            // A new file is small enough for 1024 bytes and more.
            if (name == "new.ini" && limit >= 1024) {
                EXPECT_EQ(result, "written");
                std::filesystem::remove(dir_ / name);
                continue;
            }
            EXPECT_EQ(result, ErrorResult(WriteError(dir_ / name)));
            EXPECT_EQ(Listing(dir_.path()), before) << "no temporary file left, no new file made";
            EXPECT_EQ(ReadBytes(dir_ / "OSTREVITAVIREL.ini"), old);
        }
    }
}

// A child writes every key over and over, alternating two sets of
// values, and is killed at a random moment, several times. The keys
// are saved in one replace of the file, so it must always be the old file or
// the whole of one set, never some keys of one set beside the keys of the
// other (as it could be when each key was written on its own).
TEST_F(SettingsCrashSafety, KilledWhileWritingLeavesAWholeFile)
{
    const std::string path = dir_ / "OSTREVITAVIREL.ini";
    const std::string old = ExistingSettings();
    const std::vector<PerKeyword<std::u16string>> sets = {Values(1000), Values(200000)};

    // Every file the child can leave: the old one, or the file after a whole
    // save of A or of B.
    std::set<std::string> states = {old};
    WriteBytes(dir_ / "states.ini", old);
    const IniFile simulated(dir_ / "states.ini");
    const auto start = std::chrono::steady_clock::now();
    for (int set : {0, 1, 0}) {
        WriteMarginSettings(simulated, sets[set]);
        states.insert(ReadBytes(dir_ / "states.ini"));
    }
    const auto writeAllTime = (std::chrono::steady_clock::now() - start) / 3;
    std::filesystem::remove(dir_ / "states.ini");
    ASSERT_EQ(states.size(), 3u);  // the file of B -> A is the file of old -> A

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const auto maxDelay = std::chrono::duration_cast<std::chrono::microseconds>(writeAllTime * 3);
    std::uniform_int_distribution<long long> delay(0, maxDelay.count());

    int killedMidWrite = 0;
    // Kill until a few kills have cut a write in progress (about one in four).
    for (int round = 0; round < 60 && (round < 8 || killedMidWrite < 3); ++round) {
        WriteBytes(path, old);
        ASSERT_TRUE(KillWhileRunning(
            [&] {
                const IniFile file(path);
                for (std::size_t i = 0;; ++i)
                    WriteMarginSettings(file, sets[i % 2]);
            },
            std::chrono::microseconds(delay(random))))
            << "the writing child stopped by itself";

        const std::string content = ReadBytes(path);
        EXPECT_TRUE(states.count(content) == 1) << "round " << round << ": " << content.size() << " bytes";
        for (const std::string& name : Listing(dir_.path())) {
            if (name == "OSTREVITAVIREL.ini")
                continue;
            EXPECT_TRUE(IsHiddenTemporaryOf(name, "OSTREVITAVIREL.ini")) << name;
            ++killedMidWrite;
            std::filesystem::remove(dir_ / name);
        }
    }
    std::cout << killedMidWrite << " kills inside a write\n";
    EXPECT_GT(killedMidWrite, 0) << "no kill landed inside a write: the test proved nothing";
}

// Files, folders and links that cannot be read or written, a path that is a
// folder, link loops: reading gives the default, writing raises with the path
// as given, and nothing changes. A link whose target is missing gets its
// target created.
TEST_F(SettingsCrashSafety, UnreadableAndUnwritablePathsGiveTheMessageAndLoseNothing)
{
    namespace fs = std::filesystem;
    const std::string original = "[TAVIREL]\r\npaperw=12000\r\n";
    auto file = [&](const std::string& name, mode_t mode) {
        WriteBytes(dir_ / name, original);
        ::chmod((dir_ / name).c_str(), mode);
    };
    file("unreadable.ini", 0000);
    file("readonly.ini", 0444);
    fs::create_directory(dir_ / "closed");
    file("closed/OSTREVITAVIREL.ini", 0666);
    fs::create_directory(dir_ / "locked");
    file("locked/OSTREVITAVIREL.ini", 0666);
    fs::create_symlink("readonly.ini", dir_ / "to-readonly.ini");
    fs::create_symlink("unreadable.ini", dir_ / "to-unreadable.ini");
    fs::create_symlink("locked/new.ini", dir_ / "into-locked.ini");
    fs::create_symlink("loop-b.ini", dir_ / "loop-a.ini");
    fs::create_symlink("loop-a.ini", dir_ / "loop-b.ini");
    fs::create_directory(dir_ / "folder.ini");
    ::chmod((dir_ / "closed").c_str(), 0000);
    ::chmod((dir_ / "locked").c_str(), 0555);

    // Whether the path reads its value (12000) or the default.
    struct Case {
        const char* name;
        std::string path;
        bool readable;
    };
    const std::vector<Case> unprivileged = {
        {"unreadable file", "unreadable.ini", false},
        {"read-only file", "readonly.ini", true},
        {"file in a folder no one may enter", "closed/OSTREVITAVIREL.ini", false},
        // The write replaces the file through a new one beside it, which this folder refuses.
        {"writable file in a read-only folder", "locked/OSTREVITAVIREL.ini", true},
        {"new file in a read-only folder", "locked/new.ini", false},
        {"link to a read-only file", "to-readonly.ini", true},
        {"link to an unreadable file", "to-unreadable.ini", false},
        {"link into a read-only folder", "into-locked.ini", false},
    };
    const std::vector<Case> anyUser = {
        {"folder", "folder.ini", false},
        {"link loop", "loop-a.ini", false},
        {"missing folder", "missing/OSTREVITAVIREL.ini", false},
    };
    auto run = [&](const std::vector<Case>& list) {
        bool ok = true;
        for (const Case& c : list) {
            const IniFile ini(dir_ / c.path);
            const std::u16string read = ini.ReadString(u"tavirel", u"PAPERW", u"11906");
            const std::u16string message = MessageOf([&] { ini.WriteString(SettingsSection, u"paperw", u"1"); });
            if (read != (c.readable ? u"12000" : u"11906") || message != WriteError(dir_ / c.path)) {
                std::cerr << c.name << ": read " << ToUtf8(read) << ", write: " << ToUtf8(message) << "\n";
                ok = false;
            }
        }
        return ok;
    };
    const std::set<std::string> before = Listing(dir_.path());
    EXPECT_TRUE(tavirel::testing::RunUnprivileged([&] { return run(unprivileged); }))
        << "see the cases named on the error output";
    EXPECT_TRUE(run(anyUser)) << "see the cases named on the error output";

    EXPECT_EQ(Listing(dir_.path()), before);
    UnlockAll(dir_.path());
    for (const std::string name :
        {"unreadable.ini", "readonly.ini", "closed/OSTREVITAVIREL.ini", "locked/OSTREVITAVIREL.ini"})
        EXPECT_EQ(ReadBytes(dir_ / name), original) << name;
    EXPECT_EQ(Listing(dir_ / "locked"), std::set<std::string>{"OSTREVITAVIREL.ini"});
    EXPECT_TRUE(fs::is_empty(dir_ / "folder.ini"));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));

    // A link whose target is missing reads the default, and the first write
    // creates its target, keeping the link.
    fs::create_directory(dir_ / "real");
    fs::create_symlink("real/OSTREVITAVIREL.ini", dir_ / "link.ini");
    const IniFile link(dir_ / "link.ini");
    EXPECT_EQ(link.ReadString(SettingsSection, u"paperw", u"11906"), u"11906");
    link.WriteString(SettingsSection, u"paperw", u"12000");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.ini"));
    EXPECT_EQ(ReadBytes(dir_ / "real/OSTREVITAVIREL.ini"), "[TAVIREL]\r\npaperw=12000\r\n");
    EXPECT_EQ(link.ReadString(SettingsSection, u"paperw", u"11906"), u"12000");
}

// Found by fuzzing: a UTF-16 file whose last byte is odd (no whole code unit)
// got the new section written after that byte, one byte off, so that neither
// the new value nor anything after it could be read back.
TEST_F(SettingsCrashSafety, Utf16FileWithAnOddLastByteKeepsItsUnitsAligned)
{
    auto utf16 = [](std::u16string_view text, bool big) {
        std::string bytes = big ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t c : text) {
            bytes += static_cast<char>(big ? c >> 8 : c & 0xFF);
            bytes += static_cast<char>(big ? c & 0xFF : c >> 8);
        }
        return bytes;
    };
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        const std::string path = dir_ / (big ? "be.ini" : "le.ini");
        WriteBytes(path, utf16(u"[Autre]\r\ncle=1\r\n", big) + "A");
        const IniFile file(path);
        file.WriteString(SettingsSection, u"paperw", u"12000");
        EXPECT_EQ(file.ReadString(SettingsSection, u"paperw", u"11906"), u"12000");
        EXPECT_EQ(file.ReadString(u"Autre", u"cle", u""), u"1");
        std::string bytes = ReadBytes(path);
        if (bytes.size() % 2 == 1)
            bytes.pop_back();  // a stray last byte may stay where it was
        EXPECT_EQ(bytes, utf16(u"[Autre]\r\ncle=1\r\n[TAVIREL]\r\npaperw=12000\r\n", big));
    }
}
