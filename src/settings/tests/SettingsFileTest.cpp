#include "settings/SettingsFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "settings/tests/TestFiles.h"

namespace tavirel {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::ScopedEnv;
using testing::WriteBytes;

// What the settings file gives each keyword when it lacks its key, written
// out here as the check of the table's defaults; a keyword added to the
// table must be added here too.
constexpr std::u16string_view kDefaults[] = {u"11906", u"16838", u"1418", u"1134", u"851", u"794", u"28", u"400",
    u"11906", u"16838", u"1418", u"851", u"1134", u"794", u"1134", u"", u""};
static_assert(std::size(kDefaults) == MarginCount, "one default per keyword");
// The files written below list every key: they must be told of a new one.
static_assert(MarginCount == 17, "the settings files expected below list every keyword");

PerKeyword<std::u16string> NewValues()
{
    PerKeyword<std::u16string> values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        values[i] = FromUtf8(std::to_string(101 + i));
    return values;
}

class SettingsFileTest : public testing::TempFolderTest {
protected:
    std::string Ini() const { return Path("OSTREVITAVIREL.ini"); }
};

TEST_F(SettingsFileTest, MissingFileGivesTheDefaultsAndIsNotCreated)
{
    const IniFile file(Ini());
    for (std::size_t i = 0; i < MarginCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadMarginSettings(file).values[i], kDefaults[i]);
    }
    EXPECT_FALSE(Exists(Ini()));
}

TEST_F(SettingsFileTest, FirstWriteMakesALinePerKeywordInWindows1252)
{
    PerKeyword<std::u16string> values = NewValues();
    values[3] = u"Edit5";
    values[14] = u"12\u00E9";
    WriteMarginSettings(IniFile(Ini()), values);
    EXPECT_EQ(ReadBytes(Ini()),
        "[TAVIREL]\r\npaperw=101\r\npaperh=102\r\nmargl=103\r\nmargr=Edit5\r\nmargt=105\r\nmargb=106\r\n"
        "headery=107\r\nfootery=108\r\npgwsxn=109\r\npghsxn=110\r\nmarglsxn=111\r\nmargtsxn=112\r\n"
        "margrsxn=113\r\nmargbsxn=114\r\ndeftab=12\xE9\r\ngutter=116\r\nguttersxn=117\r\n");
}

// A file of the user's with other sections, comments and keys, holding some
// of the keywords' keys: those are updated in place, the others are added at
// the end of the section, and every other byte stays.
TEST_F(SettingsFileTest, WriteUpdatesAPartialFileAndKeepsTheRest)
{
    WriteBytes(Ini(),
        "; Ostrevi\r\n[Display]\r\npaperw=1\r\n\r\n"
        "[tavirel]\r\n  PaperW = 12000 \r\n; mine\r\nmine=x\r\nmargl=\"1418\"\n\r\n\r\n"
        "[Other]\r\ndeftab=3\r\n");
    WriteMarginSettings(IniFile(Ini()), NewValues());
    EXPECT_EQ(ReadBytes(Ini()),
        "; Ostrevi\r\n[Display]\r\npaperw=1\r\n\r\n"
        "[tavirel]\r\npaperw=101\r\n; mine\r\nmine=x\r\nmargl=103\r\n"
        "paperh=102\r\nmargr=104\r\nmargt=105\r\nmargb=106\r\nheadery=107\r\nfootery=108\r\n"
        "pgwsxn=109\r\npghsxn=110\r\nmarglsxn=111\r\nmargtsxn=112\r\nmargrsxn=113\r\nmargbsxn=114\r\n"
        "deftab=115\r\ngutter=116\r\nguttersxn=117\r\n\r\n\r\n"
        "[Other]\r\ndeftab=3\r\n");
    const PerKeyword<std::u16string> values = NewValues();
    for (std::size_t i = 0; i < MarginCount; ++i)
        EXPECT_EQ(ReadMarginSettings(IniFile(Ini())).values[i], values[i]);
}

TEST_F(SettingsFileTest, FailedWriteRaisesWithTheFullPathAndChangesNothing)
{
    const std::string original = "[TAVIREL]\r\npaperw=1\r\n";
    WriteBytes(Path("plain"), original);
    ASSERT_EQ(::mkdir(Path("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(Path("locked").c_str(), 0755), 0);
    WriteBytes(Path("locked/OSTREVITAVIREL.ini"), original);
    ASSERT_EQ(::chmod(Path("locked").c_str(), 0555), 0);
    WriteBytes(Path("readonly.ini"), original);
    ASSERT_EQ(::chmod(Path("readonly.ini").c_str(), 0444), 0);

    struct Case {
        const char* name;
        std::string path;
        bool rootCanWrite;
    };
    const Case cases[] = {
        {"missing folder", "missing/OSTREVITAVIREL.ini", false},
        {"regular file as folder", "plain/OSTREVITAVIREL.ini", false},
        {"path is a folder", "folder", false},
        {"read-only folder", "locked/OSTREVITAVIREL.ini", true},
        {"read-only file", "readonly.ini", true},
    };
    // A relative path must be reported as its full path.
    const testing::ScopedCurrentPath inFolder(folder_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.rootCanWrite && ::geteuid() == 0)
            continue;
        const std::string before = ReadBytes(c.path);
        try {
            WriteMarginSettings(IniFile(c.path), NewValues());
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string full = (std::filesystem::current_path() / c.path).string();
            EXPECT_EQ(e.message(), u"Impossible d'écrire dans " + FromUtf8(full));
        }
        EXPECT_EQ(ReadBytes(c.path), before);
    }
    EXPECT_FALSE(Exists(Path("missing")));
}

}  // namespace
}  // namespace tavirel
