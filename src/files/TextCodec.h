#pragma once
// The four text encodings of documents and settings files, with their
// byte-order marks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/Error.h"

namespace tavirel {

enum class Encoding {
    Utf8,  // EF BB BF
    Utf16LE,  // FF FE
    Utf16BE,  // FE FF
    Ansi,  // Windows-1252, no mark; the default code page
};

std::string_view ByteOrderMark(Encoding encoding);

// The error of a document that cannot be decoded. Its message does not name
// the document: whoever reports it does.
class DecodingError : public Error {
public:
    using Error::Error;
};

// Raises the DecodingError "Aucun mappage pour le caractère Unicode n'existe
// dans la page de code multi-octet cible".
[[noreturn]] void RaiseDecodingError();
// Raises the decoding error followed by " (octet N)", N counting the
// document's bytes from 1, its mark included.
[[noreturn]] void RaiseDecodingErrorAt(std::uint64_t byteNumber);

// Detects the encoding from the first bytes; markLength is set to the number
// of mark bytes to skip (0 for Ansi).
Encoding DetectEncoding(std::string_view bytes, std::size_t& markLength);

// The UTF-16 unit of a Windows-1252 byte; the five unassigned bytes give the
// C1 control of the same value, so that every byte comes back unchanged.
char16_t DecodeCp1252(unsigned char byte);

// Decodes well-formed UTF-8, handing each UTF-16 unit to sink.Put. Raises the
// decoding error at the first malformed or cut sequence.
template <class Sink>
void DecodeUtf8(std::string_view body, Sink& sink)
{
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const auto* end = p + body.size();
    auto cont = [&](const unsigned char* q, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        if (q >= end || *q < lo || *q > hi)
            RaiseDecodingError();
        return static_cast<char32_t>(*q & 0x3F);
    };
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            sink.Put(b);
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF) {
            sink.Put(static_cast<char16_t>(((b & 0x1F) << 6) | cont(p + 1)));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
            const char32_t c = ((b & 0x0F) << 12) | (cont(p + 1, lo, hi) << 6) | cont(p + 2);
            sink.Put(static_cast<char16_t>(c));
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
            char32_t c = ((b & 0x07) << 18) | (cont(p + 1, lo, hi) << 12) | (cont(p + 2) << 6) | cont(p + 3);
            c -= 0x10000;
            sink.Put(static_cast<char16_t>(0xD800 + (c >> 10)));
            sink.Put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            p += 4;
        } else {
            RaiseDecodingError();
        }
    }
}

// Decodes without touching line breaks (settings files keep their own).
std::u16string DecodeRaw(std::string_view body, Encoding encoding);

// Encodes text; characters Windows-1252 cannot hold become '?'.
// EncodeTo writes at out, which has room for 3 bytes per unit, and returns
// the end of what it wrote.
char* EncodeTo(std::u16string_view text, Encoding encoding, char* out);
void AppendEncoded(std::u16string_view text, Encoding encoding, std::string& out);

}  // namespace tavirel
