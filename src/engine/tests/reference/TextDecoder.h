#pragma once
// The reference's decoder: a file decoded as it is read, piece by piece, into
// one text whose line breaks are normalised (each CR LF, lone CR or lone LF
// becomes CR LF, and a non-empty text always ends with CR LF).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/TextCodec.h"

namespace tavirel {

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

// Turns every CR LF, lone CR and lone LF into CR LF, and ends a non-empty
// text with CR LF.
std::u16string NormaliseLineBreaks(std::u16string_view text);

}  // namespace tavirel
