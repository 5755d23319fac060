#pragma once
// Reads and writes one INI file with the rules of the Windows profile
// functions: section and key names match without regard to case, values are
// trimmed and unquoted on reading, an entry is updated in place, a missing key
// is added at the end of its section, a missing section at the end of the
// file. Every other line is kept byte for byte. Each call reads the file once;
// each write replaces the file atomically, once, whatever the number of keys.
//
// Lines are split at CR LF, lone CR or lone LF. A section header is a line
// whose first non-blank character is '[' and that holds a ']'; an entry is a
// line with a '='. Comment lines (';' or '#') and other lines never match.
// The first matching section and, inside it, the first matching key win.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavirel {

// A key with its value (or, on reading, its default).
struct IniEntry {
    std::u16string key;
    std::u16string value;
};

// A file larger than this is refused unread: no settings fill it.
inline constexpr std::uint64_t MaxIniFileSize = 1024 * 1024;

// One reading of the file, with what kept it from being read.
struct IniReading {
    std::vector<std::u16string> values;
    // Empty when the file was read or is missing. Otherwise the file is there
    // but cannot be read ("Impossible d'ouvrir le fichier "…". " and the
    // reason; a folder, pipe, socket or device included) or is larger than
    // MaxIniFileSize ("Le fichier "…" dépasse 1 Mio : il n'est pas lu"), and
    // the values are the defaults.
    std::u16string problem;
};

class IniFile {
public:
    // createFolder: a write first creates the file's missing folders (mode
    // 0700), for a file in the user's configuration folder.
    explicit IniFile(std::string path, bool createFolder = false) : path_(std::move(path)), createFolder_(createFolder)
    {
    }

    const std::string& path() const { return path_; }

    // Never raises, never creates the file and never waits: anything but a
    // regular file (a folder, pipe, socket or device) counts as missing.
    // Gives the default when the file, the section or the key is missing; an
    // empty value gives the empty text. The value is cut to 2047 characters.
    std::u16string ReadString(
        std::u16string_view section, std::u16string_view key, std::u16string_view defaultValue) const;

    // ReadString for each key of section, from one reading of the file.
    std::vector<std::u16string> ReadStrings(std::u16string_view section, const std::vector<IniEntry>& keys) const;
    // ReadStrings, and why the file could not be read; never raises.
    IniReading ReadStringsReporting(std::u16string_view section, const std::vector<IniEntry>& keys) const;

    // Stores "key=value" followed by CR LF. A new file is written in
    // Windows-1252; an existing file keeps its encoding and byte-order mark.
    // Raises "Impossible d'écrire dans %s" (full path) when the file cannot be
    // read (so that no line of it is lost), is larger than MaxIniFileSize, is
    // not a regular file, or cannot be written; the file is then left as it
    // was.
    void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) const;

    // WriteString for each entry in order, in one atomic replace of the file:
    // it then holds every entry, or, after a failure, is exactly as it was.
    void WriteStrings(std::u16string_view section, const std::vector<IniEntry>& entries) const;

private:
    std::string path_;
    bool createFolder_ = false;
};

// For a settings file the user named: raises "Impossible d'ouvrir le fichier
// "…". " (full path) and the reason when it is missing, cannot be read, or is
// not a regular file (a folder, pipe, socket or device), without waiting on it.
void RequireSettingsFile(const std::string& path);

}  // namespace tavirel
