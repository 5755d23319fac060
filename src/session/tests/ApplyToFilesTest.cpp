// The batch use case: which files a batch skips or refuses, and where each
// copy goes.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "session/ApplyToFiles.h"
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
