#include "files/TextCodec.h"

#include <emmintrin.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "convert/Error.h"

namespace tavirel {
namespace {

constexpr char16_t kDecodingError[] =
    u"Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible";

// Windows-1252 bytes 80 to 9F; the five unassigned bytes map to the C1
// control of the same value so that every byte comes back unchanged.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

constexpr std::array<char16_t, 256> MakeCp1252Table()
{
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] =
            b >= 0x80 && b < 0xA0 ? kCp1252High[static_cast<std::size_t>(b - 0x80)] : static_cast<char16_t>(b);
    return table;
}
constexpr std::array<char16_t, 256> kCp1252 = MakeCp1252Table();

char EncodeCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Receives decoded code units and writes them with normalised line breaks.
class NormalisingSink {
public:
    explicit NormalisingSink(std::size_t capacity) { out_.resize(capacity); }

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

class RawSink {
public:
    explicit RawSink(std::size_t capacity) { out_.reserve(capacity); }
    void Put(char16_t c) { out_ += c; }
    std::u16string Finish() { return std::move(out_); }

private:
    std::u16string out_;
};

template <class Sink>
void DecodeUtf8(std::string_view body, Sink& sink)
{
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const auto* end = p + body.size();
    auto cont = [&](const unsigned char* q, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        if (q >= end || *q < lo || *q > hi)
            throw Error(kDecodingError);
        return static_cast<char32_t>(*q & 0x3F);
    };
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            sink.Put(b);
            ++p;
        } else if (b >= 0xC2 && b <= 0xDF) {
            sink.Put(static_cast<char16_t>(((b & 0x1F) << 6) | cont(p + 1)));
            p += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
            const char32_t c = ((b & 0x0F) << 12) | (cont(p + 1, lo, hi) << 6) | cont(p + 2);
            sink.Put(static_cast<char16_t>(c));
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
            char32_t c = ((b & 0x07) << 18) | (cont(p + 1, lo, hi) << 12) | (cont(p + 2) << 6) | cont(p + 3);
            c -= 0x10000;
            sink.Put(static_cast<char16_t>(0xD800 + (c >> 10)));
            sink.Put(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            p += 4;
        } else {
            throw Error(kDecodingError);
        }
    }
}

template <class Sink>
void DecodeUtf16(std::string_view body, bool bigEndian, Sink& sink)
{
    if (body.size() == 1)
        throw Error(kDecodingError);
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t units = body.size() / 2;  // an odd last byte is ignored
    for (std::size_t i = 0; i < units; ++i, p += 2)
        sink.Put(bigEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>((p[1] << 8) | p[0]));
}

template <class Sink>
void DecodeAnsi(std::string_view body, Sink& sink)
{
    for (const char b : body)
        sink.Put(kCp1252[static_cast<unsigned char>(b)]);
}

template <class Sink>
std::u16string Decode(std::string_view body, Encoding encoding, Sink sink)
{
    switch (encoding) {
    case Encoding::Utf8:
        DecodeUtf8(body, sink);
        break;
    case Encoding::Utf16LE:
        DecodeUtf16(body, false, sink);
        break;
    case Encoding::Utf16BE:
        DecodeUtf16(body, true, sink);
        break;
    case Encoding::Ansi:
        DecodeAnsi(body, sink);
        break;
    }
    return sink.Finish();
}

}  // namespace

void RaiseDecodingError() { throw Error(kDecodingError); }

std::string_view ByteOrderMark(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return "\xEF\xBB\xBF";
    case Encoding::Utf16LE:
        return "\xFF\xFE";
    case Encoding::Utf16BE:
        return "\xFE\xFF";
    case Encoding::Ansi:
        break;
    }
    return {};
}

Encoding DetectEncoding(std::string_view bytes, std::size_t& markLength)
{
    for (const Encoding e : {Encoding::Utf8, Encoding::Utf16LE, Encoding::Utf16BE}) {
        const std::string_view mark = ByteOrderMark(e);
        if (bytes.substr(0, mark.size()) == mark) {
            markLength = mark.size();
            return e;
        }
    }
    markLength = 0;
    return Encoding::Ansi;
}

std::u16string DecodeNormalised(std::string_view body, Encoding encoding)
{
    TextDecoder decoder(body.size(), encoding);
    decoder.Feed(body);
    return decoder.Finish();
}

std::u16string DecodeRaw(std::string_view body, Encoding encoding)
{
    return Decode(body, encoding, RawSink(body.size()));
}

TextDecoder::TextDecoder(std::size_t expectedBytes)
{
    // A lone LF becomes two units: twice the bytes bounds any text.
    const std::size_t room = expectedBytes * 2 + 2;
    out_.reserve(room);
    // Fresh pages are costly to fault in one by one: ask for huge pages for
    // a large text (a hint; without it nothing changes).
    if (room * sizeof(char16_t) >= (std::size_t{8} << 20)) {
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
                    *o++ = kCp1252[b];
                    cr = false;
                }
            }
        }
        size_ = static_cast<std::size_t>(o - out_.data());
        pendingCr_ = cr;
        for (; p < end; ++p)
            Put(kCp1252[*p]);
        break;
    }
    case Encoding::Utf8: {
        // Keep an unfinished last character for the next piece.
        std::size_t cut = bytes.size();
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
    if (!detected_) {
        const std::string head = std::move(pending_);
        DetectThenDecode(head);
    }
    if (!pending_.empty()) {
        if (encoding_ == Encoding::Utf8)
            throw Error(kDecodingError);
        // UTF-16: an odd last byte is ignored, unless it is the whole body.
        if (bodyBytes_ == 0)
            throw Error(kDecodingError);
    }
    EnsureRoom(2);
    if (size_ > 0 && out_[size_ - 1] != u'\n') {
        out_[size_++] = u'\r';
        out_[size_++] = u'\n';
    }
    out_.resize(size_);
    return std::move(out_);
}

std::u16string NormaliseLineBreaks(std::u16string_view text)
{
    const auto breaks = static_cast<std::size_t>(
        std::count(text.begin(), text.end(), u'\r') + std::count(text.begin(), text.end(), u'\n'));
    NormalisingSink sink(text.size() + breaks + 2);
    for (const char16_t c : text)
        sink.Put(c);
    return sink.Finish();
}

void AppendEncoded(std::u16string_view text, Encoding encoding, std::string& out)
{
    const std::size_t start = out.size();
    out.resize(start + 3 * text.size());
    out.resize(static_cast<std::size_t>(EncodeTo(text, encoding, out.data() + start) - out.data()));
}

char* EncodeTo(std::u16string_view text, Encoding encoding, char* o)
{
    switch (encoding) {
    case Encoding::Ansi: {
        std::size_t i = 0;
        // Sixteen ASCII characters at a time, the common case.
        for (; i + 16 <= text.size(); i += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 8));
            const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(a, b));
                continue;
            }
            for (std::size_t k = i; k < i + 16; ++k)
                o[k] = text[k] < 0x80 ? static_cast<char>(text[k]) : EncodeCp1252(text[k]);
        }
        for (; i < text.size(); ++i)
            o[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : EncodeCp1252(text[i]);
        return o + text.size();
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool big = encoding == Encoding::Utf16BE;
        for (const char16_t c : text) {
            *o++ = static_cast<char>(big ? c >> 8 : c & 0xFF);
            *o++ = static_cast<char>(big ? c & 0xFF : c >> 8);
        }
        return o;
    }
    case Encoding::Utf8:
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c < 0x80) {
                *o++ = static_cast<char>(c);
                continue;
            }
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;  // a lone surrogate has no UTF-8 form
            }
            if (c < 0x800) {
                *o++ = static_cast<char>(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                *o++ = static_cast<char>(0xE0 | (c >> 12));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            } else {
                *o++ = static_cast<char>(0xF0 | (c >> 18));
                *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        return o;
    }
    return o;
}

}  // namespace tavirel
