// Files that are no documents, or documents larger than memory: each gets a
// clear message at once, the opened document stays as it was, and nothing
// waits, grows without bound or raises a bare std::bad_alloc.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "engine/Document.h"
#include "engine/DocumentStream.h"
#include "files/DocumentFiles.h"
#include "files/SystemReason.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::ErrorResult;
using testing::InChild;
using testing::MessageOf;
using testing::ReadBytes;
using testing::Reason;
using testing::TempDir;
using testing::WriteBytes;

const std::u16string kNoMemory = u"Mémoire insuffisante";
const std::u16string kNotRegular = u"Ce n'est pas un fichier ordinaire";
const std::string kOpened = "{\\rtf1\\margl1418 caf\xE9}\r\n";

std::u16string OpenError(const std::string& path, std::u16string_view reason)
{
    return u"Impossible d'ouvrir le fichier \"" + FromUtf8(path) + u"\". " + std::u16string(reason);
}

std::string CopyOf(const Document& document)
{
    std::string out;
    document.WriteCopy({}, [&](std::string_view piece) { out.append(piece); });
    return out;
}

// In a child: opens path over a document holding kOpened and tells the
// message, and whether the document changed.
std::string OpenOver(const std::string& opened, const std::string& path)
{
    Document document;
    document.Open(opened);
    const std::u16string message = MessageOf([&] { document.Open(path); });
    const bool kept = CopyOf(document) == kOpened && document.encoding() == Encoding::Ansi;
    return ToUtf8(message) + (kept ? "" : " (the opened document changed)");
}

// In a child: "opened", or the error through InChild.
std::string InputResult(const std::string& path)
{
    const InputFile file(path);
    return "opened";
}

// The value of a field of /proc/self/status, in kB.
long StatusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = 0;
    while (status >> name) {
        if (name == field && status >> value)
            return value;
        status.ignore(1 << 10, '\n');
    }
    return -1;
}

// A folder, a pipe with and without a writer, a socket, a device, and a link
// to a pipe: refused as documents without being waited on.
TEST(HostileFiles, NonRegularFilesAreRefusedWithoutWaiting)
{
    TempDir dir;
    WriteBytes(dir / "opened.rtf", kOpened);
    ASSERT_EQ(::mkfifo((dir / "lonely.fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "written.fifo").c_str(), 0644), 0);
    const int writer = ::open((dir / "written.fifo").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "{\\rtf1}", 7), 7);
    std::filesystem::create_symlink(dir / "lonely.fifo", dir / "link.rtf");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket.rtf";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);

    const std::vector<std::pair<std::string, std::u16string>> cases = {
        {dir.path(), Reason(EISDIR)},
        {dir / "lonely.fifo", kNotRegular},
        {dir / "written.fifo", kNotRegular},
        {dir / "link.rtf", kNotRegular},
        {socketPath, kNotRegular},
        {"/dev/zero", kNotRegular},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        const std::u16string expected = OpenError(path, reason);
        EXPECT_EQ(InChild([&] { return OpenOver(dir / "opened.rtf", path); }, 5), ToUtf8(expected));
        EXPECT_EQ(InChild([&] { return InputResult(path); }, 5), ErrorResult(expected));
    }
    ::close(writer);
    ::close(listener);
}

TEST(HostileFiles, RequireMemoryForRefusesWhatCannotBeHeld)
{
    EXPECT_EQ(MessageOf([] { RequireMemoryFor(UINT64_MAX / 2); }), kNoMemory);
    EXPECT_EQ(MessageOf([] { RequireMemoryFor(1 << 20); }), u"<no error>");
}

// A sparse file larger than the machine's memory, opened as the window opens
// documents, is refused at once, before anything is read.
TEST(HostileFiles, DocumentLargerThanMemoryIsRefusedAtOnce)
{
    TempDir dir;
    WriteBytes(dir / "opened.rtf", kOpened);
    const auto memory =
        static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t size = std::max<std::uint64_t>(std::uint64_t{50} << 30, 2 * memory);
    const int fd = ::open((dir / "huge.rtf").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const bool made = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!made)
        GTEST_SKIP() << "this file system cannot hold a sparse file of " << (size >> 30) << " GiB";
    EXPECT_EQ(InChild([&] { return OpenOver(dir / "opened.rtf", dir / "huge.rtf"); }, 10), ToUtf8(kNoMemory));
}

// When the memory runs out although the system seemed to have enough (here
// an address-space limit), the open says so in French and keeps the document.
TEST(HostileFiles, AllocationFailureGivesTheFrenchMessage)
{
    if (testing::kUnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit this test sets";
    TempDir dir;
    WriteBytes(dir / "opened.rtf", kOpened);
    const int fd = ::open((dir / "big.rtf").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{256} << 20), 0);
    ::close(fd);
    const std::string result = InChild(
        [&] {
            Document document;
            document.Open(dir / "opened.rtf");
            const long used = StatusKilobytes("VmSize:");
            const rlim_t limit = static_cast<rlim_t>(used + 64 * 1024) * 1024;
            const rlimit small{limit, limit};
            ::setrlimit(RLIMIT_AS, &small);
            const std::u16string message = MessageOf([&] { document.Open(dir / "big.rtf"); });
            return ToUtf8(message) + (CopyOf(document) == kOpened ? "" : " (the opened document changed)");
        },
        20);
    EXPECT_EQ(result, ToUtf8(kNoMemory));
}

// A 100 MB document of ten million keyword tokens, every one of them
// rewritten straight from its file into the target, stays in fixed memory.
TEST(HostileFiles, StreamedRewriteOfTenMillionTokensStaysInFixedMemory)
{
    if (testing::kUnderAddressSanitizer)
        GTEST_SKIP() << "memory measures mean nothing under AddressSanitizer";
    TempDir dir;
    constexpr int kLines = 100000;  // of 100 tokens each
    std::string line;
    std::string expectedLine;
    for (int i = 0; i < 100; ++i) {
        line += "\\margl1418";
        expectedLine += "\\margl1134";
    }
    line += "\r\n";
    expectedLine += "\r\n";
    constexpr int kLinesPerBlock = 1000;
    std::string block;
    std::string expectedBlock;
    for (int i = 0; i < kLinesPerBlock; ++i) {
        block += line;
        expectedBlock += expectedLine;
    }
    {
        std::ofstream out(dir / "big.rtf", std::ios::binary);
        for (int i = 0; i < kLines / kLinesPerBlock; ++i)
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        ASSERT_TRUE(out.good());
    }

    const std::string growth = InChild(
        [&] {
            const long before = StatusKilobytes("VmRSS:");
            DigitsChanges changes;
            changes[MarginKeywordIndex("margl")] = {"1418", "1134"};
            InputFile in(dir / "big.rtf");
            OutputFile out(dir / "out.rtf");
            WriteRewritten(in, changes, out.Sink());
            out.Commit();
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            return std::to_string((usage.ru_maxrss - before) / 1024);
        },
        60);
    ASSERT_FALSE(growth.empty());
    ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(growth.back()))) << growth;
    EXPECT_LT(std::stol(growth), 32) << "MB of peak memory above the start";

    std::ifstream written(dir / "out.rtf", std::ios::binary);
    std::string piece(expectedBlock.size(), '\0');
    for (int i = 0; i < kLines / kLinesPerBlock; ++i) {
        written.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        ASSERT_TRUE(written.gcount() == static_cast<std::streamsize>(piece.size()) && piece == expectedBlock)
            << "block " << i;
    }
    EXPECT_EQ(written.peek(), std::char_traits<char>::eof()) << "more than the rewritten document";
}

// "\margl" followed by 300 million digits: read past in fixed memory, the
// value damaged, the words after it read.
TEST(HostileFiles, ParameterOfMillionsOfDigitsIsReadInFixedMemory)
{
    if (testing::kUnderAddressSanitizer)
        GTEST_SKIP() << "memory measures mean nothing under AddressSanitizer";
    class Digits final : public ByteSource {
    public:
        std::size_t read(char* buffer, std::size_t capacity) override
        {
            const std::string_view head = "{\\rtf1\\margr1800 \\margl", tail = "\\margt5}";
            std::size_t n = 0;
            for (; n < capacity; ++n, ++at_) {
                if (at_ < head.size())
                    buffer[n] = head[at_];
                else if (at_ < head.size() + digits_)
                    buffer[n] = '7';
                else if (at_ < head.size() + digits_ + tail.size())
                    buffer[n] = tail[at_ - head.size() - digits_];
                else
                    break;
            }
            return n;
        }

    private:
        std::size_t digits_ = 300000000;
        std::size_t at_ = 0;
    };
    const std::string result = InChild(
        [] {
            const long before = StatusKilobytes("VmRSS:");
            Digits source;
            const ScanResult found = FindCurrentValues(source, true);
            rusage usage{};
            ::getrusage(RUSAGE_SELF, &usage);
            const PageValue& margl = found.values[MarginKeywordIndex("margl")];
            return std::to_string(margl.state == PageValue::State::Damaged) + margl.digits + " " +
                found.digits[MarginKeywordIndex("margt")].value_or("?") + " " +
                std::to_string((usage.ru_maxrss - before) / 1024);
        },
        60);
    ASSERT_EQ(result.substr(0, 16), "1777777777777 5 ") << result;
    EXPECT_LT(std::stol(result.substr(16)), 16) << "MB of peak memory above the start";
}

}  // namespace
}  // namespace tavirel
