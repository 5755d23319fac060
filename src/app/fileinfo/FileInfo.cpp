/*
 * Reads a file's times and size from the system and turns them into label text. QueryFileTimes
 * yields raw times, which AppendFileTime formats through FormatFileTime and adds under a caption;
 * FileSizeText passes a byte count to SizeText. Failures on the time path are thrown as Error,
 * while a size that cannot be read is shown as zero.
 */
#include "app/fileinfo/FileInfo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/SystemReason.h"

namespace tavirel {

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// Zero means the failed call left no reason in errno, which is why callers clear it first.
// Otherwise the message has two lines, the code and then the system's reason. It never returns, so
// callers need no path after it.
[[noreturn]] void RaiseSystemError(int errorNumber)
{
    if (errorNumber == 0)
        throw Error(Tr(u"Un appel à une fonction du système d'exploitation a échoué"));
    std::u16string message = FormatMessage(Tr(u"Erreur système.  Code : %d."), FromUtf8(std::to_string(errorNumber)));
    message += u'\n';
    message += SystemReason(errorNumber);
    throw Error(std::move(message));
}

FileTime FromStatx(const statx_timestamp& stamp) { return {stamp.tv_sec, static_cast<std::int32_t>(stamp.tv_nsec)}; }

// Whole seconds, rounded down, so that a time before 1970 does not move up to
// the next second.
std::int64_t FloorSeconds(const FileTime& time)
{
    // Division truncates toward zero, so a negative remainder needs one more second taken off. For
    // 10 s and -1,500,000,000 ns, the quotient is -1 and the remainder negative, so carry becomes
    // -2 and the result is 8.
    std::int64_t carry = time.nanoseconds / kNanosecondsPerSecond;
    if (time.nanoseconds % kNanosecondsPerSecond < 0)
        --carry;
    std::int64_t seconds = 0;
    // Signed overflow would be undefined behaviour, so a sum outside 64 bits is reported as an
    // error.
    if (__builtin_add_overflow(time.seconds, carry, &seconds))
        RaiseSystemError(EOVERFLOW);
    return seconds;
}

// The value must lie between 0 and 99, as a larger one would give a first character that is not a
// digit; 7 becomes "07".
void AppendTwoDigits(std::u16string& out, int value)
{
    out += static_cast<char16_t>(u'0' + value / 10);
    out += static_cast<char16_t>(u'0' + value % 10);
}

void AppendSeparator(std::u16string& out, const std::optional<char16_t>& separator)
{
    if (separator)
        out += *separator;
}

}  // namespace

FileTimes QueryFileTimes(const std::string& path)
{
    struct statx info { };
    const unsigned mask = STATX_BTIME | STATX_MTIME | STATX_ATIME | STATX_CTIME;
    errno = 0;
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &info) != 0)
        RaiseSystemError(errno);
    // The returned mask tells which fields were really filled in. Where no birth time is
    // available, the time of the last status change takes its place.
    const bool hasBirthTime = (info.stx_mask & STATX_BTIME) != 0;
    return {
        FromStatx(hasBirthTime ? info.stx_btime : info.stx_ctime),
        FromStatx(info.stx_mtime),
        FromStatx(info.stx_atime),
    };
}

std::u16string FormatFileTime(const FileTime& time, const DateTimeSeparators& separators)
{
    const std::time_t seconds = FloorSeconds(time);
    // Picks up a time zone changed since the last conversion.
    ::tzset();
    std::tm local{};
    errno = 0;
    if (::localtime_r(&seconds, &local) == nullptr)
        RaiseSystemError(errno);
    // tm_year counts from 1900; widen before adding so no year can overflow.
    const long long year = static_cast<long long>(local.tm_year) + 1900;
    // The year is written as exactly four digits, so anything outside this range is refused before
    // any text is built.
    if (year < 1 || year > 9999)
        throw Error(Tr(u"Argument incorrect pour l'encodage de date"));

    std::u16string text;
    AppendTwoDigits(text, local.tm_mday);
    AppendSeparator(text, separators.date);
    AppendTwoDigits(text, local.tm_mon + 1);
    AppendSeparator(text, separators.date);
    // Split in halves to suit AppendTwoDigits: 2024 gives 20 and 24, and 987 gives "0987".
    AppendTwoDigits(text, static_cast<int>(year / 100));
    AppendTwoDigits(text, static_cast<int>(year % 100));
    text += u' ';
    AppendTwoDigits(text, local.tm_hour);
    AppendSeparator(text, separators.time);
    AppendTwoDigits(text, local.tm_min);
    AppendSeparator(text, separators.time);
    AppendTwoDigits(text, local.tm_sec);
    return text;
}

void AppendFileTime(
    std::u16string& labelText, std::u16string_view caption, const FileTime& time, const DateTimeSeparators& separators)
{
    // Formatted first, so that a failure appends nothing.
    const std::u16string formatted = FormatFileTime(time, separators);
    // The line break goes only between entries, so the first caption starts the label without a
    // blank line above it.
    if (!labelText.empty())
        labelText += u"\r\n";
    labelText += caption;
    labelText += u"\r\n";
    labelText += formatted;
}

std::u16string SizeText(std::uint64_t bytes, const NumberFormat& format)
{
    const Extended kilo = static_cast<Extended>(bytes) / 1024;
    // Exactly 1024 ko keeps the smaller unit: 1,048,576 bytes stay in ko and one byte more
    // switches to mo.
    if (kilo <= 1024)
        return RealToText(kilo, RealForm::Fixed, format) + Tr(u" ko");
    return RealToText(kilo / 1024, RealForm::Fixed, format) + Tr(u" mo");
}

std::u16string FileSizeText(const std::string& path, const NumberFormat& format)
{
    struct stat info { };
    // Stays zero when stat fails, so the caller gets a size text instead of an error.
    std::uint64_t bytes = 0;
    if (::stat(path.c_str(), &info) == 0)
        bytes = static_cast<std::uint64_t>(info.st_size);
    return SizeText(bytes, format);
}

}  // namespace tavirel
