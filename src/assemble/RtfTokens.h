#pragma once
// The tokens of an RTF document read from a byte source, in fixed memory, for
// a copy that changes some of them: every byte of the document is in exactly
// one token, so that writing each token's bytes gives the document back.
// Text between control words comes in runs, binary data ("\binN" and its N
// bytes) as data that is never looked into.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "files/ByteStreams.h"

namespace tavirel {

struct RtfToken {
    enum class Kind : unsigned char { Text, Word, Symbol, Open, Close, Binary, End };
    Kind kind = Kind::End;
    // Every byte of the token, as written: a word's name, its parameter and
    // the blank that ends it.
    std::string_view bytes;
    std::string_view name;  // Word: its letters; Symbol: the unit after the backslash
    std::string_view digits;  // Word: "-"? and the digits of its parameter, as written
    bool hasParameter() const { return !digits.empty() && digits != "-"; }
    // The parameter's value (Word with a parameter); a number past 32 bits
    // is clamped.
    std::int64_t value() const;
};

// Reads the tokens of source one after the other. The views a token holds
// last until the next call.
class RtfTokenReader {
public:
    explicit RtfTokenReader(ByteSource& source);

    // The next token; Kind::End at the end of the source.
    const RtfToken& Next();
    // Whether the source ended inside binary data whose count runs past it.
    bool endedInBinary() const { return binaryLeft_ > 0; }

private:
    // Makes at least want bytes available from at_ (fewer at the end);
    // returns how many are.
    std::size_t Available(std::size_t want);

    ByteSource& source_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t end_ = 0;
    bool sourceEnded_ = false;
    std::uint64_t binaryLeft_ = 0;
    RtfToken token_;
};

}  // namespace tavirel
