// The batch use case: which files a batch skips or refuses, and where each
// copy goes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "convert/Utf.h"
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

DesiredValues MarginLeft(const char16_t* twips)
{
    DesiredTexts texts;
    texts[MarginKeywordIndex("margl")] = twips;
    return CheckDesiredTexts(texts);
}

// A backup that holds another state of the file stays: each run that
// changes the file puts the state it replaces under the next numbered name;
// a run that changes nothing, or whose latest backup already holds that
// state, adds none.
TEST(RewriteInPlace, EveryStateOfTheFileStaysUnderABackupName)
{
    using testing::Listing;
    using testing::ReadBytes;
    TempDir dir;
    const std::string file = dir / "f.rtf";
    const auto document = [](const std::string& margl) { return "{\\rtf1\\margl" + margl + " a\\par}\r\n"; };
    WriteBytes(file, document("1800"));
    struct Run {
        const char16_t* margl;
        std::string numbered;  // the new numbered backup the run reports
    };
    const std::vector<Run> runs = {
        {u"1000", ""},  // f.rtf.bak: the original
        {u"1000", ""},  // nothing to change
        {u"2000", "f.rtf.bak.1"},  // f.rtf.bak stays
        {u"3000", "f.rtf.bak.2"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(ToUtf8(run.margl));
        const InPlaceReport report = RewriteInPlace(file, MarginLeft(run.margl), PageMode{}, ".bak");
        EXPECT_EQ(report.numberedBackup, run.numbered.empty() ? "" : dir / run.numbered);
    }
    EXPECT_EQ(ReadBytes(file), document("3000"));
    EXPECT_EQ(ReadBytes(file + ".bak"), document("1800"));
    EXPECT_EQ(ReadBytes(file + ".bak.1"), document("1000"));
    EXPECT_EQ(ReadBytes(file + ".bak.2"), document("2000"));

    // A run killed once f.rtf.bak.3 held the state it replaces: the next
    // run replaces that backup with the same bytes rather than adding one.
    WriteBytes(file + ".bak.3", document("3000"));
    const InPlaceReport report = RewriteInPlace(file, MarginLeft(u"4000"), PageMode{}, ".bak");
    EXPECT_EQ(report.numberedBackup, "");
    EXPECT_EQ(ReadBytes(file + ".bak.3"), document("3000"));
    EXPECT_EQ(Listing(dir.path()),
        (std::set<std::string>{"f.rtf", "f.rtf.bak", "f.rtf.bak.1", "f.rtf.bak.2", "f.rtf.bak.3"}));
}

// A backup name that is another name of the file itself (a hard link, made
// by the user or left by a run killed before it replaced the file) holds the
// file's bytes already: it keeps them, and no hidden name stays behind.
TEST(RewriteInPlace, ABackupThatIsAnotherNameOfTheFileKeepsTheOriginal)
{
    using testing::Listing;
    using testing::ReadBytes;
    TempDir dir;
    const std::string file = dir / "f.rtf";
    WriteBytes(file, "{\\rtf1\\margl1800 a}");
    ASSERT_EQ(::link(file.c_str(), (file + ".bak").c_str()), 0);
    const InPlaceReport report = RewriteInPlace(file, MarginLeft(u"1000"), PageMode{}, ".bak");
    EXPECT_EQ(report.numberedBackup, "");
    EXPECT_EQ(ReadBytes(file), "{\\rtf1\\margl1000 a}\r\n");
    EXPECT_EQ(ReadBytes(file + ".bak"), "{\\rtf1\\margl1800 a}");
    EXPECT_EQ(Listing(dir.path()), (std::set<std::string>{"f.rtf", "f.rtf.bak"}));
}

// The latest backup is the highest numbered one, gap or not: a new one
// takes the number after it. A backup name that is a pipe is refused at
// once (comparing it would wait for a writer for ever), leaving nothing.
TEST(RewriteInPlace, TheLatestBackupIsTheHighestAndAPipeIsRefusedAtOnce)
{
    using testing::Listing;
    using testing::ReadBytes;
    TempDir dir;
    const std::string file = dir / "f.rtf";
    WriteBytes(file, "{\\rtf1\\margl1800 a}");
    WriteBytes(file + ".bak", "first");
    WriteBytes(file + ".bak.2", "second");
    const InPlaceReport report = RewriteInPlace(file, MarginLeft(u"1000"), PageMode{}, ".bak");
    EXPECT_EQ(report.numberedBackup, file + ".bak.3");
    EXPECT_EQ(ReadBytes(file + ".bak.3"), "{\\rtf1\\margl1800 a}");

    ASSERT_EQ(::mkfifo((file + ".orig").c_str(), 0600), 0);
    try {
        RewriteInPlace(file, MarginLeft(u"2000"), PageMode{}, ".orig");
        ADD_FAILURE() << "a pipe taken as a backup";
    } catch (const Error& e) {
        EXPECT_EQ(ToUtf8(e.message()),
            "Impossible de créer la sauvegarde \"" + file + ".orig\". Ce n'est pas un fichier ordinaire");
    }
    EXPECT_EQ(ReadBytes(file), "{\\rtf1\\margl1000 a}\r\n");
    EXPECT_EQ(
        Listing(dir.path()), (std::set<std::string>{"f.rtf", "f.rtf.bak", "f.rtf.bak.2", "f.rtf.bak.3", "f.rtf.orig"}));
}

}  // namespace
}  // namespace tavirel

namespace tavirel {
namespace {

// An in-place batch with backups, killed with SIGKILL at many points, in
// the default mode and in complete mode turning every page landscape, then
// run twice more: each file's original is always under its name or a backup
// name, whole; what a kill leaves is only hidden temporaries named after
// their file. Since either mode applied to its own copy changes nothing,
// the reruns finish the batch and keep the original in FILE.bak, with no
// numbered backup.
TEST(RewriteInPlace, AKilledBatchNeverLosesAnOriginal)
{
    using testing::IsHiddenTemporaryOf;
    using testing::KillWhileRunning;
    using testing::Listing;
    using testing::ReadBytes;
    constexpr int kFiles = 16;
    const auto original = [](int i) {
        return "{\\rtf1\\paperw12240 " + std::to_string(i) + std::string(20000, 'x') + "\\par}\r\n";
    };
    DesiredTexts paper;
    paper[MarginKeywordIndex("paperw")] = u"11906";
    DesiredTexts page = paper;
    page[MarginKeywordIndex("paperh")] = u"16838";
    page[MarginKeywordIndex("margl")] = u"1134";
    struct Case {
        const char* name;
        DesiredValues values;
        PageMode mode;
    };
    const std::vector<Case> cases = {
        {"default mode", CheckDesiredTexts(paper), PageMode{}},
        {"complete landscape", CheckDesiredTexts(page), PageMode{ApplyMode::Complete, PageOrientation::Landscape, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto runBatch = [&](const TempDir& dir) {
            for (int i = 0; i < kFiles; ++i)
                RewriteInPlace(dir / (std::to_string(i) + ".rtf"), c.values, c.mode, ".bak");
        };
        // Each file applied once and twice; how long one batch takes, for
        // kill delays that land inside one.
        std::vector<std::string> once, twice;
        const auto started = std::chrono::steady_clock::now();
        {
            TempDir dir;
            for (int i = 0; i < kFiles; ++i)
                WriteBytes(dir / (std::to_string(i) + ".rtf"), original(i));
            runBatch(dir);
            for (int i = 0; i < kFiles; ++i)
                once.push_back(ReadBytes(dir / (std::to_string(i) + ".rtf")));
        }
        const auto batchTime =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        {
            TempDir dir;
            for (int i = 0; i < kFiles; ++i)
                WriteBytes(dir / (std::to_string(i) + ".rtf"), once[static_cast<std::size_t>(i)]);
            runBatch(dir);
            for (int i = 0; i < kFiles; ++i)
                twice.push_back(ReadBytes(dir / (std::to_string(i) + ".rtf")));
        }
        ASSERT_TRUE(once == twice) << "applying the mode to its own copy changes it";
        // Where the original is: the file or its plain backup; numbered
        // backups hold the states runs replaced after it.
        const auto checkOriginals = [&](const TempDir& dir) {
            for (int i = 0; i < kFiles; ++i) {
                const std::string name = dir / (std::to_string(i) + ".rtf");
                ASSERT_TRUE(ReadBytes(name) == original(i) || ReadBytes(name + ".bak") == original(i)) << name;
                ASSERT_FALSE(std::filesystem::exists(name + ".bak.1")) << name;
            }
        };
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
                        runBatch(dir);  // later passes find nothing to change, where the mode allows
                },
                std::chrono::microseconds(delay(random))));
            for (int i = 0; i < kFiles; ++i) {
                const std::string name = dir / (std::to_string(i) + ".rtf");
                const std::string now = ReadBytes(name);
                ASSERT_TRUE(now == original(i) || now == once[static_cast<std::size_t>(i)]) << name;
            }
            checkOriginals(dir);
            for (const std::string& entry : Listing(dir.path())) {
                if (!entry.starts_with("."))
                    continue;
                const std::string file = entry.substr(1, entry.find(".tavirel-") - 1);
                EXPECT_TRUE(IsHiddenTemporaryOf(entry, file)) << entry;
                ++leftovers;
            }
            for (int rerun = 0; rerun < 2; ++rerun) {
                SCOPED_TRACE(rerun);
                runBatch(dir);
                checkOriginals(dir);
                for (int i = 0; i < kFiles; ++i) {
                    const std::string name = dir / (std::to_string(i) + ".rtf");
                    ASSERT_EQ(ReadBytes(name), once[static_cast<std::size_t>(i)]) << name;
                    ASSERT_EQ(ReadBytes(name + ".bak"), original(i)) << name;
                }
            }
        }
        std::cout << c.name << ": " << leftovers << " hidden temporaries left by 30 kills\n";
    }
}

}  // namespace
}  // namespace tavirel
