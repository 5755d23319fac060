#pragma once
// The four text encodings of documents and settings files, with their
// byte-order marks.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/Error.h"
#include "convert/Utf.h"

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
    const auto* const end = p + body.size();
    while (p < end) {
        if (*p < 0x80) {
            sink.Put(*p++);
            continue;
        }
        const std::size_t length = Utf8SequenceLength(p, static_cast<std::size_t>(end - p));
        if (length == 0 || length == Utf8Malformed)
            RaiseDecodingError();
        char32_t c = Utf8CodePoint(p, length);
        p += length;
        if (c >= 0x10000) {
            c -= 0x10000;
            sink.Put(static_cast<char16_t>(0xD800 + (c >> 10)));
            sink.Put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            sink.Put(static_cast<char16_t>(c));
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
