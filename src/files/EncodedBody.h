#pragma once
// A document's body read as code units of its encoding, in fixed memory: the
// byte-order mark tells the encoding and is skipped; Windows-1252 and UTF-8
// bodies give their bytes (UTF-8 checked as it goes), UTF-16 bodies 16-bit
// units in the machine's order.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "files/ByteStreams.h"
#include "files/TextCodec.h"
#include "files/Utf8Validator.h"

namespace tavirel {

// The document's bytes after its mark, with the encoding the mark gave.
class EncodedBody {
public:
    explicit EncodedBody(ByteSource& source);

    Encoding encoding() const { return encoding_; }
    std::size_t markLength() const { return markLength_; }
    bool isUtf16() const { return encoding_ == Encoding::Utf16LE || encoding_ == Encoding::Utf16BE; }

    std::size_t read(char* buffer, std::size_t capacity);

private:
    ByteSource& source_;
    Encoding encoding_ = Encoding::Ansi;
    char head_[3] = {};  // the bytes read to find the mark
    std::size_t headSize_ = 0;
    std::size_t headStart_ = 0;  // the first of them not handed out yet
    std::size_t markLength_ = 0;
};

// Turns a body into code units: bytes as they are for Windows-1252 and UTF-8
// (checked), pairs of bytes for UTF-16.
template <class Unit>
class UnitReader;

template <>
class UnitReader<char> {
public:
    explicit UnitReader(EncodedBody& body);

    // Up to capacity units; 0 at the end of the body. Raises the decoding
    // error at a malformed UTF-8 sequence.
    std::size_t read(char* units, std::size_t capacity);
    // Reads and checks the rest of a UTF-8 body without lexing it.
    void CheckRest();
    std::string_view oddLastByte() const { return {}; }

private:
    EncodedBody& body_;
    bool validate_;
    Utf8Validator validator_;
};

template <>
class UnitReader<char16_t> {
public:
    explicit UnitReader(EncodedBody& body) : body_(body), bigEndian_(body.encoding() == Encoding::Utf16BE) { }

    // Up to capacity units; 0 at the end of the body. Raises the decoding
    // error for a body of exactly one byte.
    std::size_t read(char16_t* units, std::size_t capacity);
    void CheckRest() { }
    // The byte left over at the end of a body of odd length, once read to its end.
    std::string_view oddLastByte() const { return oddLastByte_ ? std::string_view(&carry_, 1) : std::string_view(); }

private:
    EncodedBody& body_;
    bool bigEndian_;
    std::vector<char> bytes_;
    std::uint64_t total_ = 0;
    bool carried_ = false;  // carry_ is the first byte of the next unit
    char carry_ = 0;
    bool oddLastByte_ = false;
};

}  // namespace tavirel
