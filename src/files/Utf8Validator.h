#pragma once
// Checks that a stream of bytes is well-formed UTF-8 (the rule of
// Utf8SequenceLength), piece by piece; a sequence may be cut between pieces.

#include <cstddef>
#include <cstdint>

namespace tavirel {

class Utf8Validator {
public:
    // firstByte: where the checked bytes start in the file (after its mark).
    explicit Utf8Validator(std::uint64_t firstByte) : offset_(firstByte) { }

    // Checks the next n bytes. Raises the decoding error with the number of
    // the byte where the first malformed sequence starts.
    void Check(const unsigned char* p, std::size_t n);
    // Raises the decoding error when the bytes end inside a sequence.
    void CheckEnd() const;

private:
    std::uint64_t offset_;  // where the next piece starts in the file
    unsigned char pending_[4] = {};  // a sequence cut by the end of the last piece
    std::size_t pendingSize_ = 0;
};

}  // namespace tavirel
