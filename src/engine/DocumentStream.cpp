#include "engine/DocumentStream.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/RtfLexer.h"

namespace tavirel {
namespace {

constexpr std::size_t kOutputFlush = std::size_t{1} << 20;  // bytes written at a time

// Checks that bytes are well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF), piece by piece; a sequence may be cut between pieces.
class Utf8Validator {
public:
    void feed(const unsigned char* p, std::size_t n)
    {
        const unsigned char* end = p + n;
        while (pendingSize_ > 0 && p < end) {
            pending_[pendingSize_++] = *p++;
            const std::size_t length = SequenceLength(pending_, pendingSize_);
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
            const std::size_t length = SequenceLength(p, static_cast<std::size_t>(end - p));
            if (length == 0) {  // cut by the end of the piece
                pendingSize_ = static_cast<std::size_t>(end - p);
                std::memcpy(pending_, p, pendingSize_);
                return;
            }
            p += length;
        }
    }

    void finish() const
    {
        if (pendingSize_ > 0)
            RaiseDecodingError();
    }

private:
    // The length of the well-formed sequence at p, or 0 when the available
    // bytes are a correct beginning of one. Raises on a malformed sequence.
    static std::size_t SequenceLength(const unsigned char* p, std::size_t available)
    {
        const unsigned char b = p[0];
        std::size_t length = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (b < 0x80)
            return 1;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            lo = b == 0xE0 ? 0xA0 : 0x80;
            hi = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            lo = b == 0xF0 ? 0x90 : 0x80;
            hi = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            RaiseDecodingError();
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (k >= available)
                return 0;
            const unsigned char c = p[k];
            if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF))
                RaiseDecodingError();
        }
        return length;
    }

    unsigned char pending_[4] = {};
    std::size_t pendingSize_ = 0;
};

// The document's bytes after its mark, with the encoding the mark gave.
class Body {
public:
    explicit Body(ByteSource& source) : source_(source)
    {
        while (headSize_ < sizeof head_) {
            const std::size_t n = source_.read(head_ + headSize_, sizeof head_ - headSize_);
            if (n == 0)
                break;
            headSize_ += n;
        }
        std::size_t markLength = 0;
        encoding_ = DetectEncoding(std::string_view(head_, headSize_), markLength);
        headStart_ = markLength;
    }

    Encoding encoding() const { return encoding_; }

    std::size_t read(char* buffer, std::size_t capacity)
    {
        if (headStart_ < headSize_) {
            const std::size_t n = std::min(capacity, headSize_ - headStart_);
            std::memcpy(buffer, head_ + headStart_, n);
            headStart_ += n;
            return n;
        }
        return source_.read(buffer, capacity);
    }

private:
    ByteSource& source_;
    Encoding encoding_ = Encoding::Ansi;
    char head_[3] = {};
    std::size_t headSize_ = 0;
    std::size_t headStart_ = 0;
};

// Turns a body into code units: bytes as they are for Windows-1252 and UTF-8
// (checked), pairs of bytes for UTF-16.
template <class Unit>
class UnitReader;

template <>
class UnitReader<char> {
public:
    explicit UnitReader(Body& body) : body_(body), validate_(body.encoding() == Encoding::Utf8) { }

    std::size_t read(char* units, std::size_t capacity)
    {
        const std::size_t n = body_.read(units, capacity);
        if (validate_) {
            if (n == 0)
                validator_.finish();
            else
                validator_.feed(reinterpret_cast<const unsigned char*>(units), n);
        }
        return n;
    }

    // Reads and checks the rest of a UTF-8 body without lexing it.
    void checkRest()
    {
        if (!validate_)
            return;
        std::vector<char> scratch(std::size_t{1} << 16);
        while (read(scratch.data(), scratch.size()) != 0) { }
    }

private:
    Body& body_;
    bool validate_;
    Utf8Validator validator_;
};

template <>
class UnitReader<char16_t> {
public:
    explicit UnitReader(Body& body) : body_(body), bigEndian_(body.encoding() == Encoding::Utf16BE) { }

    std::size_t read(char16_t* units, std::size_t capacity)
    {
        for (;;) {
            if (bytes_.size() < 2 * capacity)
                bytes_.resize(2 * capacity);
            std::size_t have = carried_ ? 1 : 0;
            if (carried_)
                bytes_[0] = carry_;
            const std::size_t want = std::min(bytes_.size(), 2 * capacity) - have;
            const std::size_t n = body_.read(bytes_.data() + have, want);
            total_ += n;
            if (n == 0) {
                // An odd last byte is dropped, but a body of one byte is an error.
                if (total_ == 1)
                    RaiseDecodingError();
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
            if (count > 0)
                return count;
        }
    }

    void checkRest() { }

private:
    Body& body_;
    bool bigEndian_;
    std::vector<char> bytes_;
    std::uint64_t total_ = 0;
    bool carried_ = false;
    char carry_ = 0;
};

// Runs the lexer over the whole body, piece by piece. Before each piece the
// visitor's begin(piece) receives where the units stand; after it,
// end(consumed) the number of units the lexer is done with. Returns false
// when the visitor stopped the scan.
template <class Unit, class Visitor>
bool LexBody(UnitReader<Unit>& reader, RtfLexer<Unit>& lexer, Visitor& visitor, std::size_t pieceUnits)
{
    // The piece grows to its full size only for documents that need it, so
    // that a small document costs little.
    const std::size_t fullSize = std::max<std::size_t>(pieceUnits, 1);
    std::vector<Unit> piece(std::min<std::size_t>(fullSize, 4096));
    std::size_t filled = 0;
    bool last = false;
    for (;;) {
        while (!last) {
            if (filled == piece.size()) {
                if (piece.size() >= fullSize)
                    break;
                piece.resize(std::min(fullSize, piece.size() * 4));
            }
            const std::size_t n = reader.read(piece.data() + filled, piece.size() - filled);
            if (n == 0)
                last = true;
            filled += n;
        }
        visitor.begin(piece.data());
        const std::size_t consumed = lexer.scan(piece.data(), filled, last, visitor);
        if (consumed == RtfLexer<Unit>::stopped)
            return false;
        visitor.end(consumed);
        if (last)
            return true;
        // Keep the construct the next units may still change.
        std::copy(piece.begin() + static_cast<std::ptrdiff_t>(consumed),
            piece.begin() + static_cast<std::ptrdiff_t>(filled), piece.begin());
        filled -= consumed;
        if (filled == piece.size())  // one control word fills the whole piece
            piece.resize(piece.size() * 2);
    }
}

template <class Unit>
std::string AsciiOf(std::basic_string_view<Unit> digits)
{
    return std::string(digits.begin(), digits.end());  // "-" and digits only
}

template <class Unit>
class FirstOccurrences {
public:
    void begin(const Unit*) { }
    void end(std::size_t) { }
    void binary(std::size_t, std::size_t) { }

    bool keyword(const KeywordToken<Unit>& token)
    {
        Slot& slot = slots_[token.keyword];
        if (token.inIgnorableDestination) {
            if (!slot.inDestination && !slot.outside)
                slot.inDestination = AsciiOf(token.digits);
        } else if (!slot.outside) {
            slot.outside = AsciiOf(token.digits);
            ++outsideCount_;
        }
        return outsideCount_ < MarginCount;
    }

    FoundDigits result() const
    {
        FoundDigits digits;
        for (std::size_t i = 0; i < MarginCount; ++i)
            digits[i] = slots_[i].outside ? slots_[i].outside : slots_[i].inDestination;
        return digits;
    }

private:
    struct Slot {
        std::optional<std::string> outside;
        std::optional<std::string> inDestination;
    };
    PerKeyword<Slot> slots_;
    std::size_t outsideCount_ = 0;
};

template <class Unit>
ScanResult FindIn(Body& body, bool validateToEnd, std::size_t pieceUnits)
{
    UnitReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    FirstOccurrences<Unit> visitor;
    if (!LexBody(reader, lexer, visitor, pieceUnits) && validateToEnd)
        reader.checkRest();
    return {body.encoding(), visitor.result()};
}

inline std::size_t FindLineBreak(const char* data, std::size_t size)
{
    std::size_t i = 0;
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; i < size; ++i)
        if (data[i] == '\r' || data[i] == '\n')
            return i;
    return size;
}

inline std::size_t FindLineBreak(const char16_t* data, std::size_t size)
{
    std::size_t i = 0;
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        if (const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf))); mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)) / 2);
    }
    for (; i < size; ++i)
        if (data[i] == u'\r' || data[i] == u'\n')
            return i;
    return size;
}

// Encodes units back into the document's bytes, writing every line break of
// the text as CR LF, and hands them to the sink a megabyte at a time.
template <class Unit>
class LineBreakWriter {
public:
    LineBreakWriter(Encoding encoding, const ByteSink& sink) : sink_(sink), bigEndian_(encoding == Encoding::Utf16BE)
    {
        const std::string_view mark = ByteOrderMark(encoding);
        std::copy(mark.begin(), mark.end(), buffer_.get());
        used_ = mark.size();
    }

    // Text: CR LF, a lone CR and a lone LF each become CR LF.
    void text(const Unit* p, std::size_t n)
    {
        while (n > 0) {
            const std::size_t run = FindLineBreak(p, n);
            if (run > 0) {
                put(p, run);
                afterCr_ = false;
                endsWithBreak_ = false;
                any_ = true;
                p += run;
                n -= run;
                if (n == 0)
                    break;
            }
            const bool cr = *p == Unit('\r');
            if (cr || !afterCr_) {
                static constexpr Unit crlf[] = {Unit('\r'), Unit('\n')};
                put(crlf, 2);
            }
            afterCr_ = cr;
            endsWithBreak_ = true;
            any_ = true;
            ++p;
            --n;
        }
    }

    // Binary data, and replaced keywords: written as they are.
    void verbatim(const Unit* p, std::size_t n)
    {
        if (n == 0)
            return;
        put(p, n);
        afterCr_ = false;
        endsWithBreak_ = false;
        any_ = true;
    }

    void ascii(std::string_view text)
    {
        Unit units[64];
        while (!text.empty()) {
            const std::size_t n = std::min(text.size(), std::size(units));
            std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), units);
            verbatim(units, n);
            text.remove_prefix(n);
        }
    }

    void finish(bool endsInBinaryData)
    {
        if (any_ && !endsWithBreak_ && !endsInBinaryData) {
            static constexpr Unit crlf[] = {Unit('\r'), Unit('\n')};
            put(crlf, 2);
        }
        flush();
    }

private:
    void put(const Unit* p, std::size_t n)
    {
        while (n > 0) {
            const std::size_t take = std::min(n, (kOutputFlush - used_) / sizeof(Unit));
            char* o = buffer_.get() + used_;
            if constexpr (sizeof(Unit) == 1) {
                std::memcpy(o, p, take);
            } else {
                for (std::size_t i = 0; i < take; ++i, o += 2) {
                    const auto u = static_cast<unsigned>(p[i]);
                    o[bigEndian_ ? 0 : 1] = static_cast<char>(u >> 8);
                    o[bigEndian_ ? 1 : 0] = static_cast<char>(u & 0xFF);
                }
            }
            used_ += take * sizeof(Unit);
            p += take;
            n -= take;
            if (kOutputFlush - used_ < sizeof(Unit))
                flush();
        }
    }

    void flush()
    {
        if (used_ > 0)
            sink_(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }

    const ByteSink& sink_;
    bool bigEndian_;
    std::unique_ptr<char[]> buffer_ = std::make_unique_for_overwrite<char[]>(kOutputFlush);
    std::size_t used_ = 0;
    bool afterCr_ = false;
    bool endsWithBreak_ = false;
    bool any_ = false;
};

template <class Unit>
class Rewriter {
public:
    Rewriter(const DigitsChanges& changes, LineBreakWriter<Unit>& out) : changes_(changes), out_(out)
    {
        for (std::size_t i = 0; i < MarginCount; ++i)
            active_[i] = !changes[i].from.empty() && !changes[i].to.empty() && changes[i].to != changes[i].from;
    }

    void begin(const Unit* piece)
    {
        piece_ = piece;
        written_ = 0;
    }

    bool keyword(const KeywordToken<Unit>& token)
    {
        const DigitsChange& change = changes_[token.keyword];
        if (active_[token.keyword] && token.digits.size() == change.from.size() &&
            std::equal(token.digits.begin(), token.digits.end(), change.from.begin(),
                [](Unit a, char b) { return a == Unit(b); })) {
            out_.text(piece_ + written_, token.begin - written_);
            out_.ascii(MarginKeywords[token.keyword].controlWord);
            out_.ascii(change.to);
            written_ = token.end;
        }
        return true;
    }

    void binary(std::size_t begin, std::size_t end)
    {
        out_.text(piece_ + written_, begin - written_);
        out_.verbatim(piece_ + begin, end - begin);
        written_ = end;
    }

    void end(std::size_t consumed) { out_.text(piece_ + written_, consumed - written_); }

private:
    const DigitsChanges& changes_;
    LineBreakWriter<Unit>& out_;
    PerKeyword<bool> active_{};
    const Unit* piece_ = nullptr;
    std::size_t written_ = 0;
};

template <class Unit>
void RewriteBody(Body& body, const DigitsChanges& changes, const ByteSink& sink, std::size_t pieceUnits)
{
    UnitReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    LineBreakWriter<Unit> out(body.encoding(), sink);
    Rewriter<Unit> rewriter(changes, out);
    LexBody(reader, lexer, rewriter, pieceUnits);
    out.finish(lexer.inBinaryData());
}

bool IsUtf16(Encoding encoding) { return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE; }

}  // namespace

ScanResult FindCurrentValues(ByteSource& source, bool validateToEnd, std::size_t pieceUnits)
{
    Body body(source);
    return IsUtf16(body.encoding()) ? FindIn<char16_t>(body, validateToEnd, pieceUnits)
                                    : FindIn<char>(body, validateToEnd, pieceUnits);
}

void WriteRewritten(ByteSource& source, const DigitsChanges& changes, const ByteSink& sink, std::size_t pieceUnits)
{
    Body body(source);
    if (IsUtf16(body.encoding()))
        RewriteBody<char16_t>(body, changes, sink, pieceUnits);
    else
        RewriteBody<char>(body, changes, sink, pieceUnits);
}

}  // namespace tavirel
