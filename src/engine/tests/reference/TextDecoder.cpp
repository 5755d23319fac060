/*
 * Decodes bytes in pieces into one UTF-16 buffer and turns every line break into CR LF on the way.
 * Feed holds bytes back until the encoding is known, then hands them to Decode; Finish settles
 * what is left and gives the buffer away, so it has to be the last call. Three things carry over
 * between pieces: held bytes in pending_, a CR that may still meet its LF in pendingCr_, and the
 * write position size_, below which out_ is real text. NormaliseLineBreaks applies the same rule
 * to text already decoded.
 */
#include "engine/tests/reference/TextDecoder.h"

#include <emmintrin.h>
#include <sys/mman.h>

#include <algorithm>

namespace tavirel {
namespace {

// Receives decoded code units and writes them with normalised line breaks.
class NormalisingSink {
public:
    explicit NormalisingSink(std::size_t capacity) { out_.resize(capacity); }

    // The break is written at the CR, and an LF right after it is swallowed: CR LF gives one
    // break, LF CR gives two.
    void Put(char16_t c)
    {
        if (c == u'\r') {
            Break();
            pendingCr_ = true;
            return;
        }
        if (c == u'\n') {
            if (!pendingCr_)
                Break();
            pendingCr_ = false;
            return;
        }
        pendingCr_ = false;
        out_[size_++] = c;
    }

    std::u16string Finish()
    {
        if (size_ > 0 && out_[size_ - 1] != u'\n')
            Break();
        out_.resize(size_);
        return std::move(out_);
    }

private:
    void Break()
    {
        out_[size_++] = u'\r';
        out_[size_++] = u'\n';
    }

    std::u16string out_;
    std::size_t size_ = 0;
    bool pendingCr_ = false;
};

}  // namespace

TextDecoder::TextDecoder(std::size_t expectedBytes)
{
    // A lone LF becomes two units: twice the bytes bounds any text.
    const std::size_t room = expectedBytes * 2 + 2;
    out_.reserve(room);
    // Fresh pages are costly to fault in one by one: ask for huge pages for
    // a large text (a hint; without it nothing changes).
    if (room * sizeof(char16_t) >= (std::size_t{8} << 20)) {
        // The start is rounded up and the end down to multiples of 4096, so the hint covers only
        // whole pages inside the buffer.
        const auto begin = (reinterpret_cast<std::uintptr_t>(out_.data()) + 4095) & ~std::uintptr_t{4095};
        const auto end = reinterpret_cast<std::uintptr_t>(out_.data() + out_.capacity()) & ~std::uintptr_t{4095};
        if (end > begin)
            ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

TextDecoder::TextDecoder(std::size_t expectedBytes, Encoding encoding) : TextDecoder(expectedBytes)
{
    encoding_ = encoding;
    detected_ = true;
}

void TextDecoder::EnsureRoom(std::size_t units)
{
    // Writes to out_ are not checked, so it must already be long enough. It grows by twice the
    // request as far as the reserved capacity allows, but never to less than what is needed.
    if (out_.size() < size_ + units)
        out_.resize(std::max(size_ + units, std::min(out_.capacity(), size_ + 2 * units)));
}

inline void TextDecoder::Put(char16_t c)
{
    if (c == u'\r') {
        out_[size_++] = u'\r';
        out_[size_++] = u'\n';
        pendingCr_ = true;
        return;
    }
    if (c == u'\n') {
        if (!pendingCr_) {
            out_[size_++] = u'\r';
            out_[size_++] = u'\n';
        }
        pendingCr_ = false;
        return;
    }
    pendingCr_ = false;
    out_[size_++] = c;
}

void TextDecoder::Feed(std::string_view bytes)
{
    if (!detected_) {
        if (pending_.empty() && bytes.size() >= 3)
            return DetectThenDecode(bytes);
        pending_.append(bytes);
        if (pending_.size() >= 3) {
            // Moved out first, because DetectThenDecode clears pending_ before it decodes the
            // head.
            const std::string head = std::move(pending_);
            DetectThenDecode(head);
        }
        return;
    }
    if (!pending_.empty()) {
        // A character split between two pieces: at most three bytes wait.
        std::string joined = std::move(pending_);
        pending_.clear();
        joined.append(bytes);
        Decode(joined);
        return;
    }
    Decode(bytes);
}

// The first three bytes of the file decide its encoding.
void TextDecoder::DetectThenDecode(std::string_view head)
{
    std::size_t markLength = 0;
    encoding_ = DetectEncoding(head, markLength);
    detected_ = true;
    pending_.clear();
    Decode(head.substr(markLength));
}

void TextDecoder::Decode(std::string_view bytes)
{
    // Bytes held for the next piece are taken off again below and counted when they return, so
    // none counts twice.
    bodyBytes_ += bytes.size();
    EnsureRoom(2 * bytes.size() + 2);
    switch (encoding_) {
    case Encoding::Ansi: {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto* end = p + bytes.size();
        char16_t* o = out_.data() + size_;
        bool cr = pendingCr_;
        // Sixteen plain ASCII bytes at a time, the common case; control
        // characters and bytes above 7F take the slow way.
        while (p + 16 <= end) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Compared as signed bytes, 80 to FF are negative, so this one test catches them
            // together with 00 to 0D, CR and LF included.
            if (_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(0x0E))) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
                o += 16;
                p += 16;
                cr = false;
                continue;
            }
            for (const auto* blockEnd = p + 16; p < blockEnd; ++p) {
                const unsigned char b = *p;
                if (b == '\n' && cr) {
                    cr = false;
                } else if (b == '\r' || b == '\n') {
                    *o++ = u'\r';
                    *o++ = u'\n';
                    cr = b == '\r';
                } else {
                    *o++ = DecodeCp1252(b);
                    cr = false;
                }
            }
        }
        // Put works on the members, so the local position and CR state go back before the last
        // bytes, fewer than sixteen, are decoded.
        size_ = static_cast<std::size_t>(o - out_.data());
        pendingCr_ = cr;
        for (; p < end; ++p)
            Put(DecodeCp1252(*p));
        break;
    }
    case Encoding::Utf8: {
        // Keep an unfinished last character for the next piece.
        std::size_t cut = bytes.size();
        // Steps back over continuation bytes to the last lead byte. A piece ending in E2 82 has a
        // lead that needs 3 bytes with only 2 there, so both are held.
        for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
            const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
            if (b < 0x80)
                break;
            if (b >= 0xC0) {
                const std::size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
                if (need > back)
                    cut = bytes.size() - back;
                break;
            }
        }
        struct Sink {
            TextDecoder& decoder;
            void Put(char16_t c) { decoder.Put(c); }
        } sink{*this};
        DecodeUtf8(bytes.substr(0, cut), sink);
        pending_.assign(bytes.substr(cut));
        bodyBytes_ -= pending_.size();
        break;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const std::size_t even = bytes.size() & ~std::size_t{1};
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        const bool big = encoding_ == Encoding::Utf16BE;
        for (std::size_t i = 0; i < even; i += 2)
            Put(big ? static_cast<char16_t>((p[i] << 8) | p[i + 1]) : static_cast<char16_t>((p[i + 1] << 8) | p[i]));
        pending_.assign(bytes.substr(even));
        bodyBytes_ -= pending_.size();
        break;
    }
    }
}

std::u16string TextDecoder::Finish()
{
    // Fewer than three bytes came in all, perhaps none, so detection has to work with those.
    if (!detected_) {
        const std::string head = std::move(pending_);
        DetectThenDecode(head);
    }
    if (!pending_.empty()) {
        // Bytes still held here are a character that the end of the file cut short.
        if (encoding_ == Encoding::Utf8)
            RaiseDecodingError();
        // UTF-16: an odd last byte is ignored, unless it is the whole body.
        if (bodyBytes_ == 0)
            RaiseDecodingError();
    }
    EnsureRoom(2);
    // An LF is only written after a CR, so a text ending in LF already has its break; an empty
    // text gets none.
    if (size_ > 0 && out_[size_ - 1] != u'\n') {
        out_[size_++] = u'\r';
        out_[size_++] = u'\n';
    }
    out_.resize(size_);
    return std::move(out_);
}

std::u16string NormaliseLineBreaks(std::u16string_view text)
{
    // Each CR or LF adds at most one unit. For a, LF, b that is 3 units, 1 for the break and 2 for
    // the end: 6, just what is written.
    const auto breaks = static_cast<std::size_t>(
        std::count(text.begin(), text.end(), u'\r') + std::count(text.begin(), text.end(), u'\n'));
    NormalisingSink sink(text.size() + breaks + 2);
    for (const char16_t c : text)
        sink.Put(c);
    return sink.Finish();
}

}  // namespace tavirel
