#pragma once
// The four text encodings of documents and settings files, with their
// byte-order marks. Every decoded text has its line breaks normalised: each
// CR LF, lone CR or lone LF becomes CR LF, and a non-empty text always ends
// with CR LF.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavirel {

enum class Encoding {
    Utf8,     // EF BB BF
    Utf16LE,  // FF FE
    Utf16BE,  // FE FF
    Ansi,     // Windows-1252, no mark; the default code page
};

std::string_view ByteOrderMark(Encoding encoding);

// Detects the encoding from the first bytes; markLength is set to the number
// of mark bytes to skip (0 for Ansi).
Encoding DetectEncoding(std::string_view bytes, std::size_t& markLength);

// Decodes the bytes that follow the mark. Raises the decoding error
// ("Aucun mappage pour le caractère Unicode ...") on malformed UTF-8 or a
// UTF-16 body of exactly one byte.
std::u16string DecodeNormalised(std::string_view body, Encoding encoding);

// Decodes without touching line breaks (settings files keep their own).
std::u16string DecodeRaw(std::string_view body, Encoding encoding);

// Turns every CR LF, lone CR and lone LF into CR LF, and ends a non-empty
// text with CR LF.
std::u16string NormaliseLineBreaks(std::u16string_view text);

// Encodes text; characters Windows-1252 cannot hold become '?'.
void AppendEncoded(std::u16string_view text, Encoding encoding, std::string& out);

}  // namespace tavirel
