/*
 * Converts between UTF-16 and UTF-8 one code point at a time. Both directions decode a code point,
 * put U+FFFD in place of what is malformed, then encode the result, so neither fails on bad input.
 */
#include "convert/Utf.h"

namespace tavirel {

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For the pair D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as
            // F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Pairs were taken by the branch above, so only a half without its partner gets here.
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text)
{
    std::u16string out;
    // Enough for the whole result: no sequence gives more UTF-16 units than it has bytes.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // These defaults stand whenever a check below fails: one byte becomes U+FFFD and decoding
        // resumes at the next. E2 82 41 thus gives U+FFFD twice, then 'A'.
        char32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            c = b;
        } else {
            // Counts the continuation bytes expected. C0 and C1 get 0, as they could only start
            // overlong forms; F5 and above fall into the 2 case and are reset just after.
            std::size_t need = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
            if (b >= 0xF5)
                need = 0;
            char32_t value = need == 3 ? (b & 0x07) : need == 2 ? (b & 0x0F) : (b & 0x1F);
            bool ok = need > 0;
            for (std::size_t k = 1; ok && k <= need; ++k) {
                if (i + k >= text.size()) {
                    ok = false;
                    break;
                }
                const auto cb = static_cast<unsigned char>(text[i + k]);
                if ((cb & 0xC0) != 0x80)
                    ok = false;
                else
                    value = (value << 6) | (cb & 0x3F);
            }
            if (ok) {
                // E0 80 AF decodes to 0x2F, which fits in one byte, so it is refused as overlong.
                const bool overlong = (need == 2 && value < 0x800) || (need == 3 && value < 0x10000);
                const bool invalid = value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF);
                if (!overlong && !invalid) {
                    c = value;
                    len = need + 1;
                }
            }
        }
        // The reverse of the pair formula in ToUtf8: 0x1F600 leaves 0xF600, which splits into 0x3D
        // and 0x200, hence D83D DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

}  // namespace tavirel
