// Where the settings file lives: beside the program or in the user's
// configuration folder.

#include "session/SettingsLocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "convert/Utf.h"
#include "settings/SettingsFile.h"
#include "settings/tests/TestFiles.h"

namespace tavirel {
namespace {

using testing::Exists;
using testing::ScopedEnv;
using testing::WriteBytes;

using SettingsLocationTest = testing::TempFolderTest;

// Gives each keyword its own number, 101 plus its index, so a value saved or read under the wrong
// keyword shows: index 14 holds "115", which the tests below look for.
PerKeyword<std::u16string> NewValues()
{
    PerKeyword<std::u16string> values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        values[i] = FromUtf8(std::to_string(101 + i));
    return values;
}

TEST_F(SettingsLocationTest, SettingsPathBesideTheExecutableOrInTheConfigFolder)
{
    const std::string app = folder_ + "/app/";
    // Never created, so the program's folder is unwritable here even for root, whom permission
    // bits do not stop.
    const std::string missingApp = folder_ + "/missing/";
    ASSERT_EQ(::mkdir(Path("app").c_str(), 0755), 0);
    const ScopedEnv home("HOME", Path("home").c_str());
    const std::string homeConfig = Path("home/.config/Ostrevi/") + SettingsFileName;

    struct Case {
        const char* name;
        const char* xdg;
        std::string appDirectory;
        std::string expected;
    };
    // Only the returned path is compared, so /xdg need not exist. An unset, empty or relative
    // XDG_CONFIG_HOME gives way to .config under HOME.
    const Case cases[] = {
        {"writable folder", "/xdg", app, app + SettingsFileName},
        {"unwritable folder", "/xdg", missingApp, std::string("/xdg/Ostrevi/") + SettingsFileName},
        {"XDG_CONFIG_HOME unset", nullptr, missingApp, homeConfig},
        {"XDG_CONFIG_HOME empty", "", missingApp, homeConfig},
        {"XDG_CONFIG_HOME relative", "rel", missingApp, homeConfig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(ChooseSettingsPath(c.appDirectory), c.expected);
    }

    // Root writes into a 0555 folder all the same, so these checks only hold for an ordinary user.
    if (::geteuid() != 0) {
        const ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ASSERT_EQ(::chmod(Path("app").c_str(), 0555), 0);
        EXPECT_EQ(ChooseSettingsPath(app), homeConfig);
        // The folder is opened again just long enough to create the file. Back at 0555 it refuses
        // new files, yet the one already there must still be chosen over the configuration folder.
        ASSERT_EQ(::chmod(Path("app").c_str(), 0755), 0);
        WriteBytes(app + SettingsFileName, "");
        ASSERT_EQ(::chmod(Path("app").c_str(), 0555), 0);
        EXPECT_EQ(ChooseSettingsPath(app), app + SettingsFileName) << "an existing file stays in use";
    }
}

TEST_F(SettingsLocationTest, FallbackFileIsCreatedWithItsFolders)
{
    const ScopedEnv xdg("XDG_CONFIG_HOME", Path("config").c_str());
    const IniFile file = MakeSettingsFile(folder_ + "/missing/");
    EXPECT_EQ(file.path(), Path("config/Ostrevi/") + SettingsFileName);
    // Neither config nor config/Ostrevi exists yet. IniFile makes missing parent folders only when
    // its createFolder_ is set, so this write also checks that MakeSettingsFile asked for it.
    WriteMarginSettings(file, NewValues());
    EXPECT_EQ(ReadMarginSettings(file).values[14], u"115");

    const IniFile beside = MakeSettingsFile(folder_ + "/");
    EXPECT_EQ(beside.path(), Path(SettingsFileName));
}

TEST_F(SettingsLocationTest, AnInstalledCopyUsesOnlyTheConfigFolder)
{
    // A folder the user may write, holding a settings file, as /usr/bin is for root.
    const std::string app = folder_ + "/bin/";
    ASSERT_EQ(::mkdir(Path("bin").c_str(), 0755), 0);
    const std::string beside = app + SettingsFileName;
    // The folder is writable and already holds settings, so without the installed list it would be
    // chosen. The 1 also tells this file's margl from the default read further down.
    WriteBytes(beside, "[TAVIREL]\r\nmargl=1\r\n");
    ASSERT_EQ(::symlink(Path("bin").c_str(), Path("linked-bin").c_str()), 0);
    const ScopedEnv xdg("XDG_CONFIG_HOME", Path("config").c_str());
    const std::string inConfig = Path("config/Ostrevi/") + SettingsFileName;

    struct Case {
        const char* name;
        std::vector<std::string> installed;
        std::string expected;
    };
    // Folders are matched by where they lead, not by spelling: a missing final separator or a
    // symbolic link still counts as installed, while sharing just the last name, bin, does not.
    const Case cases[] = {
        {"portable copy", {"/usr/bin/"}, beside},
        {"installed copy", {"/usr/bin/", app}, inConfig},
        {"installed folder named without its separator", {folder_ + "/bin"}, inConfig},
        {"installed folder named through a link", {folder_ + "/linked-bin/"}, inConfig},
        {"another folder of the same name", {folder_ + "/missing/bin/"}, beside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChooseSettingsPath(app, c.installed), c.expected);
    }

    // Saving from an installed copy leaves the file beside the executable alone.
    const IniFile file = MakeSettingsFile(app, {app});
    const std::size_t margl = MarginKeywordIndex("margl");
    // Nothing has been saved in the configuration folder yet, so the default must come back, not
    // the 1 beside the executable.
    EXPECT_EQ(ReadMarginSettings(file).values[margl], FromUtf8(MarginKeywords[margl].defaultTwips));
    WriteMarginSettings(file, NewValues());
    // Read through the expected path itself, not through file, to prove where the write went.
    EXPECT_EQ(ReadMarginSettings(IniFile(inConfig)).values[14], u"115");
    EXPECT_EQ(testing::ReadBytes(beside), "[TAVIREL]\r\nmargl=1\r\n");
}

TEST(InstalledProgramFoldersTest, HoldThePackagesFolderButNotThisBuildsFolder)
{
    const std::vector<std::string> folders = InstalledProgramFolders();
    EXPECT_NE(std::find(folders.begin(), folders.end(), "/usr/bin/"), folders.end());
    for (const std::string& folder : folders)
        EXPECT_EQ(folder.back(), '/') << folder;
    EXPECT_FALSE(IsInstalledCopy(ExecutableDirectory(), folders)) << "a copy run from its build folder is portable";
    EXPECT_FALSE(IsInstalledCopy("", folders));
}

TEST(ExecutableDirectoryTest, IsTheFolderOfThisProgramWithItsSeparator)
{
    const std::string folder = ExecutableDirectory();
    // Stops the test here, since back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // Ties the test to the program's file name: renaming the session_tests executable means
    // changing this line too.
    EXPECT_TRUE(Exists(folder + "session_tests"));
}

}  // namespace
}  // namespace tavirel
