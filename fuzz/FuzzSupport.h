#pragma once
// Helpers shared by the fuzz targets: texts built from the fuzzer's bytes and
// a check that stops the run with a readable reason.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Utf.h"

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
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                          static_cast<unsigned char>(bytes[i + 2]));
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

}  // namespace tavirel::fuzz
