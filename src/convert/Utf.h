#pragma once
// Conversions between the UTF-16 text the tool works in and UTF-8 (file paths,
// terminal output). Malformed input is replaced by U+FFFD, never rejected.
//
// The rule of well-formed UTF-8 lives here, once: Utf8SequenceLength decides
// it for these conversions, for decoding documents and settings files, and
// for checking a UTF-8 document as it streams by.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavirel {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

// What Utf8SequenceLength returns for bytes that start no well-formed sequence.
inline constexpr std::size_t Utf8Malformed = 5;

// The length (1 to 4) of the well-formed UTF-8 sequence at p, of which
// `available` bytes (at least one) may be read; 0 when those bytes are a
// correct beginning cut short; Utf8Malformed otherwise: a byte that starts
// nothing, a missing continuation byte, an overlong form, a surrogate or a
// value past U+10FFFF.
inline std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t available)
{
    const unsigned char b = p[0];
    if (b < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char lo = 0x80;
    unsigned char hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        lo = b == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        hi = b == 0xED ? 0x9F : 0xBF;  // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        lo = b == 0xF0 ? 0x90 : 0x80;  // no overlong form
        hi = b == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return Utf8Malformed;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k >= available)
            return 0;
        const unsigned char c = p[k];
        if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF))
            return Utf8Malformed;
    }
    return length;
}

// The code point of the well-formed sequence of `length` bytes at p.
inline char32_t Utf8CodePoint(const unsigned char* p, std::size_t length)
{
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = p[0] & kLeadBits[length];
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (p[k] & 0x3Fu);
    return c;
}

}  // namespace tavirel
