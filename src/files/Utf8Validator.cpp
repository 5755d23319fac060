/*
 * Checks UTF-8 piece by piece without decoding it. Check first completes the sequence kept in
 * pending_, then scans the new bytes and keeps a sequence cut at their end. Pieces must come in
 * file order, since offset_ places the errors, and CheckEnd must follow the last one to catch an
 * unfinished sequence.
 */
#include "files/Utf8Validator.h"

#include <emmintrin.h>

#include <cstring>

#include "convert/Utf.h"
#include "files/TextCodec.h"

namespace tavirel {

void Utf8Validator::Check(const unsigned char* p, std::size_t n)
{
    const unsigned char* const start = p;
    const unsigned char* const end = p + n;
    while (pendingSize_ > 0 && p < end) {
        pending_[pendingSize_++] = *p++;
        const std::size_t length = Utf8SequenceLength(pending_, pendingSize_);
        // offset_ does not count this piece yet. With offset_ 10, two bytes kept and one added,
        // the sequence starts at 10 - (3 - 1) + 1, byte 9.
        if (length == Utf8Malformed)
            RaiseDecodingErrorAt(offset_ - (pendingSize_ - static_cast<std::size_t>(p - start)) + 1);
        if (length != 0)
            pendingSize_ = 0;
    }
    while (p < end) {
        // Sixteen ASCII bytes at a time.
        while (end - p >= 16 && _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) == 0)
            p += 16;
        if (p == end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(p, static_cast<std::size_t>(end - p));
        if (length == Utf8Malformed)
            RaiseDecodingErrorAt(offset_ + static_cast<std::uint64_t>(p - start) + 1);
        if (length == 0) {  // cut by the end of the piece
            pendingSize_ = static_cast<std::size_t>(end - p);
            std::memcpy(pending_, p, pendingSize_);
            break;
        }
        p += length;
    }
    offset_ += n;
}

void Utf8Validator::CheckEnd() const
{
    // Here offset_ already includes the kept bytes, so taking them off gives the sequence's start.
    if (pendingSize_ > 0)
        RaiseDecodingErrorAt(offset_ - pendingSize_ + 1);
}

}  // namespace tavirel
