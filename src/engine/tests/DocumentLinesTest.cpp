/*
 * Exercises DocumentLines against real files: text goes in through LoadFromFile or SetText, is
 * read back as lines, and leaves through SaveToFile as bytes compared exactly. Loading picks the
 * encoding from the leading mark and saving writes in that encoding, with CR LF after each line.
 * Failure tests compare the French messages and then check what survived, both in the object and
 * on disk. The last two tests cover FileExists, and TextDecoder fed in pieces of several sizes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/AtomicFile.h"
#include "engine/DocumentLines.h"
#include "engine/TextCodec.h"
#include "testsupport/TestSupport.h"

using namespace tavirel;
using tavirel::testing::MessageOf;
using tavirel::testing::ReadBytes;
using tavirel::testing::TempDir;
using tavirel::testing::WriteBytes;

namespace {

// Reads through Count and Strings, so a comparison also covers the index range 0 to Count() - 1.
std::vector<std::u16string> Lines(const DocumentLines& doc)
{
    std::vector<std::u16string> lines;
    for (int i = 0; i < doc.Count(); ++i)
        lines.push_back(doc.Strings(i));
    return lines;
}

}  // namespace

// One file and what loading and saving it must give. The saved bytes differ from the input
// wherever line breaks are normalised or the last line had none: "a" comes back as "a\r\n", while
// a file without lines gains no break.
struct LoadCase {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> lines;
    Encoding encoding;
    std::string saved;  // the bytes SaveToFile writes back
};

TEST(DocumentLines, LoadsAndSavesEachEncodingAndLineBreak)
{
    // Literals holding NUL bytes carry an explicit length, because a std::string built from a
    // plain literal stops at the first NUL. The UTF-16 LE input has 8 bytes, a 2-byte mark and 3
    // units; its saved form has 14, the mark and 6 units. The mark is a separate literal there
    // because a hex escape would swallow the following "a" as another digit.
    const std::vector<LoadCase> cases = {
        {"empty file", "", {}, Encoding::Ansi, ""},
        {"UTF-8 mark only", "\xEF\xBB\xBF", {}, Encoding::Utf8, "\xEF\xBB\xBF"},
        {"one letter without break", "a", {u"a"}, Encoding::Ansi, "a\r\n"},
        {"LF only", "a\nb\n", {u"a", u"b"}, Encoding::Ansi, "a\r\nb\r\n"},
        {"CR only", "a\rb", {u"a", u"b"}, Encoding::Ansi, "a\r\nb\r\n"},
        {"CR CR LF", "a\r\r\nb", {u"a", u"", u"b"}, Encoding::Ansi, "a\r\n\r\nb\r\n"},
        {"LF CR", "a\n\rb", {u"a", u"", u"b"}, Encoding::Ansi, "a\r\n\r\nb\r\n"},
        {"only CR LF", "\r\n", {u""}, Encoding::Ansi, "\r\n"},
        {"NUL bytes stay", std::string("a\0b", 3), {std::u16string(u"a\0b", 3)}, Encoding::Ansi,
            std::string("a\0b\r\n", 5)},
        {"every high byte of the code page comes back", "\x80\x81\x8D\x8F\x90\x9D\xE9\xFF",
            {u"\u20AC\u0081\u008D\u008F\u0090\u009D\u00E9\u00FF"}, Encoding::Ansi,
            "\x80\x81\x8D\x8F\x90\x9D\xE9\xFF\r\n"},
        {"UTF-8 without mark is read byte by byte", "\xC3\xA9", {u"\u00C3\u00A9"}, Encoding::Ansi, "\xC3\xA9\r\n"},
        {"UTF-8 with mark", "\xEF\xBB\xBF\xC3\xA9\xF0\x9F\x98\x80", {u"\u00E9\U0001F600"}, Encoding::Utf8,
            "\xEF\xBB\xBF\xC3\xA9\xF0\x9F\x98\x80\r\n"},
        {"UTF-16 LE",
            std::string("\xFF\xFE"
                        "a\0\n\0b\0",
                8),
            {u"a", u"b"}, Encoding::Utf16LE,
            std::string("\xFF\xFE"
                        "a\0\r\0\n\0b\0\r\0\n\0",
                14)},
        {"UTF-16 BE", std::string("\xFE\xFF\0a", 4), {u"a"}, Encoding::Utf16BE, std::string("\xFE\xFF\0a\0\r\0\n", 8)},
        {"UTF-16 LE odd last byte is dropped",
            std::string("\xFF\xFE"
                        "a\0b",
                5),
            {u"a"}, Encoding::Utf16LE,
            std::string("\xFF\xFE"
                        "a\0\r\0\n\0",
                8)},
        {"UTF-32 LE mark reads as UTF-16 LE", std::string("\xFF\xFE\0\0a\0", 6), {std::u16string(u"\0a", 2)},
            Encoding::Utf16LE, std::string("\xFF\xFE\0\0a\0\r\0\n\0", 10)},
    };
    TempDir dir;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "in", c.bytes);
        // A fresh object for each case, so no encoding or line carries over from the case before.
        DocumentLines doc;
        doc.LoadFromFile(dir / "in");
        EXPECT_EQ(Lines(doc), c.lines);
        EXPECT_EQ(doc.encoding(), c.encoding);
        // Empty text and no lines must go together. A file holding only CR LF has one empty line,
        // so its text is not empty.
        EXPECT_EQ(doc.Text().empty(), c.lines.empty());
        doc.SaveToFile(dir / "out");
        EXPECT_EQ(ReadBytes(dir / "out"), c.saved);
    }
}

TEST(DocumentLines, DecodingErrorsKeepTheLinesAndSetTheEncoding)
{
    const std::u16string error =
        u"Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible";
    TempDir dir;
    // In order: an invalid byte, an overlong form, an encoded surrogate, a sequence cut by the
    // end, and a UTF-16 body of a single byte. An odd last byte is dropped when a whole unit
    // precedes it, but a lone byte is an error.
    for (const std::string& bad : {std::string("\xEF\xBB\xBF"
                                               "a\xFF"),
             std::string("\xEF\xBB\xBF\xC0\x80"), std::string("\xEF\xBB\xBF\xED\xA0\x80"),
             std::string("\xEF\xBB\xBF\xE2\x82"),
             std::string("\xFF\xFE"
                         "a")}) {
        SCOPED_TRACE(bad);
        WriteBytes(dir / "good", "old\n");
        WriteBytes(dir / "bad", bad);
        DocumentLines doc;
        doc.LoadFromFile(dir / "good");
        EXPECT_EQ(MessageOf([&] { doc.LoadFromFile(dir / "bad"); }), error);
        EXPECT_EQ(Lines(doc), std::vector<std::u16string>{u"old"});
        // The good file had set Ansi, so this shows that the failed load already changed the
        // encoding although the lines stayed.
        EXPECT_NE(doc.encoding(), Encoding::Ansi);
    }
}

TEST(DocumentLines, OpenFailureNamesTheFullPathAndKeepsTheBuffer)
{
    TempDir dir;
    WriteBytes(dir / "first", "x\n");
    DocumentLines doc;
    doc.LoadFromFile(dir / "first");
    const std::string cwd = std::filesystem::current_path();
    // The current directory belongs to the whole process, so it is put back before the checks run.
    // The relative name must appear in the message as a full path.
    std::filesystem::current_path(dir.path());
    const std::u16string message = MessageOf([&] { doc.LoadFromFile("missing.rtf"); });
    std::filesystem::current_path(cwd);
    EXPECT_EQ(message,
        u"Impossible d'ouvrir le fichier \"" + FromUtf8(dir / "missing.rtf") + u"\". " +
            FromUtf8(std::strerror(ENOENT)));
    EXPECT_EQ(Lines(doc), std::vector<std::u16string>{u"x"});
    // Unlike a decoding error, a failed open happens before any mark is read, so the encoding
    // stays too.
    EXPECT_EQ(doc.encoding(), Encoding::Ansi);
    // Opening a folder must fail as well; only the start of the message is checked, not the
    // system's reason.
    EXPECT_NE(
        MessageOf([&] { doc.LoadFromFile(dir.path()); }).find(u"Impossible d'ouvrir le fichier"), std::u16string::npos);
}

TEST(DocumentLines, StringsOutsideTheListFails)
{
    DocumentLines doc;
    doc.SetText(u"a\r\nb");
    EXPECT_EQ(doc.Count(), 2);
    // With two lines the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(MessageOf([&] { doc.Strings(2); }), u"Index de liste hors limites (2)");
    EXPECT_EQ(MessageOf([&] { doc.Strings(-1); }), u"Index de liste hors limites (-1)");
}

TEST(DocumentLines, TextRoundTripsAndCharactersOutsideTheCodePageBecomeQuestionMarks)
{
    DocumentLines doc;
    // CR, LF and the missing final break all become CR LF, giving the lines a, b, an empty one and
    // c. Setting the result again must not add a fifth line: the final break ends c and starts
    // nothing.
    doc.SetText(u"a\rb\n\nc");
    EXPECT_EQ(doc.Text(), u"a\r\nb\r\n\r\nc\r\n");
    const std::u16string text = doc.Text();
    doc.SetText(text);
    EXPECT_EQ(doc.Text(), text);
    EXPECT_EQ(doc.Count(), 4);

    TempDir dir;
    // U+0100 has no byte in the code page and U+20AC is byte 80. U+0080 becomes a question mark
    // too, since byte 80 already stands for the euro sign.
    doc.SetText(u"\u0100\u20AC\u0080");
    doc.SaveToFile(dir / "out");  // no encoding yet: the default code page
    EXPECT_EQ(ReadBytes(dir / "out"), "?\x80?\r\n");
}

TEST(DocumentLines, SaveReplacesALongerFileAndKeepsItsMode)
{
    TempDir dir;
    // Far longer than the new content, so any tail left from the old file would show up in the
    // comparison.
    WriteBytes(dir / "doc.rtf", std::string(1000, 'x'));
    ::chmod((dir / "doc.rtf").c_str(), 0640);
    DocumentLines doc;
    doc.SetText(u"short");
    doc.SaveToFile(dir / "doc.rtf");
    EXPECT_EQ(ReadBytes(dir / "doc.rtf"), "short\r\n");
    struct stat st { };
    ASSERT_EQ(::stat((dir / "doc.rtf").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permission bits to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary file left";
}

TEST(DocumentLines, SaveThroughASymbolicLinkReplacesItsTarget)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "real");
    WriteBytes(dir / "real/doc.rtf", "old");
    // A relative link target is resolved from the link's own folder, not from the current
    // directory. The second link points to a file that does not exist yet, which the save must
    // create.
    std::filesystem::create_symlink("real/doc.rtf", dir / "link.rtf");
    std::filesystem::create_symlink(dir / "real/new.rtf", dir / "dangling.rtf");
    DocumentLines doc;
    doc.SetText(u"new");
    doc.SaveToFile(dir / "link.rtf");
    doc.SaveToFile(dir / "dangling.rtf");
    // is_symlink looks at the link itself, so this fails if the save put a regular file in the
    // link's place.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.rtf"));
    EXPECT_EQ(ReadBytes(dir / "real/doc.rtf"), "new\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.rtf"));
    EXPECT_EQ(ReadBytes(dir / "real/new.rtf"), "new\r\n");
}

TEST(DocumentLines, SaveFailuresLeaveTheTargetIntact)
{
    TempDir dir;
    WriteBytes(dir / "old.rtf", "old content");
    WriteBytes(dir / "file", "");
    DocumentLines doc;
    // Large enough to pass the 4096-byte limit set below, so the save fails while writing rather
    // than while creating the file.
    doc.SetText(std::u16string(100000, u'n'));
    const std::u16string createError = u"Impossible de créer le fichier \"";

    // A folder that cannot exist.
    EXPECT_EQ(MessageOf([&] { doc.SaveToFile(dir / "file/doc.rtf"); }),
        createError + FromUtf8(dir / "file/doc.rtf") + u"\". " + FromUtf8(std::strerror(ENOTDIR)));
    // A folder as the target.
    EXPECT_EQ(MessageOf([&] { doc.SaveToFile(dir.path()); }).substr(0, createError.size()), createError);

    // A full disk while writing: the old file stays, no temporary file is left.
    {
        tavirel::testing::FileSizeLimit limit(4096);
        EXPECT_EQ(MessageOf([&] { doc.SaveToFile(dir / "old.rtf"); }), u"Erreur d'écriture dans le flux");
    }
    EXPECT_EQ(ReadBytes(dir / "old.rtf"), "old content");
    // Only old.rtf and file may remain; the locked folder is created later.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);

    // A read-only file, and a folder the user cannot write.
    ::chmod((dir / "old.rtf").c_str(), 0444);
    std::filesystem::create_directory(dir / "locked");
    ::chmod((dir / "locked").c_str(), 0555);
    // Permission bits do not stop root, so the refusals can only be seen as an unprivileged user.
    // The locked folder can be entered, but no file can be created in it.
    EXPECT_TRUE(tavirel::testing::RunUnprivileged([&] {
        const std::u16string readOnly = MessageOf([&] { doc.SaveToFile(dir / "old.rtf"); });
        const std::u16string locked = MessageOf([&] { doc.SaveToFile(dir / "locked/new.rtf"); });
        return readOnly == createError + FromUtf8(dir / "old.rtf") + u"\". " + FromUtf8(std::strerror(EACCES)) &&
            locked == createError + FromUtf8(dir / "locked/new.rtf") + u"\". " + FromUtf8(std::strerror(EACCES));
    }));
    EXPECT_EQ(ReadBytes(dir / "old.rtf"), "old content");
    EXPECT_FALSE(std::filesystem::exists(dir / "locked/new.rtf"));
}

TEST(DocumentLines, SaveAppliesEditsAsItWrites)
{
    TempDir dir;
    DocumentLines doc;
    doc.SetText(u"\\margl1418\\margr1134 \u00E9");
    // Each edit is a start, a length and a replacement, counted in the text before any edit.
    // "\margl1418" takes units 0 to 9, so the second edit starts at 10 even though the first one
    // shortens the text by 3.
    const std::vector<TextEdit> edits = {{0, 10, u"\\margl1"}, {10, 10, u"\\margr22"}};
    doc.SaveToFile(dir / "out", edits);
    EXPECT_EQ(ReadBytes(dir / "out"), "\\margl1\\margr22 \xE9\r\n");
    // The same edits still fit doc.Text(), so saving with edits did not change the document
    // itself.
    EXPECT_EQ(ApplyEdits(doc.Text(), edits), u"\\margl1\\margr22 \u00E9\r\n");
}

TEST(FileExists, FollowsLinksAndIgnoresFolders)
{
    TempDir dir;
    WriteBytes(dir / "file", "x");
    std::filesystem::create_directory(dir / "folder");
    std::filesystem::create_symlink(dir / "file", dir / "to-file");
    std::filesystem::create_symlink(dir / "folder", dir / "to-folder");
    std::filesystem::create_symlink(dir / "missing", dir / "to-missing");
    // Links count as what they lead to, so a link to a folder or to nothing gives false. A path
    // that runs through a regular file must also give false rather than throw.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"file", true},
        {"folder", false},
        {"to-file", true},
        {"to-folder", false},
        {"to-missing", false},
        {"missing", false},
        {"file/below", false},
    };
    for (const auto& [name, exists] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FileExists(dir / name), exists);
    }
    // A file in a folder that can be listed but not searched: the listing decides.
    std::filesystem::create_directory(dir / "listed");
    WriteBytes(dir / "listed/doc.rtf", "x");
    ::chmod((dir / "listed").c_str(), 0444);
    // Read permission without search permission lets the folder's names be listed but not its
    // entries examined. Root would pass both checks, hence the unprivileged run.
    EXPECT_TRUE(tavirel::testing::RunUnprivileged(
        [&] { return FileExists(dir / "listed/doc.rtf") && !FileExists(dir / "listed/other.rtf"); }));
}

// Decoding piece by piece, split anywhere, gives what a simple
// byte-at-a-time reading of the whole file gives.
TEST(TextDecoder, PiecesSplitAnywhereDecodeAsTheWhole)
{
    // The fixed seed gives the same bodies on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    // CR and LF appear alone and as a pair, so random neighbours also form runs such as CR CR LF.
    const std::vector<std::string> alphabet = {
        "a", "Z", "\\", "\r", "\n", "\r\n", "\xE9", "\x80", "\x81", std::string(1, '\0'), "0123456789abcdef0123"};
    // Decodes one byte at a time and normalises breaks only once everything is joined, so piece
    // boundaries cannot affect the result.
    auto reference = [](std::string_view body) {
        std::u16string units;
        for (const char b : body)
            units += DecodeRaw(std::string_view(&b, 1), Encoding::Ansi);
        return NormaliseLineBreaks(units);
    };
    for (int round = 0; round < 300; ++round) {
        std::string body;
        for (int i = 0; i < 60; ++i)
            body += alphabet[random() % alphabet.size()];
        const std::u16string expected = reference(body);
        // The marked inputs encode the expected text, whose breaks are already normalised, so
        // decoding must leave them unchanged. Only the unmarked input carries the raw mix of
        // breaks.
        for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF"), std::string("\xFF\xFE")}) {
            std::string bytes = mark;
            if (mark == "\xEF\xBB\xBF") {
                std::string utf8;
                AppendEncoded(expected, Encoding::Utf8, utf8);
                bytes += utf8;
            } else if (mark == "\xFF\xFE") {
                AppendEncoded(expected, Encoding::Utf16LE, bytes);
            } else {
                bytes += body;
            }
            // Pieces of 1 to 3 bytes can cut the mark, a UTF-16 unit, a UTF-8 sequence or a CR LF
            // pair. The last size exceeds the input, so everything arrives in one call.
            for (const std::size_t piece :
                {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{17}, bytes.size() + 1}) {
                TextDecoder decoder(bytes.size());
                for (std::size_t at = 0; at < bytes.size(); at += piece)
                    decoder.Feed(std::string_view(bytes).substr(at, piece));
                // Finish comes after the last piece, when nothing more can complete a cut sequence
                // or pair. On failure the mark's length, 0, 3 or 2, tells which encoding was being
                // read.
                ASSERT_EQ(decoder.Finish(), expected)
                    << "round " << round << " piece " << piece << " mark " << mark.size();
            }
        }
    }
}
