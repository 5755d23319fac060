/*
 * Turns document bytes into UTF-16 and back for the four encodings. DetectEncoding compares the
 * first bytes with each mark; given the encoding, Decode picks a decoder, which hands its units
 * one by one to a sink that gathers the result. The other way, AppendEncoded makes room for the
 * worst case, lets EncodeTo write there and cuts what is left over. Both directions of
 * Windows-1252 rest on the same 32 exceptions, so its bytes survive a round trip. Malformed UTF-8
 * raises an error, whereas encoding replaces what it cannot express.
 */
#include "files/TextCodec.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "convert/Error.h"
#include "convert/Translation.h"

namespace tavirel {
namespace {

constexpr std::u16string_view kDecodingError =
    TrMark(u"Aucun mappage pour le caractère Unicode n'existe dans la page de code multi-octet cible");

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

// Outside 80 to 9F a byte equals its UTF-16 unit, so only that range is looked up: byte 0x80 takes
// entry 0, 0x20AC, while 0xE9 stays 0x00E9.
constexpr std::array<char16_t, 256> MakeCp1252Table()
{
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[static_cast<std::size_t>(b)] =
            b >= 0x80 && b < 0xA0 ? kCp1252High[static_cast<std::size_t>(b - 0x80)] : static_cast<char16_t>(b);
    return table;
}
constexpr std::array<char16_t, 256> kCp1252 = MakeCp1252Table();

// The inverse of kCp1252. A unit that is not its own byte is searched in kCp1252High, where its
// index plus 0x80 is the byte: 0x0152 at index 12 gives 0x8C. Surrogates are not paired here, so a
// character made of two units becomes two '?'.
char EncodeCp1252(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Keeps the units as they come. Finish moves the string out, so it comes once, after the last Put.
class RawSink {
public:
    explicit RawSink(std::size_t capacity) { out_.reserve(capacity); }
    void Put(char16_t c) { out_ += c; }
    std::u16string Finish() { return std::move(out_); }

private:
    std::u16string out_;
};

template <class Sink>
void DecodeUtf16(std::string_view body, bool bigEndian, Sink& sink)
{
    if (body.size() == 1)
        throw Error(Tr(kDecodingError));
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t units = body.size() / 2;  // an odd last byte is ignored
    // Bytes 20 AC give 0x20AC in big-endian order, AC 20 in little-endian. Units pass unchecked,
    // lone surrogates included.
    for (std::size_t i = 0; i < units; ++i, p += 2)
        sink.Put(bigEndian ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>((p[1] << 8) | p[0]));
}

template <class Sink>
void DecodeAnsi(std::string_view body, Sink& sink)
{
    for (const char b : body)
        sink.Put(kCp1252[static_cast<unsigned char>(b)]);
}

// The sink is this call's own copy; the decoder fills it by reference, so Finish sees every unit.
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

void RaiseDecodingError() { throw DecodingError(Tr(kDecodingError)); }

void RaiseDecodingErrorAt(std::uint64_t byteNumber)
{
    const std::string number = std::to_string(byteNumber);
    throw DecodingError(
        Tr(kDecodingError) + FormatMessage(Tr(u" (octet %s)"), std::u16string(number.begin(), number.end())));
}

char16_t DecodeCp1252(unsigned char byte) { return kCp1252[byte]; }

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
    // No mark begins another, so the order of the tests does not matter. substr shortens itself on
    // a small input, and an empty document comes out as Ansi.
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

std::u16string DecodeRaw(std::string_view body, Encoding encoding)
{
    // The byte count bounds the number of units: Ansi gives one per byte, and four UTF-8 bytes
    // give two.
    return Decode(body, encoding, RawSink(body.size()));
}

void AppendEncoded(std::u16string_view text, Encoding encoding, std::string& out)
{
    // An offset, not a pointer, because the resize may move the buffer; for the same reason text
    // must not view out. Three bytes per unit is the worst case: a surrogate pair takes four for
    // its two units.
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
            // Keeps the bits above 0x7F of both halves; a lane is zero only if both its units are
            // ASCII. 0x00E9 leaves 0x0080 and fails the test.
            const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {
                // Packing saturates at 255, which cannot alter values below 0x80, and puts a's
                // units before b's.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(a, b));
                continue;
            }
            // One other character sends just this block through the slow path; the next block
            // tries the fast one again.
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
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit is consumed
                // here, so the loop does not meet it as a lone surrogate.
                c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;  // a lone surrogate has no UTF-8 form
            }
            // Each branch writes the leading bytes, and the line after them the last six bits:
            // 0x20AC gives E2 82, then AC.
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
