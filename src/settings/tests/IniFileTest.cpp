/*
 * Checks IniFile against real files in a temporary folder, comparing raw bytes, returned values
 * and error texts. The two tables of read and write cases share one path, rewritten before each
 * case, so that a case depends on nothing left by the one before. Steps that change the whole
 * process, such as dropping root or setting the umask, run in a child, which hands its findings
 * back as one string for the parent to compare. Expected errors pass through MessageOf, so that a
 * missing error shows up as a text mismatch.
 */
#include "settings/IniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "settings/tests/TestFiles.h"
#include "testsupport/ChildProcess.h"

namespace tavirel {
namespace {

using testing::Exists;
using testing::ReadBytes;
using testing::Utf16;
using testing::WriteBytes;

// The message of the error the action raises, or "<no error>".
std::u16string MessageOf(const std::function<void()>& action)
{
    // Only Error is turned into text: an exception of another type leaves the function and fails
    // the test.
    try {
        action();
    } catch (const Error& e) {
        return e.message();
    }
    return u"<no error>";
}

class IniFileTest : public testing::TempFolderTest {
protected:
    // Only names the file. Tests of a missing file rely on nothing having created it.
    std::string Ini() const { return Path("OSTREVITAVIREL.ini"); }
};

struct ReadCase {
    const char* name;
    // Written to disk as it stands, so a case fixes the encoding, the mark and the line breaks.
    std::string bytes;
    std::u16string key;
    std::u16string expected;
};

TEST_F(IniFileTest, ReadsTrimmedUnquotedValuesOrTheDefault)
{
    // The asked default is "dflt", so a case that expects it proves that nothing matched, while
    // u"" proves that an empty value was found. In "  [ TAVIREL ] ; x\npaperw=5\rmargl=6" the LF
    // and the lone CR make three lines: paperw gives "5", not "5\rmargl=6". In "first section
    // wins", margl stands only in the second [tavirel], so the default comes back.
    const ReadCase cases[] = {
        {"case and blanks", "[tavirel]\r\n  PAPERW  =  12000  \r\n", u"paperw", u"12000"},
        {"double quotes", "[TAVIREL]\r\npaperw=\"12000\"\r\n", u"paperw", u"12000"},
        {"single quotes keep inner blanks", "[TAVIREL]\r\npaperw= ' 12 ' \r\n", u"paperw", u" 12 "},
        {"unmatched quotes stay", "[TAVIREL]\r\npaperw=\"12000'\r\n", u"paperw", u"\"12000'"},
        {"lone quote stays", "[TAVIREL]\r\npaperw=\"\r\n", u"paperw", u"\""},
        {"empty value", "[TAVIREL]\r\npaperw=\r\n", u"paperw", u""},
        {"empty quoted value", "[TAVIREL]\r\npaperw=''\r\n", u"paperw", u""},
        {"text after the first equals sign", "[TAVIREL]\r\npaperw=a=b\r\n", u"paperw", u"a=b"},
        {"missing key", "[TAVIREL]\r\nmargl=1\r\n", u"paperw", u"dflt"},
        {"key of another section", "[OTHER]\r\npaperw=1\r\n[TAVIREL]\r\n", u"paperw", u"dflt"},
        {"first key wins", "[TAVIREL]\r\npaperw=1\r\npaperw=2\r\n[tavirel]\r\npaperw=3\r\n", u"paperw", u"1"},
        {"first section wins", "[TAVIREL]\r\npaperw=1\r\n[tavirel]\r\nmargl=4\r\n", u"margl", u"dflt"},
        {"comments and lines without equals sign", "[TAVIREL]\r\n;paperw=1\r\n # paperw=2\r\npaperw\r\n", u"paperw",
            u"dflt"},
        {"entry before any section", "paperw=1\r\n[TAVIREL]\r\n", u"paperw", u"dflt"},
        {"header with blanks and a comment", "  [ TAVIREL ] ; x\npaperw=5\rmargl=6", u"paperw", u"5"},
        {"last line without break", "  [ TAVIREL ] ; x\npaperw=5\rmargl=6", u"margl", u"6"},
        {"empty file", "", u"paperw", u"dflt"},
        {"Windows-1252", "[TAVIREL]\r\npaperw=\xE9\r\n", u"paperw", u"\u00E9"},
        {"UTF-8 with mark", "\xEF\xBB\xBF[TAVIREL]\r\npaperw=\xC3\xA9\r\n", u"paperw", u"\u00E9"},
        {"malformed UTF-8 elsewhere", "\xEF\xBB\xBF[TAVIREL]\r\nx=\xFF\r\npaperw=7\r\n", u"paperw", u"7"},
        {"UTF-16 LE", Utf16(u"[TAVIREL]\r\npaperw=\u00E912\r\n"), u"paperw", u"\u00E912"},
        {"UTF-16 BE", Utf16(u"[TAVIREL]\r\npaperw=12\r\n", true), u"paperw", u"12"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Ini(), c.bytes);
        EXPECT_EQ(IniFile(Ini()).ReadString(u"TAVIREL", c.key, u"dflt"), c.expected);
    }
}

TEST_F(IniFileTest, ReadCutsValuesTo2047Characters)
{
    // The digits repeat every ten, so a cut at the wrong place changes the last character: the
    // 2047th has index 2046 and is '6'. They are ASCII, so cutting the bytes for the expected
    // value equals cutting characters.
    std::string value;
    for (int i = 0; i < 3000; ++i)
        value += static_cast<char>('0' + i % 10);
    WriteBytes(Ini(), "[TAVIREL]\r\npaperw=" + value + "\r\n");
    EXPECT_EQ(IniFile(Ini()).ReadString(u"TAVIREL", u"paperw", u""), FromUtf8(value.substr(0, 2047)));
}

TEST_F(IniFileTest, ReadNeverRaisesNorCreatesTheFile)
{
    WriteBytes(Path("plain"), "x");
    // A missing file, a folder, and a path that goes through the regular file "plain" as if it
    // were a folder.
    const std::string paths[] = {Ini(), folder_, Path("plain/OSTREVITAVIREL.ini")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(IniFile(path).ReadString(u"TAVIREL", u"paperw", u"11906"), u"11906");
    }
    EXPECT_FALSE(Exists(Ini()));
}

TEST_F(IniFileTest, AFileThatIsThereButCannotBeReadIsToldAndNeverReplaced)
{
    const std::string big = Path("big.ini");
    WriteBytes(big, "[TAVIREL]\r\npaperw=1\r\n");
    // Growing the file adds zero bytes after the two lines, so the entry is still there to be
    // found if the size were not checked first.
    ASSERT_EQ(::truncate(big.c_str(), 200 * 1024 * 1024), 0);  // sparse: no disk is used
    const std::string limit = Path("limit.ini");
    WriteBytes(limit, "[TAVIREL]\r\npaperw=1\r\n");
    // The limit itself is still accepted. The zero bytes that fill the file form a last line
    // without '=', which cannot match, so paperw still reads "1".
    ASSERT_EQ(::truncate(limit.c_str(), MaxIniFileSize), 0);
    ASSERT_EQ(::mkdir(Path("folder.ini").c_str(), 0755), 0);
    const auto quoted = [this](const char* name) { return u"\"" + FromUtf8(Path(name)) + u"\""; };

    struct Case {
        const char* name;
        std::string path;
        std::u16string problem;  // its start
        std::u16string value;
    };
    const Case cases[] = {
        {"missing", Ini(), u"", u"d"},
        {"in a missing folder", Path("none/OSTREVITAVIREL.ini"), u"", u"d"},
        {"1 MiB exactly", limit, u"", u"1"},
        {"beyond 1 MiB", big, u"Le fichier " + quoted("big.ini") + u" dépasse 1 Mio : il n'est pas lu", u"d"},
        {"folder", Path("folder.ini"), u"Impossible d'ouvrir le fichier " + quoted("folder.ini") + u". ", u"d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile file(c.path);
        const IniReading reading = file.ReadStringsReporting(u"TAVIREL", {{u"paperw", u"d"}});
        EXPECT_EQ(reading.values, std::vector<std::u16string>{c.value});
        // For a case without a problem this compares two empty texts and proves nothing; the next
        // check is the one that catches an unexpected problem.
        EXPECT_EQ(reading.problem.substr(0, c.problem.size()), c.problem);
        EXPECT_EQ(reading.problem.empty(), c.problem.empty());
        if (!c.problem.empty()) {
            // Tried only where reading reports a problem, as the same obstacle must also stop the
            // write.
            EXPECT_EQ(MessageOf([&] { file.WriteString(u"TAVIREL", u"paperw", u"2"); }),
                u"Impossible d'écrire dans " + FromUtf8(c.path));
        }
    }
    struct stat st { };
    ASSERT_EQ(::stat(big.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 200 * 1024 * 1024);
    // "[TAVIREL]\r\n" is 11 bytes and "paperw=1\r\n" is 10, so 21 bytes cover the original text
    // without loading the 200 MiB.
    std::string start(21, '\0');
    std::ifstream(big, std::ios::binary).read(start.data(), 21);
    EXPECT_EQ(start, "[TAVIREL]\r\npaperw=1\r\n");

    // Unreadable for its user (mode 000): told, and never replaced.
    WriteBytes(Ini(), "[TAVIREL]\r\npaperw=1\r\n");
    ASSERT_EQ(::chmod(Ini().c_str(), 0000), 0);
    // Lets any user create and rename files here, so that the write fails because the old file is
    // unreadable, not because the folder refuses a new one.
    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    // Giving up root cannot be undone, so it happens in a child. The group changes first, since
    // after setuid the process may no longer change it.
    const std::string seen = tavirel::testing::InChild([&] {
        // As an ordinary user: root reads any file.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return std::string("cannot become nobody");
        const IniFile file(Ini());
        const std::u16string problem = file.ReadStringsReporting(u"TAVIREL", {{u"paperw", u"d"}}).problem;
        const std::u16string write = MessageOf([&] { file.WriteString(u"TAVIREL", u"paperw", u"2"); });
        // Keeps the problem up to its full stop and drops the system's reason. If ". " is not
        // found, npos + 1 wraps to 0, the text becomes empty and the comparison fails.
        return ToUtf8(problem.substr(0, problem.find(u". ") + 1) + u"\n" + write);
    });
    EXPECT_EQ(seen,
        ToUtf8(u"Impossible d'ouvrir le fichier " + quoted("OSTREVITAVIREL.ini") + u".\n" +
            u"Impossible d'écrire dans " + FromUtf8(Ini())));
    // Without this, an ordinary user running the test could not read the file back.
    ASSERT_EQ(::chmod(Ini().c_str(), 0600), 0);
    EXPECT_EQ(ReadBytes(Ini()), "[TAVIREL]\r\npaperw=1\r\n");
}

struct WriteCase {
    const char* name;
    std::string before;
    std::u16string key;
    std::u16string value;
    std::string after;
};

TEST_F(IniFileTest, WritesInPlaceAndKeepsEveryOtherByte)
{
    // Only the written line gets CR LF: " PAPERW = 5 \n" becomes "paperw=9\r\n", losing its blanks
    // and old spelling, while its neighbours keep their LF. The byte \xFF is not valid UTF-8, so
    // it survives only if untouched lines are copied as bytes rather than decoded and encoded
    // again.
    const WriteCase cases[] = {
        {"empty file", "", u"paperw", u"1", "[TAVIREL]\r\npaperw=1\r\n"},
        {"entry replaced, key as given, other breaks kept",
            "[OTHER]\npaperw=0\n[tavirel]\n ; note\n PAPERW = 5 \nmargl=1\n", u"paperw", u"9",
            "[OTHER]\npaperw=0\n[tavirel]\n ; note\npaperw=9\r\nmargl=1\n"},
        {"missing key before the blank lines of the next section",
            "[TAVIREL]\r\nmargl=1\r\n\r\n  \r\n[OTHER]\r\nx=1\r\n", u"paperw", u"2",
            "[TAVIREL]\r\nmargl=1\r\npaperw=2\r\n\r\n  \r\n[OTHER]\r\nx=1\r\n"},
        {"missing key after a header alone", "[TAVIREL]\r\n\r\n[OTHER]\r\n", u"paperw", u"2",
            "[TAVIREL]\r\npaperw=2\r\n\r\n[OTHER]\r\n"},
        {"missing key after a last line without break", "[TAVIREL]\r\nmargl=1", u"paperw", u"2",
            "[TAVIREL]\r\nmargl=1\r\npaperw=2\r\n"},
        {"entry on a last line without break", "[TAVIREL]\r\npaperw=1", u"paperw", u"2", "[TAVIREL]\r\npaperw=2\r\n"},
        {"missing section at the end", "; head\r\n[OTHER]\r\nx=1", u"paperw", u"2",
            "; head\r\n[OTHER]\r\nx=1\r\n[TAVIREL]\r\npaperw=2\r\n"},
        {"empty value", "[TAVIREL]\r\npaperw=5\r\n", u"paperw", u"", "[TAVIREL]\r\npaperw=\r\n"},
        {"first section and first key", "[TAVIREL]\r\npaperw=1\r\npaperw=2\r\n[TAVIREL]\r\npaperw=3\r\n", u"paperw",
            u"9", "[TAVIREL]\r\npaperw=9\r\npaperw=2\r\n[TAVIREL]\r\npaperw=3\r\n"},
        {"Windows-1252 kept", "[TAVIREL]\r\nx=\x81\xE9\r\n", u"paperw", u"\u00E9",
            "[TAVIREL]\r\nx=\x81\xE9\r\npaperw=\xE9\r\n"},
        {"UTF-8 with mark kept", "\xEF\xBB\xBF[TAVIREL]\r\nx=\xFF\r\n", u"paperw", u"\u00E9",
            "\xEF\xBB\xBF[TAVIREL]\r\nx=\xFF\r\npaperw=\xC3\xA9\r\n"},
        {"UTF-16 LE kept", Utf16(u"[TAVIREL]\nmargl=1\n[X]\n"), u"paperw", u"\u00E9",
            Utf16(u"[TAVIREL]\nmargl=1\npaperw=\u00E9\r\n[X]\n")},
        {"UTF-16 LE missing section", Utf16(u"[X]"), u"paperw", u"1", Utf16(u"[X]\r\n[TAVIREL]\r\npaperw=1\r\n")},
        {"UTF-16 BE kept", Utf16(u"[TAVIREL]\r\npaperw=1\r\n", true), u"paperw", u"22",
            Utf16(u"[TAVIREL]\r\npaperw=22\r\n", true)},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Ini(), c.before);
        IniFile(Ini()).WriteString(u"TAVIREL", c.key, c.value);
        EXPECT_EQ(ReadBytes(Ini()), c.after);
        // The bytes alone do not show that the reader finds the new entry, so the value must also
        // come back through it.
        EXPECT_EQ(IniFile(Ini()).ReadString(u"TAVIREL", c.key, u"dflt"), c.value);
    }
}

TEST_F(IniFileTest, WriteKeepsThePermissionBitsAndANewFileFollowsTheUmask)
{
    WriteBytes(Ini(), "[TAVIREL]\r\n");
    ASSERT_EQ(::chmod(Ini().c_str(), 0640), 0);
    // The umask belongs to the whole process; changing it in a child leaves the other tests alone.
    const std::string modes = testing::InChild([&] {
        std::string result;
        // A new file starts from 0666: mask 022 leaves 0644 and mask 077 leaves 0600. The existing
        // file must stay at 0640 under both.
        for (const mode_t mask : {022, 077}) {
            ::umask(mask);
            // The mask is printed in decimal, giving new-18.ini and new-63.ini. Two names are
            // needed, because a second write to the same file would keep the first one's bits.
            const std::string fresh = Path("new-" + std::to_string(mask) + ".ini");
            IniFile(fresh).WriteString(u"TAVIREL", u"paperw", u"1");
            IniFile(Ini()).WriteString(u"TAVIREL", u"paperw", u"1");
            struct stat created { };
            struct stat existing { };
            ::stat(fresh.c_str(), &created);
            ::stat(Ini().c_str(), &existing);
            char octal[32];
            // 07777 drops the file type and keeps the permission, set-id and sticky bits.
            std::snprintf(octal, sizeof octal, "%o/%o ", created.st_mode & 07777u, existing.st_mode & 07777u);
            result += octal;
        }
        return result;
    });
    EXPECT_EQ(modes, "644/640 600/640 ");
}

TEST_F(IniFileTest, CharactersOutsideWindows1252BecomeQuestionMarks)
{
    // U+0100 has no Windows-1252 byte and becomes '?', while the euro sign U+20AC is byte 0x80.
    // U+0080 must also become '?': stored as 0x80, it would read back as a euro sign.
    IniFile(Ini()).WriteString(u"TAVIREL", u"paperw", u"\u0100\u20AC\u0080");
    EXPECT_EQ(ReadBytes(Ini()), "[TAVIREL]\r\npaperw=?\x80?\r\n");
}

// A folder, a pipe with or without a writer, a socket or a device named as
// the settings file: reading gives the default, writing fails, the command
// line's check refuses it, and none of them waits.
TEST_F(IniFileTest, NonRegularFilesAreNeverWaitedOn)
{
    const std::string settings = "[TAVIREL]\r\npaperw=1\r\n";
    ASSERT_EQ(::mkfifo(Path("lonely.ini").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(Path("written.ini").c_str(), 0644), 0);
    // Opening for both reading and writing does not wait for another process, and keeps the pipe
    // open with data in it. A reader that failed to check the file type would thus get a plausible
    // settings text.
    const int writer = ::open(Path("written.ini").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, settings.data(), settings.size()), static_cast<ssize_t>(settings.size()));
    ASSERT_EQ(::mkdir(Path("folder.ini").c_str(), 0755), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = Path("socket.ini");
    // Strictly less, because the strcpy below also copies the terminating zero.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    const std::u16string notRegular = u"Ce n'est pas un fichier ordinaire";
    // The folder has its own reason, the system's text for EISDIR; the others share the message
    // for a file that is not regular.
    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {Path("lonely.ini"), notRegular},
        {Path("written.ini"), notRegular},
        {socketPath, notRegular},
        {"/dev/zero", notRegular},
        {Path("folder.ini"), testing::Reason(EISDIR)},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        const std::string result = testing::InChild(
            [&] {
                const IniFile file(path);
                const std::u16string read = file.ReadString(u"TAVIREL", u"paperw", u"dflt");
                const std::u16string written = MessageOf([&] { file.WriteString(u"TAVIREL", u"paperw", u"2"); });
                const std::u16string required = MessageOf([&] { RequireSettingsFile(path); });
                // Joins the outcomes of the read, the write and the check, so that one comparison
                // covers all three.
                return ToUtf8(read + u" | " + written + u" | " + required);
            },
            5);
        EXPECT_EQ(result,
            ToUtf8(u"dflt | Impossible d'écrire dans " + FromUtf8(path) + u" | Impossible d'ouvrir le fichier \"" +
                FromUtf8(path) + u"\". " + reason));
    }
    struct stat st { };
    // A write that replaced the path by renaming would have left a regular file here.
    ASSERT_EQ(::lstat(Path("written.ini").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    char buffer[64] = {};
    // The text put in before the cases must still be there in full. The descriptor does not block,
    // so if it had been consumed this read would fail at once instead of hanging.
    EXPECT_EQ(::read(writer, buffer, sizeof buffer), static_cast<ssize_t>(settings.size())) << "nothing was read";
    ::close(writer);
    ::close(listener);
}

TEST_F(IniFileTest, RequireSettingsFileAcceptsOnlyAnExistingRegularFile)
{
    // An empty file is enough: the check concerns existence and type, not content.
    WriteBytes(Ini(), "");
    EXPECT_EQ(MessageOf([&] { RequireSettingsFile(Ini()); }), u"<no error>");
    // The missing file is named relative to the current folder, yet the message must give its full
    // path.
    const testing::ScopedCurrentPath inFolder(folder_);
    EXPECT_EQ(MessageOf([&] { RequireSettingsFile("missing.ini"); }),
        u"Impossible d'ouvrir le fichier \"" + FromUtf8(Path("missing.ini")) + u"\". " + testing::Reason(ENOENT));
    EXPECT_FALSE(Exists(Path("missing.ini")));
}

TEST_F(IniFileTest, MissingFolderIsCreatedOnlyWhenAsked)
{
    const std::string path = Path("config/Ostrevi/OSTREVITAVIREL.ini");
    // Without createFolder the write fails and must not leave even the first folder of the path.
    EXPECT_THROW(IniFile(path).WriteString(u"TAVIREL", u"paperw", u"1"), Error);
    EXPECT_FALSE(Exists(Path("config")));

    IniFile(path, true).WriteString(u"TAVIREL", u"paperw", u"1");
    EXPECT_EQ(ReadBytes(path), "[TAVIREL]\r\npaperw=1\r\n");
    struct stat st { };
    // Looks at the outer of the two new folders, so the private mode is shown to apply to more
    // than the file's direct parent.
    ASSERT_EQ(::stat(Path("config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace tavirel
