/*
 * Converts between bytes and UTF-16 text. A caller gets the encoding and mark length from
 * DetectEncoding, drops the mark, then decodes the rest. Decode picks the decoder for the encoding
 * and pushes units one by one into a sink, and the sink alone settles what happens to line breaks:
 * NormalisingSink rewrites them, RawSink keeps them. Normalised Windows-1252 goes round the sinks
 * through its own loop. AppendEncoded goes the other way and writes no mark.
 */
#include "TextCodec.h"

#include <algorithm>
#include <array>

#include "Error.h"

namespace tavirel {
namespace {

constexpr char16_t kDecodingError[] =
    u"Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible";

// Windows-1252 bytes 80 to 9F; the five unassigned bytes map to the C1
// control of the same value so that every byte comes back unchanged.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Outside 80 to 9F a byte is its own code point, so E9 gives U+00E9, while 80 gives U+20AC through
// kCp1252High.
constexpr std::array<char16_t, 256> MakeCp1252Table()
{
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] =
            b >= 0x80 && b < 0xA0 ? kCp1252High[static_cast<std::size_t>(b - 0x80)] : static_cast<char16_t>(b);
    return table;
}
constexpr std::array<char16_t, 256> kCp1252 = MakeCp1252Table();

// Inverse of kCp1252. U+20AC is found at index 0 and gives byte 80; U+0081 is found at index 1 and
// gives back 81. U+0080 has no entry, as byte 80 means U+20AC, so it becomes '?'.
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
    // The string gets its full size here because Put and Break store by index and never grow it:
    // capacity must cover the whole output, including two units for each break and for the one
    // Finish may add.
    explicit NormalisingSink(std::size_t capacity) { out_.resize(capacity); }

    void Put(char16_t c)
    {
        // CR writes the whole break at once and only remembers that an LF may follow. CR CR LF
        // therefore gives two breaks, the LF being swallowed by the second CR.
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
        // Any other unit between CR and LF makes that LF a break of its own.
        pendingCr_ = false;
        out_[size_++] = c;
    }

    std::u16string Finish()
    {
        // Empty text stays empty. Testing for LF is enough, since an LF gets into out_ only as the
        // end of a CR LF.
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
    // Here capacity is only a reservation, since Put appends.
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
    // Checks one continuation byte and returns its six payload bits. A sequence cut short by the
    // end of the body raises the same error as a byte out of range. The narrower lo and hi serve
    // the second byte, where some lead bytes allow less than 80 to BF.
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
            // After E0, a second byte below A0 would be an overlong form; after ED, one above 9F
            // would encode a surrogate (D800 to DFFF).
            const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
            const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
            const char32_t c = ((b & 0x0F) << 12) | (cont(p + 1, lo, hi) << 6) | cont(p + 2);
            sink.Put(static_cast<char16_t>(c));
            p += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
            // The subtraction below thus cannot wrap and the result fits a surrogate pair.
            const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
            const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
            char32_t c = ((b & 0x07) << 18) | (cont(p + 1, lo, hi) << 12) | (cont(p + 2) << 6) | cont(p + 3);
            // F0 9F 98 80 is U+1F600: less 10000 it is F600, whose high ten bits 3D give D83D and
            // low ten bits 200 give DE00.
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
    // Only a one-byte body is refused; an empty one decodes to nothing.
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

// The sink is taken by value, so each call fills its own and Finish can move the text out.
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

// The fast path for the common case: a single-byte document.
std::u16string DecodeAnsiNormalised(std::string_view body, std::size_t capacity)
{
    std::u16string out;
    // Writes below go through a bare pointer, so capacity must already bound the output, as
    // DecodeNormalised computes it.
    out.resize(capacity);
    char16_t* o = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const auto* end = p + body.size();
    while (p < end) {
        const unsigned char b = *p++;
        // CR and LF are both at or below 0D, so one comparison settles most bytes of ordinary
        // text.
        if (b > u'\r') {
            *o++ = kCp1252[b];
        } else if (b == '\r') {
            *o++ = u'\r';
            *o++ = u'\n';
            // The LF of a CR LF is skipped by looking ahead, which gives the same result as
            // pendingCr_ in NormalisingSink.
            if (p < end && *p == '\n')
                ++p;
        } else if (b == '\n') {
            *o++ = u'\r';
            *o++ = u'\n';
        } else {
            *o++ = b;
        }
    }
    // The first test keeps o[-1] from being read when the body was empty.
    if (o != out.data() && o[-1] != u'\n') {
        *o++ = u'\r';
        *o++ = u'\n';
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
    return out;
}

}  // namespace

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
        // With fewer bytes than the mark, substr returns what there is and the comparison fails.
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
    // Every line break grows by at most one unit, so this bounds the output.
    const auto breaks = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\r') +
                                                 std::count(body.begin(), body.end(), '\n'));
    // The last 2 is for the closing break: "a\nb" needs 3 + 1 + 2 = 6 units, exactly what it
    // fills. The bound also holds for UTF-8, which gives at most one unit per byte, and for
    // UTF-16, where each break unit contains a counted 0D or 0A byte.
    const std::size_t capacity = body.size() + breaks + 2;
    if (encoding == Encoding::Ansi)
        return DecodeAnsiNormalised(body, capacity);
    return Decode(body, encoding, NormalisingSink(capacity));
}

std::u16string DecodeRaw(std::string_view body, Encoding encoding)
{
    return Decode(body, encoding, RawSink(body.size()));
}

std::u16string NormaliseLineBreaks(std::u16string_view text)
{
    const auto breaks = static_cast<std::size_t>(std::count(text.begin(), text.end(), u'\r') +
                                                 std::count(text.begin(), text.end(), u'\n'));
    NormalisingSink sink(text.size() + breaks + 2);
    for (const char16_t c : text)
        sink.Put(c);
    return sink.Finish();
}

// Adds to what out already holds.
void AppendEncoded(std::u16string_view text, Encoding encoding, std::string& out)
{
    switch (encoding) {
    case Encoding::Ansi:
        out.reserve(out.size() + text.size());
        // Units are encoded one by one, so a surrogate pair becomes two '?'.
        for (const char16_t c : text)
            out += c < 0x80 ? static_cast<char>(c) : EncodeCp1252(c);
        break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        const bool big = encoding == Encoding::Utf16BE;
        const std::size_t start = out.size();
        // Two bytes per unit, sized beforehand and filled through o; surrogates are copied as they
        // are, paired or not.
        out.resize(start + text.size() * 2);
        char* o = out.data() + start;
        for (const char16_t c : text) {
            *o++ = static_cast<char>(big ? c >> 8 : c & 0xFF);
            *o++ = static_cast<char>(big ? c & 0xFF : c >> 8);
        }
        break;
    }
    case Encoding::Utf8:
        for (std::size_t i = 0; i < text.size(); ++i) {
            char32_t c = text[i];
            if (c < 0x80) {
                out += static_cast<char>(c);
                continue;
            }
            // The bound on i + 1 comes before the read of the next unit, so a high surrogate
            // ending the text counts as lone. D83D DE00 gives 10000 + F400 + 200 = 1F600, and the
            // extra ++i consumes the second half.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;  // a lone surrogate has no UTF-8 form
            }
            // Each branch writes all bytes but the last, which has the same shape in the three
            // forms and is added after them. U+20AC gives E2, 82, then AC.
            if (c < 0x800) {
                out += static_cast<char>(0xC0 | (c >> 6));
            } else if (c < 0x10000) {
                out += static_cast<char>(0xE0 | (c >> 12));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (c >> 18));
                out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            }
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        break;
    }
}

}  // namespace tavirel
