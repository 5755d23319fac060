/*
 * Checks the texts built from a file's size and times, and the times read from the file system,
 * against exact expected values. Size and formatting cases mostly run through tables of rows,
 * while the reading cases create real files in a temporary directory. Cases that depend on local
 * time share a fixture which switches the process's time zone and puts it back. Failures are
 * compared by message text, with a fixed marker standing for the absence of an error.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "app/fileinfo/FileInfo.h"
#include "convert/Error.h"
#include "convert/Utf.h"
#include "files/SystemReason.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileTime. Without it a failed comparison would print raw bytes.
void PrintTo(const FileTime& time, std::ostream* out) { *out << time.seconds << "s+" << time.nanoseconds << "ns"; }
}  // namespace tavirel

using namespace tavirel;
using namespace std::chrono;
using tavirel::testing::TempDir;
using tavirel::testing::WriteBytes;

namespace {

// Catches Error alone: an exception of another type passes through and fails the test by itself.
// When nothing is raised the marker text comes back, so a missing error shows up as a mismatch.
std::u16string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.message();
    }
    return u"(no error)";
}

std::u16string WithPoint(std::u16string text)
{
    for (char16_t& c : text)
        if (c == u',')
            c = u'.';
    return text;
}

// The nanoseconds are passed on unnormalised, apart from the seconds, which count from the epoch
// without any time zone.
FileTime Utc(year_month_day date, hours h, minutes m, seconds s, std::int32_t nanoseconds = 0)
{
    const auto instant = sys_days(date) + h + m + s;
    return {instant.time_since_epoch().count(), nanoseconds};
}

// Local times are checked in Paris: winter at UTC+1, summer at UTC+2.
class ParisTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string because the setenv below may invalidate the pointer getenv
        // returned.
        if (const char* tz = std::getenv("TZ"))
            savedTz_ = tz;
        // Without the zone database a POSIX rule stands in. Its sign runs the other way, so CET-1
        // is UTC+1, and summer time lasts from the last Sunday of March to the last Sunday of
        // October.
        const bool haveZone = std::filesystem::exists("/usr/share/zoneinfo/Europe/Paris");
        ::setenv("TZ", haveZone ? "Europe/Paris" : "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    void TearDown() override
    {
        // An unset TZ and an empty one mean different things to the C library, so an absent
        // variable is removed again, not set to empty text. tzset then makes the library reread
        // it.
        if (savedTz_)
            ::setenv("TZ", savedTz_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> savedTz_;
};

TEST(SizeText, GivesKiloOctetsUpTo1024ThenMegaOctets)
{
    // The rows sit on the rounding and unit edges. 5 / 1024 is 0.0049 and gives 0,00, while 6 /
    // 1024 is 0.0059 and gives 0,01. 128 and 640 bytes are exact ties, 0.125 and 0.625, and both
    // go up. 1048576 is still 1024,00 ko; one byte more changes the unit. The last two sizes
    // exceed the signed and the unsigned 32-bit range.
    const struct {
        std::uint64_t bytes;
        std::u16string comma;
    } rows[] = {
        {0, u"0,00 ko"},
        {5, u"0,00 ko"},
        {6, u"0,01 ko"},
        {128, u"0,13 ko"},
        {640, u"0,63 ko"},
        {1024, u"1,00 ko"},
        {45678, u"44,61 ko"},
        {1048570, u"1023,99 ko"},
        {1048571, u"1024,00 ko"},
        {1048576, u"1024,00 ko"},
        {1048577, u"1,00 mo"},
        {1500000, u"1,43 mo"},
        {3145728, u"3,00 mo"},
        {3221225472, u"3072,00 mo"},
        {5368709120, u"5120,00 mo"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(SizeText(row.bytes, NumberFormat::Comma()), row.comma);
        EXPECT_EQ(SizeText(row.bytes, NumberFormat::Point()), WithPoint(row.comma));
    }
}

TEST(FileSizeText, ReadsTheSizeOfAnyFileAndZeroForAMissingOne)
{
    TempDir dir;
    WriteBytes(dir / "empty.rtf", "");
    // Hidden and unreadable: its size still counts.
    WriteBytes(dir / ".locked.rtf", std::string(45678, 'x'));
    // Reading a size needs search permission on the directory, not read permission on the file, so
    // mode 0 must not turn it into 0 bytes.
    ASSERT_EQ(::chmod((dir / ".locked.rtf").c_str(), 0), 0);
    ASSERT_EQ(::symlink((dir / ".locked.rtf").c_str(), (dir / "link.rtf").c_str()), 0);

    const struct {
        std::string path;
        std::u16string text;
    } rows[] = {
        {dir / "empty.rtf", u"0,00 ko"},
        {dir / "missing.rtf", u"0,00 ko"},
        {"", u"0,00 ko"},
        {dir / ".locked.rtf", u"44,61 ko"},
        {dir / "link.rtf", u"44,61 ko"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(FileSizeText(row.path, NumberFormat::Comma()), row.text);
    }
}

TEST_F(ParisTime, FillsThePanelTextInOrder)
{
    TempDir dir;
    WriteBytes(dir / "modele.rtf", std::string(45678, 'x'));
    // March 5 and January 2 fall in winter, one hour ahead of UTC; June 30 falls in summer, two
    // hours ahead. Rounding its 0.75 s up would move the last time to July 1.
    const FileTimes times{
        Utc(2023y / March / 5, 13h, 7min, 9s),
        Utc(2024y / January / 2, 7h, 0min, 0s),
        Utc(2024y / June / 30, 21h, 59min, 59s, 750'000'000),
    };
    const DateTimeSeparators separators;

    for (const NumberFormat& format : {NumberFormat::Comma(), NumberFormat::Point()}) {
        SCOPED_TRACE(static_cast<char>(format.decimalSeparator));
        // The steps the open command runs.
        std::u16string label;
        AppendFileTime(label, u"Créé :", times.creation, separators);
        AppendFileTime(label, u"Modifié :", times.lastWrite, separators);
        AppendFileTime(label, u"Accès :", times.lastAccess, separators);
        // The label ends without a line break after the last time, hence the leading one here.
        label += u"\r\nTaille :\r\n" + FileSizeText(dir / "modele.rtf", format);

        const std::u16string size = format.decimalSeparator == u',' ? u"44,61 ko" : u"44.61 ko";
        EXPECT_EQ(label,
            u"Créé :\r\n05/03/2023 14:07:09\r\n"
            u"Modifié :\r\n02/01/2024 08:00:00\r\n"
            u"Accès :\r\n30/06/2024 23:59:59\r\n"
            u"Taille :\r\n" +
                size);
    }
}

TEST_F(ParisTime, UsesTheLocaleSeparatorsAndLeavesOutEmptyOnes)
{
    const FileTime time = Utc(2023y / March / 5, 13h, 7min, 9s);
    const struct {
        DateTimeSeparators separators;
        std::u16string text;
    } rows[] = {
        {{u'.', u':'}, u"05.03.2023 14:07:09"},
        {{u'-', u'.'}, u"05-03-2023 14.07.09"},
        {{std::nullopt, u':'}, u"05032023 14:07:09"},
        {{u'/', std::nullopt}, u"05/03/2023 140709"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(ToUtf8(row.text));
        EXPECT_EQ(FormatFileTime(time, row.separators), row.text);
    }
}

// The second is rounded down, before the epoch too: 0 s less half a second belongs to second -1,
// which is 00:59:59 in Paris. Cutting towards zero would give 01:00:00.
TEST_F(ParisTime, DropsTheFractionOfASecondTowardsThePast)
{
    const struct {
        FileTime time;
        std::u16string text;
    } rows[] = {
        {Utc(2024y / June / 30, 21h, 59min, 59s, 999'999'999), u"30/06/2024 23:59:59"},
        // Half a second before the epoch, written both ways.
        {{-1, 500'000'000}, u"01/01/1970 00:59:59"},
        {{0, -500'000'000}, u"01/01/1970 00:59:59"},
        {Utc(1969y / February / 10, 8h, 30min, 15s, 250'000'000), u"10/02/1969 09:30:15"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(ToUtf8(row.text));
        EXPECT_EQ(FormatFileTime(row.time, {}), row.text);
    }
}

TEST_F(ParisTime, RefusesALocalYearOutside1To9999)
{
    EXPECT_EQ(MessageOf([] { FormatFileTime(Utc(0y / June / 1, 12h, 0min, 0s), {}); }),
        u"Argument incorrect pour l'encodage de date");
    // The last second accepted: 22:59:59 UTC is 23:59:59 in Paris. The limit applies to the local
    // year, not the UTC one.
    EXPECT_EQ(FormatFileTime(Utc(9999y / December / 31, 22h, 59min, 59s, 999'000'000), {}), u"31/12/9999 23:59:59");
    // Still 9999 in UTC, already 10000 in Paris.
    EXPECT_EQ(MessageOf([] { FormatFileTime(Utc(9999y / December / 31, 23h, 0min, 0s), {}); }),
        u"Argument incorrect pour l'encodage de date");
}

TEST_F(ParisTime, RaisesTheSystemErrorWhenTheTimeCannotBeConverted)
{
    const std::u16string overflow =
        u"Erreur système.  Code : " + FromUtf8(std::to_string(EOVERFLOW)) + u".\n" + SystemReason(EOVERFLOW);
    // The first value gives a year too large for the C library's calendar fields. In the other
    // two, carrying the nanoseconds into the seconds would itself leave the 64-bit range, and must
    // end in the same error.
    const FileTime outOfRange[] = {
        {std::numeric_limits<std::int64_t>::max(), 0},
        {std::numeric_limits<std::int64_t>::max(), 1'500'000'000},
        {std::numeric_limits<std::int64_t>::min(), -1},
    };
    for (const FileTime& time : outOfRange) {
        SCOPED_TRACE(::testing::PrintToString(time));
        std::u16string label = u"Créé :\r\n05/03/2023 14:07:09";
        EXPECT_EQ(MessageOf([&] { AppendFileTime(label, u"Modifié :", time, {}); }), overflow);
        // The text already there must survive the failure, without even the new caption added.
        EXPECT_EQ(label, u"Créé :\r\n05/03/2023 14:07:09");
    }
}

TEST(QueryFileTimes, GivesTheTimesOfTheFileALinkNames)
{
    TempDir dir;
    const std::string path = dir / "modele.rtf";
    const std::time_t before = std::time(nullptr);
    WriteBytes(path, "{\\rtf1}");
    const timespec stamps[2] = {{1700000000, 123456789}, {1600000000, 987654321}};  // access, write
    // Sets access and write times far apart, so that swapped fields would show. The status change
    // time cannot be set this way: it becomes the present moment, inside the window checked below.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), stamps, 0), 0);
    ASSERT_EQ(::symlink(path.c_str(), (dir / "link.rtf").c_str()), 0);
    const std::time_t after = std::time(nullptr);

    for (const std::string& name : {path, dir / "link.rtf"}) {
        SCOPED_TRACE(name);
        const FileTimes times = QueryFileTimes(name);
        EXPECT_EQ(times.lastAccess, (FileTime{1700000000, 123456789}));
        EXPECT_EQ(times.lastWrite, (FileTime{1600000000, 987654321}));
        // Birth or status change: either happened during this test.
        EXPECT_GE(times.creation.seconds, before - 1);
        EXPECT_LE(times.creation.seconds, after + 1);
    }
}

// The creation time is the birth time where the file system keeps one, not
// the time of the last change of status, which a chmod moves.
TEST(QueryFileTimes, TakesTheBirthTimeWhereThereIsOne)
{
    TempDir dir;
    const std::string path = dir / "modele.rtf";
    WriteBytes(path, "{\\rtf1}");
    struct statx born { };
    ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &born), 0);
    // statx reports in the mask which fields it really filled; without this bit the birth time
    // means nothing.
    if ((born.stx_mask & STATX_BTIME) == 0)
        GTEST_SKIP() << "this file system keeps no birth time";
    // Change the status until its time differs from the birth time.
    struct statx changed = born;
    // Toggling one permission bit, 0600 then 0604, makes each chmod a real change. File clocks
    // advance in coarse steps, so several rounds may pass before the two times differ; equal times
    // could not tell which one was read.
    for (mode_t mode = 0600;
         changed.stx_ctime.tv_sec == born.stx_btime.tv_sec && changed.stx_ctime.tv_nsec == born.stx_btime.tv_nsec;
         mode ^= 0004) {
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(::statx(AT_FDCWD, path.c_str(), 0, STATX_CTIME, &changed), 0);
    }
    EXPECT_EQ(QueryFileTimes(path).creation,
        (FileTime{born.stx_btime.tv_sec, static_cast<std::int32_t>(born.stx_btime.tv_nsec)}));
}

TEST(QueryFileTimes, RaisesTheSystemErrorForARemovedFile)
{
    TempDir dir;
    const std::string path = dir / "modele.rtf";
    WriteBytes(path, "{\\rtf1}");
    // Removing a file that existed leaves its directory in place, so only the name is missing and
    // the error is ENOENT, code 2.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(MessageOf([&] { QueryFileTimes(path); }), u"Erreur système.  Code : 2.\n" + SystemReason(ENOENT));
}

}  // namespace
