// A document read and written as its own bytes: encodings and their marks,
// line breaks, decoding errors, and the opened document the window keeps.
// Every expected byte is written by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/Document.h"
#include "engine/DocumentStream.h"
#include "engine/tests/reference/TextDecoder.h"
#include "files/DocumentFiles.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::MessageOf;
using testing::Reason;
using testing::TempDir;
using testing::WriteBytes;

const std::u16string kDecodingError =
    u"Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible";

// Hands its bytes out at most `step` at a time, as a slow file would.
class TrickleSource final : public ByteSource {
public:
    TrickleSource(std::string_view bytes, std::size_t step) : rest_(bytes), step_(step) { }
    std::size_t read(char* buffer, std::size_t capacity) override
    {
        const std::size_t n = std::min({capacity, step_, rest_.size()});
        std::copy_n(rest_.data(), n, buffer);
        rest_.remove_prefix(n);
        return n;
    }

private:
    std::string_view rest_;
    std::size_t step_;
};

std::string Rewritten(ByteSource& source, const DigitsChanges& changes = {})
{
    std::string out;
    WriteRewritten(source, changes, [&](std::string_view piece) { out.append(piece); });
    return out;
}

std::string CopyOf(const Document& document, const DigitsChanges& changes = {})
{
    std::string out;
    document.WriteCopy(changes, [&](std::string_view piece) { out.append(piece); });
    return out;
}

// Code units as UTF-16 bytes, high byte first when bigEndian.
std::string Utf16Bytes(std::u16string_view units, bool bigEndian)
{
    std::string bytes;
    for (const char16_t u : units) {
        const char high = static_cast<char>(u >> 8);
        const char low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

struct EncodingCase {
    const char* name;
    std::string bytes;
    Encoding encoding;
    bool empty;
    std::string written;  // the copy written without changes
};

// Each case is read and written three ways: from memory, from a source that
// gives one byte at a time, and through an opened Document.
TEST(DocumentStream, EncodingsMarksAndLineBreaks)
{
    using std::string_literals::operator""s;
    const std::vector<EncodingCase> cases = {
        {"empty file", "", Encoding::Ansi, true, ""},
        {"UTF-8 mark only", "\xEF\xBB\xBF", Encoding::Utf8, true, "\xEF\xBB\xBF"},
        {"UTF-16 LE mark only", "\xFF\xFE", Encoding::Utf16LE, true, "\xFF\xFE"},
        {"UTF-16 BE mark only", "\xFE\xFF", Encoding::Utf16BE, true, "\xFE\xFF"},
        {"one letter without break", "a", Encoding::Ansi, false, "a\r\n"},
        {"LF only", "a\nb\n", Encoding::Ansi, false, "a\r\nb\r\n"},
        {"CR only", "a\rb", Encoding::Ansi, false, "a\r\nb\r\n"},
        {"CR CR LF", "a\r\r\nb", Encoding::Ansi, false, "a\r\n\r\nb\r\n"},
        {"LF CR", "a\n\rb", Encoding::Ansi, false, "a\r\n\r\nb\r\n"},
        {"only CR LF", "\r\n", Encoding::Ansi, false, "\r\n"},
        {"NUL bytes stay", "a\0b"s, Encoding::Ansi, false, "a\0b\r\n"s},
        {"every high byte of the code page stays", "\x80\x81\x8D\x8F\x90\x9D\xE9\xFF", Encoding::Ansi, false,
            "\x80\x81\x8D\x8F\x90\x9D\xE9\xFF\r\n"},
        {"UTF-8 without mark is bytes of the code page", "\xC3\xA9", Encoding::Ansi, false, "\xC3\xA9\r\n"},
        {"no mark: even a UTF-8 surrogate is just bytes", "\xED\xA0\x80", Encoding::Ansi, false, "\xED\xA0\x80\r\n"},
        {"two bytes of the UTF-8 mark are text", "\xEF\xBB", Encoding::Ansi, false, "\xEF\xBB\r\n"},
        {"UTF-8 with mark", "\xEF\xBB\xBF\xC3\xA9\xF0\x9F\x98\x80\n", Encoding::Utf8, false,
            "\xEF\xBB\xBF\xC3\xA9\xF0\x9F\x98\x80\r\n"},
        {"UTF-16 LE",
            "\xFF\xFE"
            "a\0\n\0b\0"s,
            Encoding::Utf16LE, false,
            "\xFF\xFE"
            "a\0\r\0\n\0b\0\r\0\n\0"s},
        {"UTF-16 BE", "\xFE\xFF\0a"s, Encoding::Utf16BE, false, "\xFE\xFF\0a\0\r\0\n"s},
        {"UTF-16 LE odd last byte is kept at the very end",
            "\xFF\xFE"
            "a\0b"s,
            Encoding::Utf16LE, false,
            "\xFF\xFE"
            "a\0\r\0\n\0b"s},
        {"UTF-16 BE odd last byte is kept at the very end", "\xFE\xFF\0a\n"s, Encoding::Utf16BE, false,
            "\xFE\xFF\0a\0\r\0\n\n"s},
        {"UTF-16 odd last byte after a line break", "\xFF\xFE\r\0\n\0x"s, Encoding::Utf16LE, false,
            "\xFF\xFE\r\0\n\0x"s},
        {"UTF-16 unit 0A0D is no line break", "\xFF\xFE\x0D\x0A", Encoding::Utf16LE, false,
            "\xFF\xFE\x0D\x0A\r\0\n\0"s},
        {"UTF-16 lone surrogate stays", "\xFF\xFE\x00\xD8"s, Encoding::Utf16LE, false, "\xFF\xFE\x00\xD8\r\0\n\0"s},
        {"UTF-32 LE mark reads as UTF-16 LE", "\xFF\xFE\0\0a\0"s, Encoding::Utf16LE, false, "\xFF\xFE\0\0a\0\r\0\n\0"s},
        {"line breaks in binary data stay", "{\\pict\\bin3 \r\n\n}\n", Encoding::Ansi, false,
            "{\\pict\\bin3 \r\n\n}\r\n"},
        {"no final break after binary data cut by the end", "{\\bin9 ab", Encoding::Ansi, false, "{\\bin9 ab"},
    };
    TempDir dir;
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource memory(c.bytes);
        EXPECT_EQ(FindCurrentValues(memory, true).encoding, c.encoding);
        MemorySource again(c.bytes);
        EXPECT_EQ(Rewritten(again), c.written);
        TrickleSource trickle(c.bytes, 1);
        EXPECT_EQ(Rewritten(trickle), c.written);

        WriteBytes(dir / "doc.rtf", c.bytes);
        Document document;
        document.Open(dir / "doc.rtf");
        EXPECT_EQ(document.encoding(), c.encoding);
        EXPECT_EQ(document.isEmpty(), c.empty);
        EXPECT_EQ(CopyOf(document), c.written);
    }
}

// Malformed UTF-8 after the mark, and a UTF-16 body of one byte, fail the
// open with the decoding error, wherever they stand: even after every
// keyword has been found.
TEST(DocumentStream, DecodingErrors)
{
    std::string allKeywords = "\xEF\xBB\xBF{\\rtf1";
    for (const MarginKeyword& k : MarginKeywords)
        allKeywords += std::string(k.controlWord) + "100";
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string error;
    };
    const auto at = [](std::size_t byte) {
        return kDecodingError + u" (octet " + FromUtf8(std::to_string(byte)) + u")";
    };
    const std::vector<Case> cases = {
        {"invalid byte",
            "\xEF\xBB\xBF"
            "a\xFF",
            at(5)},
        {"lone continuation byte", "\xEF\xBB\xBF\x80", at(4)},
        {"overlong two-byte form", "\xEF\xBB\xBF\xC0\x80", at(4)},
        {"overlong three-byte form", "\xEF\xBB\xBF\xE0\x80\x80", at(4)},
        {"overlong four-byte form", "\xEF\xBB\xBF\xF0\x80\x80\x80", at(4)},
        {"surrogate", "\xEF\xBB\xBF\xED\xA0\x80", at(4)},
        {"past U+10FFFF", "\xEF\xBB\xBF\xF4\x90\x80\x80", at(4)},
        {"sequence cut by the end", "\xEF\xBB\xBF\xE2\x82", at(4)},
        {"bad byte after every keyword", allKeywords + " x\xFF", at(allKeywords.size() + 3)},
        // Far into the file, past the first pieces read, and a bad byte
        // ending a sequence begun at the end of one piece.
        {"bad byte far in", "\xEF\xBB\xBF" + std::string(200000, 'a') + "\xC3\xA9\xFF", at(200006)},
        {"sequence across pieces", "\xEF\xBB\xBF" + std::string(65535, 'a') + "\xE2\x82\x41", at(65539)},
        {"UTF-16 LE body of one byte",
            "\xFF\xFE"
            "a",
            kDecodingError},
        {"UTF-16 BE body of one byte",
            "\xFE\xFF"
            "a",
            kDecodingError},
    };
    TempDir dir;
    for (const auto& [name, bytes, error] : cases) {
        SCOPED_TRACE(name);
        MemorySource find(bytes);
        EXPECT_EQ(MessageOf([&] { FindCurrentValues(find, true); }), error);
        MemorySource rewrite(bytes);
        EXPECT_EQ(MessageOf([&] { Rewritten(rewrite); }), error);
        WriteBytes(dir / "bad.rtf", bytes);
        Document document;
        EXPECT_EQ(MessageOf([&] { document.Open(dir / "bad.rtf"); }), error);
    }
}

// A failed open leaves the document opened before exactly as it was: its
// bytes and its encoding (an ANSI "é" is not written again as UTF-8).
TEST(DocumentStream, FailedOpenKeepsThePreviousDocument)
{
    TempDir dir;
    const std::string ansi = "{\\rtf1\\margl1418 caf\xE9}\r\n";
    WriteBytes(dir / "ansi.rtf", ansi);
    WriteBytes(dir / "bad-end.rtf", "\xEF\xBB\xBF{\\rtf1\\margl567 caf\xC3\xA9}\xC3");
    Document document;
    document.Open(dir / "ansi.rtf");

    EXPECT_EQ(MessageOf([&] { document.Open(dir / "bad-end.rtf"); }), kDecodingError + u" (octet 26)");
    EXPECT_EQ(MessageOf([&] { document.Open(dir / "missing.rtf"); }),
        u"Impossible d'ouvrir le fichier \"" + FromUtf8(dir / "missing.rtf") + u"\". " + Reason(ENOENT));
    EXPECT_EQ(MessageOf([&] { document.Open(dir.path()); }),
        u"Impossible d'ouvrir le fichier \"" + FromUtf8(dir.path()) + u"\". " + Reason(EISDIR));

    EXPECT_EQ(document.encoding(), Encoding::Ansi);
    EXPECT_EQ(document.scan().digits[MarginKeywordIndex("margl")], std::optional<std::string>("1418"));
    EXPECT_EQ(CopyOf(document), ansi);
}

// Documents around the sizes where the window's buffer changes its way of
// asking for memory come back whole: every byte, the last ones included, in
// the document and in a copy of it.
TEST(DocumentStream, LargeDocumentsOpenWhole)
{
    TempDir dir;
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    for (const std::size_t size : {2 * kMiB - 1, 2 * kMiB, 5 * kMiB + 3}) {
        SCOPED_TRACE(size);
        std::string bytes = "{\\rtf1\\margl1418 ";
        bytes.resize(size - 12, 'a');
        bytes += "\\margr567}\r\n";
        ASSERT_EQ(bytes.size(), size);
        WriteBytes(dir / "large.rtf", bytes);
        Document document;
        document.Open(dir / "large.rtf");
        const Document copy = document;
        EXPECT_EQ(document.scan().digits[MarginKeywordIndex("margr")], std::optional<std::string>("567"));
        EXPECT_TRUE(CopyOf(document) == bytes);
        EXPECT_TRUE(CopyOf(copy) == bytes);
    }
}

// The message names the full path of a relative one.
TEST(DocumentStream, OpenFailureNamesTheFullPath)
{
    TempDir dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    Document document;
    const std::u16string opened = MessageOf([&] { document.Open("missing.rtf"); });
    const std::u16string input = MessageOf([&] { InputFile file("./sub/../missing.rtf"); });
    std::filesystem::current_path(cwd);
    const std::u16string expected =
        u"Impossible d'ouvrir le fichier \"" + FromUtf8(dir / "missing.rtf") + u"\". " + Reason(ENOENT);
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(input, expected);
}

// UTF-16 documents whose surrogate pairs stand across every boundary the
// engine has: the 256 Ki-unit piece the lexer works on, the megabyte the
// writer hands out at a time, and the odd-sized reads of a slow source (which
// split a unit's two bytes). The pairs must come out whole and in place.
TEST(DocumentStream, Utf16SurrogatePairsAcrossPiecesAndFlushes)
{
    constexpr std::size_t kPiece = std::size_t{1} << 18;  // units
    constexpr std::size_t kFlush = std::size_t{1} << 20;  // bytes, mark included
    // The document: a keyword rewritten to digits of the same length, so that
    // every later unit keeps its place, then letters with U+1F600 (D83D DE00)
    // at the boundaries.
    std::u16string body = u"{\\rtf1\\margl1418 ";
    body.resize(3 * kPiece + 10, u'a');
    body.back() = u'}';
    // Body unit k is output bytes [2 + 2k, 4 + 2k).
    const std::size_t acrossPiece = kPiece - 1;  // units kPiece - 1 and kPiece
    const std::size_t acrossFlush = (kFlush - 2) / 2 - 1;  // ends one unit past the first megabyte
    for (const std::size_t at : {acrossPiece, acrossFlush, 3 * kPiece - 1, std::size_t{100001}}) {
        body[at] = 0xD83D;
        body[at + 1] = 0xDE00;
    }
    std::u16string expectedBody = body;
    expectedBody.replace(expectedBody.find(u"1418"), 4, u"1134");
    expectedBody += u"\r\n";

    DigitsChanges changes;
    changes[MarginKeywordIndex("margl")] = {"1418", "1134"};
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        const std::string mark = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        const std::string bytes = mark + Utf16Bytes(body, bigEndian);
        const std::string expected = mark + Utf16Bytes(expectedBody, bigEndian);
        for (const std::size_t step : {bytes.size(), std::size_t{65537}, std::size_t{kFlush + 1}}) {
            SCOPED_TRACE(step);
            TrickleSource source(bytes, step);
            std::vector<std::size_t> flushes;
            std::string out;
            WriteRewritten(source, changes, [&](std::string_view piece) {
                flushes.push_back(piece.size());
                out.append(piece);
            });
            ASSERT_EQ(out.size(), expected.size());
            EXPECT_TRUE(out == expected) << "first difference at byte "
                                         << std::mismatch(out.begin(), out.end(), expected.begin()).first - out.begin();
            ASSERT_GE(flushes.size(), 2u);
            EXPECT_EQ(flushes[0], kFlush) << "the pair no longer stands across the first flush";
            TrickleSource find(bytes, step);
            EXPECT_EQ(
                FindCurrentValues(find, true).digits[MarginKeywordIndex("margl")], std::optional<std::string>("1418"));
        }
    }
}

// Decoding piece by piece, split anywhere, gives what a simple
// byte-at-a-time reading of the whole file gives (the reference's decoder).
TEST(TextDecoder, PiecesSplitAnywhereDecodeAsTheWhole)
{
    std::mt19937 random(7);
    const std::vector<std::string> alphabet = {
        "a", "Z", "\\", "\r", "\n", "\r\n", "\xE9", "\x80", "\x81", std::string(1, '\0'), "0123456789abcdef0123"};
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
        for (const std::string& mark : {std::string(), std::string("\xEF\xBB\xBF"), std::string("\xFF\xFE")}) {
            std::string bytes = mark;
            if (mark == "\xEF\xBB\xBF")
                bytes += ToUtf8(expected);
            else if (mark == "\xFF\xFE")
                bytes += Utf16Bytes(expected, false);
            else
                bytes += body;
            for (const std::size_t piece :
                {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{17}, bytes.size() + 1}) {
                TextDecoder decoder(bytes.size());
                for (std::size_t at = 0; at < bytes.size(); at += piece)
                    decoder.Feed(std::string_view(bytes).substr(at, piece));
                ASSERT_EQ(decoder.Finish(), expected)
                    << "round " << round << " piece " << piece << " mark " << mark.size();
            }
        }
    }
}

}  // namespace
}  // namespace tavirel
