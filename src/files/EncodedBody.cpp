/*
 * Reads up to three bytes ahead to find the encoding, then gives back those after the mark before
 * going on with the source. UnitReader pulls from that stream, checking UTF-8 or pairing UTF-16
 * bytes. Source and body are held by reference and must outlive what reads them.
 */
#include "files/EncodedBody.h"

#include <algorithm>
#include <cstring>

namespace tavirel {

EncodedBody::EncodedBody(ByteSource& source) : source_(source)
{
    // A source may give fewer bytes than asked; only 0 means its end.
    while (headSize_ < sizeof head_) {
        const std::size_t n = source_.read(head_ + headSize_, sizeof head_ - headSize_);
        if (n == 0)
            break;
        headSize_ += n;
    }
    encoding_ = DetectEncoding(std::string_view(head_, headSize_), markLength_);
    headStart_ = markLength_;
}

std::size_t EncodedBody::read(char* buffer, std::size_t capacity)
{
    // After a two-byte mark, a full head still holds one byte: this call returns just 1, and the
    // next one goes to the source.
    if (headStart_ < headSize_) {
        const std::size_t n = std::min(capacity, headSize_ - headStart_);
        std::memcpy(buffer, head_ + headStart_, n);
        headStart_ += n;
        return n;
    }
    return source_.read(buffer, capacity);
}

UnitReader<char>::UnitReader(EncodedBody& body)
    : body_(body), validate_(body.encoding() == Encoding::Utf8), validator_(body.markLength())
{
}

std::size_t UnitReader<char>::read(char* units, std::size_t capacity)
{
    const std::size_t n = body_.read(units, capacity);
    if (validate_) {
        if (n == 0)
            validator_.CheckEnd();
        else
            validator_.Check(reinterpret_cast<const unsigned char*>(units), n);
    }
    return n;
}

// Goes through read, whose final 0 is what triggers CheckEnd.
void UnitReader<char>::CheckRest()
{
    if (!validate_)
        return;
    std::vector<char> scratch(std::size_t{1} << 16);
    while (read(scratch.data(), scratch.size()) != 0) { }
}

std::size_t UnitReader<char16_t>::read(char16_t* units, std::size_t capacity)
{
    for (;;) {
        if (bytes_.size() < 2 * capacity)
            bytes_.resize(2 * capacity);
        std::size_t have = carried_ ? 1 : 0;
        if (carried_)
            bytes_[0] = carry_;
        // With capacity 4 and a carried byte, 7 new bytes are asked for, so the total still fits 4
        // units.
        const std::size_t want = std::min(bytes_.size(), 2 * capacity) - have;
        const std::size_t n = body_.read(bytes_.data() + have, want);
        total_ += n;
        if (n == 0) {
            // An odd last byte is kept for the copy, but a body of one byte
            // is an error.
            if (total_ == 1)
                RaiseDecodingError();
            // carry_ itself keeps its value, which oddLastByte() then shows.
            oddLastByte_ = carried_;
            carried_ = false;
            return 0;
        }
        have += n;
        const std::size_t count = have / 2;
        const auto* b = reinterpret_cast<const unsigned char*>(bytes_.data());
        for (std::size_t i = 0; i < count; ++i, b += 2)
            units[i] =
                bigEndian_ ? static_cast<char16_t>((b[0] << 8) | b[1]) : static_cast<char16_t>((b[1] << 8) | b[0]);
        carried_ = have % 2 != 0;
        if (carried_)
            carry_ = bytes_[have - 1];
        // A lone byte makes no unit yet, and returning 0 would look like the end: read on.
        if (count > 0)
            return count;
    }
}

}  // namespace tavirel
