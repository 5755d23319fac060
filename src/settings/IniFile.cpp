#include "settings/IniFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"
#include "files/AtomicFile.h"
#include "files/DocumentFiles.h"
#include "files/Paths.h"
#include "files/SystemReason.h"
#include "files/TextCodec.h"

namespace tavirel {
namespace {

constexpr std::size_t kMaxValueLength = 2047;

// One line of the file. Offsets are in bytes from the start of the file; the
// line's own break, if any, is [contentEnd, end).
struct IniLine {
    enum class Kind { Blank, Section, Entry, Other };
    std::size_t begin = 0;
    std::size_t contentEnd = 0;
    std::size_t end = 0;
    Kind kind = Kind::Other;
    std::u16string name;  // section name or key, trimmed
    std::u16string value;  // entry: the text after the first '=', as written
};

struct IniText {
    std::string bytes;
    Encoding encoding = Encoding::Ansi;
    std::vector<IniLine> lines;
};

struct Match {
    std::optional<std::size_t> section;  // index of the header line
    std::optional<std::size_t> entry;  // index of the entry line
    std::size_t lastNonBlank = 0;  // last non-blank line of the section
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f'; }

std::u16string_view Trim(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Folds ASCII and Latin-1 capitals, enough for names kept in the default code page.
char16_t Fold(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 0x20);
    return c;
}

bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    }
    return true;
}

std::size_t UnitSize(Encoding encoding)
{
    return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ? 2 : 1;
}

char16_t UnitAt(std::string_view bytes, std::size_t at, Encoding encoding)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    switch (encoding) {
    case Encoding::Utf16LE:
        return static_cast<char16_t>(byte(at) | byte(at + 1) << 8);
    case Encoding::Utf16BE:
        return static_cast<char16_t>(byte(at) << 8 | byte(at + 1));
    default:
        return byte(at);
    }
}

// Malformed UTF-8 must not make reading fail: it is replaced, for matching
// only, while the line's bytes stay as they are.
std::u16string DecodeLine(std::string_view bytes, Encoding encoding)
{
    if (encoding == Encoding::Utf8)
        return FromUtf8(bytes);
    if (UnitSize(encoding) == 2)
        bytes = bytes.substr(0, bytes.size() & ~std::size_t{1});
    return DecodeRaw(bytes, encoding);
}

IniLine ParseLine(std::u16string_view content)
{
    IniLine line;
    const std::u16string_view trimmed = Trim(content);
    if (trimmed.empty()) {
        line.kind = IniLine::Kind::Blank;
    } else if (trimmed.front() == u';' || trimmed.front() == u'#') {
        line.kind = IniLine::Kind::Other;
    } else if (trimmed.front() == u'[') {
        const std::size_t close = trimmed.find(u']');
        if (close != std::u16string_view::npos) {
            line.kind = IniLine::Kind::Section;
            line.name = Trim(trimmed.substr(1, close - 1));
        }
    } else if (const std::size_t equals = content.find(u'='); equals != std::u16string_view::npos) {
        line.kind = IniLine::Kind::Entry;
        line.name = Trim(content.substr(0, equals));
        line.value = content.substr(equals + 1);
    }
    return line;
}

IniText Parse(std::string bytes)
{
    IniText text;
    text.bytes = std::move(bytes);
    std::size_t markLength = 0;
    text.encoding = DetectEncoding(text.bytes, markLength);
    // An odd last byte of a UTF-16 file is no character: drop it, so that
    // nothing written after it is shifted by one byte.
    if (UnitSize(text.encoding) == 2 && (text.bytes.size() - markLength) % 2 == 1)
        text.bytes.pop_back();
    const std::string_view all = text.bytes;
    const std::size_t unit = UnitSize(text.encoding);
    const std::size_t size = all.size();

    std::size_t begin = markLength;
    while (begin < size) {
        std::size_t contentEnd = size;
        std::size_t end = size;
        for (std::size_t at = begin; at + unit <= size; at += unit) {
            const char16_t c = UnitAt(all, at, text.encoding);
            if (c == u'\n') {
                contentEnd = at;
                end = at + unit;
                break;
            }
            if (c == u'\r') {
                contentEnd = at;
                end = at + unit;
                if (end + unit <= size && UnitAt(all, end, text.encoding) == u'\n')
                    end += unit;
                break;
            }
        }
        IniLine line = ParseLine(DecodeLine(all.substr(begin, contentEnd - begin), text.encoding));
        line.begin = begin;
        line.contentEnd = contentEnd;
        line.end = end;
        text.lines.push_back(std::move(line));
        begin = end;
    }
    return text;
}

Match Find(const std::vector<IniLine>& lines, std::u16string_view section, std::u16string_view key)
{
    Match match;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        if (lines[i].kind == IniLine::Kind::Section && SameName(lines[i].name, section))
            break;
    }
    if (i == lines.size())
        return match;
    match.section = i;
    match.lastNonBlank = i;
    for (++i; i < lines.size() && lines[i].kind != IniLine::Kind::Section; ++i) {
        if (lines[i].kind != IniLine::Kind::Blank)
            match.lastNonBlank = i;
        if (!match.entry && lines[i].kind == IniLine::Kind::Entry && SameName(lines[i].name, key))
            match.entry = i;
    }
    return match;
}

// Reads the whole file; gives 0 or the system's error number (EINVAL for
// anything but a regular file or a folder, EIO for a read that fails once
// open). Anything but a regular file (a folder, pipe, socket or device) is
// refused without being opened or waited on (see InputFile).
int ReadWholeFile(const std::string& path, std::string& bytes)
{
    int error = 0;
    std::optional<InputFile> file = InputFile::TryOpen(path, error);
    if (!file)
        return error == InputFile::NotRegularFile ? EINVAL : error;
    // Refused before a byte is read: no settings fill such a file.
    if (file->size() > MaxIniFileSize)
        return EFBIG;
    bytes.clear();
    try {
        RequireMemoryFor(file->size());
        bytes.reserve(static_cast<std::size_t>(file->size()));
    } catch (...) {
        return ENOMEM;
    }
    char buffer[16384];
    try {
        for (std::size_t count = file->read(buffer, sizeof buffer); count > 0;
             count = file->read(buffer, sizeof buffer)) {
            bytes.append(buffer, count);
            if (bytes.size() > MaxIniFileSize)  // grown while read
                return EFBIG;
        }
    } catch (const Error&) {
        return EIO;
    }
    return 0;
}

// Why reading the file failed with error, as IniReading::problem says it.
std::u16string ReadProblem(const std::string& path, int error)
{
    if (error == 0 || error == ENOENT || error == ENOTDIR)
        return {};
    if (error == EFBIG)
        return FormatMessage(Tr(u"Le fichier %s dépasse 1 Mio : il n'est pas lu"), Quoted(path));
    const std::u16string reason = error == EINVAL ? Tr(u"Ce n'est pas un fichier ordinaire") : SystemReason(error);
    return CannotOpenMessage(path, reason);
}

// Creates the missing folders above path, like mkdir -p; failures are left to
// the write that follows.
void CreateParentFolders(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

void AppendLine(std::u16string_view text, Encoding encoding, std::string& out)
{
    AppendEncoded(text, encoding, out);
    AppendEncoded(u"\r\n", encoding, out);
}

std::u16string Entry(std::u16string_view key, std::u16string_view value)
{
    std::u16string entry(key);
    entry += u'=';
    entry += value;
    return entry;
}

std::u16string Header(std::u16string_view section)
{
    std::u16string header = u"[";
    header += section;
    header += u']';
    return header;
}

}  // namespace

void RequireSettingsFile(const std::string& path)
{
    const InputFile file(path);  // raises the message for a missing or non-regular file
}

namespace {

// The value of the entry at line, trimmed and unquoted, cut to its limit.
std::u16string ValueOf(const IniLine& line)
{
    std::u16string_view value = Trim(line.value);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::u16string(value.substr(0, kMaxValueLength));
}

// The file's bytes once key holds value: bytes is the file as it is, or
// nothing when there is no file yet (a new one is written in Windows-1252).
std::string WithEntry(const std::optional<std::string>& bytes, std::u16string_view section, std::u16string_view key,
    std::u16string_view value)
{
    std::string out;
    const std::u16string entry = Entry(key, value);
    if (!bytes) {
        AppendLine(Header(section), Encoding::Ansi, out);
        AppendLine(entry, Encoding::Ansi, out);
        return out;
    }
    const IniText text = Parse(*bytes);
    const std::string_view all = text.bytes;
    const Match match = Find(text.lines, section, key);
    // A last line without its break gets one before anything follows it.
    const auto appendAfter = [&](std::size_t end, bool needsBreak) {
        out.append(all.substr(0, end));
        if (needsBreak)
            AppendEncoded(u"\r\n", text.encoding, out);
    };
    if (match.entry) {
        const IniLine& line = text.lines[*match.entry];
        out.append(all.substr(0, line.begin));
        AppendLine(entry, text.encoding, out);
        out.append(all.substr(line.end));
    } else if (match.section) {
        const IniLine& line = text.lines[match.lastNonBlank];
        appendAfter(line.end, line.contentEnd == line.end);
        AppendLine(entry, text.encoding, out);
        out.append(all.substr(line.end));
    } else {
        appendAfter(all.size(), !text.lines.empty() && text.lines.back().contentEnd == text.lines.back().end);
        AppendLine(Header(section), text.encoding, out);
        AppendLine(entry, text.encoding, out);
    }
    return out;
}

}  // namespace

std::u16string IniFile::ReadString(
    std::u16string_view section, std::u16string_view key, std::u16string_view defaultValue) const
{
    return ReadStrings(section, {{std::u16string(key), std::u16string(defaultValue)}}).front();
}

std::vector<std::u16string> IniFile::ReadStrings(std::u16string_view section, const std::vector<IniEntry>& keys) const
{
    return ReadStringsReporting(section, keys).values;
}

IniReading IniFile::ReadStringsReporting(std::u16string_view section, const std::vector<IniEntry>& keys) const
{
    IniReading reading;
    std::vector<std::u16string>& values = reading.values;
    for (const IniEntry& key : keys)
        values.push_back(key.value);
    std::string bytes;
    if (const int error = ReadWholeFile(path_, bytes); error != 0) {
        try {
            reading.problem = ReadProblem(path_, error);
        } catch (const std::bad_alloc&) {
        }
        return reading;
    }
    try {
        const IniText text = Parse(std::move(bytes));
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (const Match match = Find(text.lines, section, keys[i].key); match.entry)
                values[i] = ValueOf(text.lines[*match.entry]);
    } catch (const std::bad_alloc&) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            values[i] = keys[i].value;  // reading never raises
    }
    return reading;
}

void IniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) const
{
    WriteStrings(section, {{std::u16string(key), std::u16string(value)}});
}

void IniFile::WriteStrings(std::u16string_view section, const std::vector<IniEntry>& entries) const
{
    const auto fail = [this] {
        throw Error(FormatMessage(Tr(u"Impossible d'écrire dans %s"), FromUtf8(FullPath(path_))));
    };

    std::optional<std::string> bytes;
    std::string existing;
    if (const int error = ReadWholeFile(path_, existing); error == ENOENT) {
        if (createFolder_)
            CreateParentFolders(path_);
    } else if (error != 0) {
        fail();
    } else {
        bytes = std::move(existing);
    }
    // Each entry as a write of its own would make it; the file is replaced once.
    for (const IniEntry& entry : entries)
        bytes = WithEntry(bytes, section, entry.key, entry.value);
    if (!bytes)
        return;  // nothing to write and no file: none is made

    AtomicFileWriter writer(path_, [&fail](AtomicFileWriter::Failure, int) { fail(); });
    writer.Write(*bytes);
    writer.Commit();
}

}  // namespace tavirel
