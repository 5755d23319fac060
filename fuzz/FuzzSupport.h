#pragma once
// Helpers shared by the fuzz targets: texts built from the fuzzer's bytes and
// a check that stops the run with a readable reason.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "convert/Utf.h"

namespace tavirel::fuzz {

// One byte is one character (ASCII and Latin-1, so that plain text seeds read
// as themselves); a byte from F0 up takes the next two bytes as one UTF-16
// code unit, high byte first, to reach every other unit, surrogates included.
inline std::u16string TextFromBytes(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0xF0 && i + 2 < bytes.size()) {
            text += static_cast<char16_t>(
                static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]));
            i += 2;
        } else {
            text += static_cast<char16_t>(b);
        }
    }
    return text;
}

// Aborts, which libFuzzer reports as a crash with the input that caused it.
[[noreturn]] inline void Fail(const std::string& what, std::u16string_view detail = {})
{
    std::fprintf(stderr, "\nFUZZ CHECK FAILED: %s\n  [%s]\n", what.c_str(), ToUtf8(detail).c_str());
    std::abort();
}

inline void Check(bool condition, const std::string& what, std::u16string_view detail = {})
{
    if (!condition)
        Fail(what, detail);
}

// One line of a file as written, with the break that ends it (CR LF, CR, LF,
// or nothing at the end).
struct Line {
    std::u16string content;
    std::u16string lineBreak;
};

// The file's code units (UTF-16 units after an FF FE or FE FF mark, where an
// odd last byte is no unit; otherwise one unit per byte after any UTF-8
// mark), split at CR LF, lone CR and lone LF. mark receives the mark.
inline std::vector<Line> SplitUnits(std::string_view bytes, std::string& mark)
{
    std::u16string units;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    mark.clear();
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        mark = bytes.substr(0, 2);
        const bool big = bytes[0] == '\xFE';
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(big ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i));
    } else {
        if (bytes.starts_with("\xEF\xBB\xBF"))
            mark = bytes.substr(0, 3);
        for (std::size_t i = mark.size(); i < bytes.size(); ++i)
            units += byte(i);
    }
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < units.size()) {
        std::size_t end = units.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
            end = units.size();
        std::size_t next = end;
        if (next < units.size() && units[next] == u'\r')
            ++next;
        if (next < units.size() && units[next] == u'\n')
            ++next;
        lines.push_back({units.substr(start, end - start), units.substr(end, next - end)});
        start = next;
    }
    return lines;
}

}  // namespace tavirel::fuzz
