// The batch use case: which files a batch skips or refuses, and where each
// copy goes.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "session/ApplyToFiles.h"
#include "session/DocumentSession.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// One file named by several path texts is skipped after its first naming,
// whatever the text; two different files are both rewritten.
TEST(PlanBatch, InPlaceFindsTheSameFileByItsIdentity)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    WriteBytes(dir / "a.rtf", "{\\rtf1}");
    WriteBytes(dir / "sub/a.rtf", "{\\rtf1}");
    std::filesystem::create_symlink(dir / "a.rtf", dir / "link.rtf");
    const std::string a = dir / "a.rtf";
    const std::vector<std::string> files = {
        a, dir / "sub/../a.rtf", dir / "link.rtf", dir / "sub/a.rtf", dir / "missing.rtf", dir / "missing.rtf"};
    const BatchPlan plan = PlanBatch(files, std::nullopt);
    EXPECT_EQ(plan.targets, files);
    EXPECT_EQ(plan.skipped, (std::vector<bool>{false, true, true, false, false, true}));
    EXPECT_EQ(plan.clashesWith, std::vector<std::optional<std::size_t>>(files.size()));
}

// Into a folder, each copy takes its file's name; the same file named again
// is skipped, a different file with the same name is refused.
TEST(PlanBatch, IntoAFolderCopiesTakeTheFileNames)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "sub");
    WriteBytes(dir / "a.rtf", "{\\rtf1}");
    WriteBytes(dir / "sub/a.rtf", "{\\rtf1}");
    WriteBytes(dir / "b.rtf", "{\\rtf1}");
    const std::string out = dir / "out";
    const BatchPlan plan = PlanBatch({dir / "a.rtf", dir / "b.rtf", dir / "sub/../a.rtf", dir / "sub/a.rtf"}, out);
    EXPECT_EQ(plan.targets, (std::vector<std::string>{out + "/a.rtf", out + "/b.rtf", out + "/a.rtf", out + "/a.rtf"}));
    EXPECT_EQ(plan.skipped, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(plan.clashesWith, (std::vector<std::optional<std::size_t>>{std::nullopt, std::nullopt, std::nullopt, 0}));
}

}  // namespace
}  // namespace tavirel

namespace tavirel {
namespace {

// An in-place batch with backups, killed with SIGKILL at many points: each
// file's original is always under its name or its backup name, whole; a
// later run completes the batch and never puts rewritten text in a backup;
// what a kill leaves is only hidden temporaries named after their file.
TEST(RewriteInPlace, AKilledBatchNeverLosesAnOriginal)
{
    using testing::IsHiddenTemporaryOf;
    using testing::KillWhileRunning;
    using testing::Listing;
    using testing::ReadBytes;
    DesiredTexts texts;
    texts[0] = u"11906";
    const DesiredValues values = CheckDesiredTexts(texts);
    constexpr int kFiles = 16;
    const auto original = [](int i) {
        return "{\\rtf1\\paperw12240 " + std::to_string(i) + std::string(20000, 'x') + "\\par}\r\n";
    };
    const auto rewritten = [](int i) {
        return "{\\rtf1\\paperw11906 " + std::to_string(i) + std::string(20000, 'x') + "\\par}\r\n";
    };
    const auto runBatch = [&](const TempDir& dir) {
        for (int i = 0; i < kFiles; ++i)
            RewriteInPlace(dir / (std::to_string(i) + ".rtf"), values, PageMode{}, ".bak");
    };
    // How long one batch takes, for kill delays that land inside one.
    const auto started = std::chrono::steady_clock::now();
    {
        TempDir dir;
        for (int i = 0; i < kFiles; ++i)
            WriteBytes(dir / (std::to_string(i) + ".rtf"), original(i));
        runBatch(dir);
    }
    const auto batchTime =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    std::mt19937 random(16);
    std::uniform_int_distribution<long long> delay(0, batchTime.count() + 1);
    int leftovers = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        for (int i = 0; i < kFiles; ++i)
            WriteBytes(dir / (std::to_string(i) + ".rtf"), original(i));
        ASSERT_TRUE(KillWhileRunning(
            [&] {
                for (;;)
                    runBatch(dir);  // later passes find nothing to change
            },
            std::chrono::microseconds(delay(random))));
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = dir / (std::to_string(i) + ".rtf");
            const std::string now = ReadBytes(name);
            ASSERT_TRUE(now == original(i) || now == rewritten(i)) << name;
            ASSERT_TRUE(now == original(i) || ReadBytes(name + ".bak") == original(i)) << name;
        }
        for (const std::string& entry : Listing(dir.path())) {
            if (entry.ends_with(".rtf") || entry.ends_with(".rtf.bak"))
                continue;
            const std::string file = entry.substr(1, entry.find(".tavirel-") - 1);
            EXPECT_TRUE(IsHiddenTemporaryOf(entry, file)) << entry;
            ++leftovers;
        }
        runBatch(dir);  // the run after the kill
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = dir / (std::to_string(i) + ".rtf");
            ASSERT_EQ(ReadBytes(name), rewritten(i)) << name;
            ASSERT_EQ(ReadBytes(name + ".bak"), original(i)) << name;
        }
    }
    std::cout << leftovers << " hidden temporaries left by 30 kills\n";
}

}  // namespace
}  // namespace tavirel
