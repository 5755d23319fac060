#pragma once
// The file information panel's pieces that need no window: the file's three
// times, their text in the user's local time, and the size text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "convert/Conversions.h"

namespace tavirel {

// A point in time in UTC, as the file system keeps it, counted from the epoch.
struct FileTime {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;

    bool operator==(const FileTime&) const = default;
};

struct FileTimes {
    FileTime creation;
    FileTime lastWrite;
    FileTime lastAccess;
};

// The first character of the locale's date and time separators; empty when
// the locale gives the empty text, and the separator is then left out.
struct DateTimeSeparators {
    std::optional<char16_t> date = u'/';
    std::optional<char16_t> time = u':';
};

// Follows symbolic links. The creation time is the birth time where the file
// system keeps one, otherwise the last status change. Raises the system error
// ("Erreur système.  Code : %d." and the system's text) when the file cannot
// be queried.
FileTimes QueryFileTimes(const std::string& path);

// "dd/mm/yyyy hh:mm:ss" in local time under the system's time zone rules, the
// fraction of a second dropped. Raises the system error when the time cannot be
// converted, and "Argument incorrect pour l'encodage de date" for a local year
// outside 1 to 9999.
std::u16string FormatFileTime(const FileTime& time, const DateTimeSeparators& separators);

// Adds the caption and the time, each on its own line (CR LF), after the
// existing text. labelText is left unchanged when the time cannot be formatted.
void AppendFileTime(
    std::u16string& labelText, std::u16string_view caption, const FileTime& time, const DateTimeSeparators& separators);

// "44,61 ko" up to 1024 kilo-octets included, "1,00 mo" beyond.
std::u16string SizeText(std::uint64_t bytes, const NumberFormat& format);

// SizeText of the file's size, links followed; a file that cannot be found
// counts as 0 bytes. Never fails.
std::u16string FileSizeText(const std::string& path, const NumberFormat& format);

}  // namespace tavirel
