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
    Utf8,  // EF BB BF
    Utf16LE,  // FF FE
    Utf16BE,  // FE FF
    Ansi,  // Windows-1252, no mark; the default code page
};

std::string_view ByteOrderMark(Encoding encoding);

// Raises "Aucun mappage pour le caractère Unicode n'existe dans la page de
// code multi-octet cible", the error of a document that cannot be decoded.
[[noreturn]] void RaiseDecodingError();

// Detects the encoding from the first bytes; markLength is set to the number
// of mark bytes to skip (0 for Ansi).
Encoding DetectEncoding(std::string_view bytes, std::size_t& markLength);

// Decodes a file as it is read, piece by piece, into one text with normalised
// line breaks. The first bytes decide the encoding (their mark is skipped)
// unless one is given. Raises the decoding error as soon as the bytes cannot
// be decoded.
class TextDecoder {
public:
    // expectedBytes reserves room for the text; the pages are only used as
    // the text is written.
    explicit TextDecoder(std::size_t expectedBytes);
    TextDecoder(std::size_t expectedBytes, Encoding encoding);

    void Feed(std::string_view bytes);
    std::u16string Finish();
    // The encoding detected so far (the default code page before any byte).
    Encoding encoding() const { return encoding_; }

private:
    void DetectThenDecode(std::string_view head);
    void Decode(std::string_view bytes);
    void EnsureRoom(std::size_t units);
    void Put(char16_t c);

    Encoding encoding_ = Encoding::Ansi;
    bool detected_ = false;
    std::string pending_;  // a mark not yet complete, or a split character
    std::uint64_t bodyBytes_ = 0;
    std::u16string out_;
    std::size_t size_ = 0;
    bool pendingCr_ = false;
};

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
// EncodeTo writes at out, which has room for 3 bytes per unit, and returns
// the end of what it wrote.
char* EncodeTo(std::u16string_view text, Encoding encoding, char* out);
void AppendEncoded(std::u16string_view text, Encoding encoding, std::string& out);

}  // namespace tavirel
