#include "engine/DocumentStream.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "engine/RtfLexer.h"

namespace tavirel {
namespace {

constexpr std::size_t kOutputFlush = std::size_t{1} << 20;  // bytes written at a time

// Checks that bytes are well-formed UTF-8 (no overlong form, no surrogate,
// nothing past U+10FFFF), piece by piece; a sequence may be cut between pieces.
class Utf8Validator {
public:
    // firstByte: where the checked bytes start in the file (after its mark).
    explicit Utf8Validator(std::uint64_t firstByte) : offset_(firstByte) { }

    void feed(const unsigned char* p, std::size_t n)
    {
        const unsigned char* const start = p;
        const unsigned char* end = p + n;
        while (pendingSize_ > 0 && p < end) {
            pending_[pendingSize_++] = *p++;
            const std::size_t length = SequenceLength(pending_, pendingSize_);
            if (length == kMalformed)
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
            const std::size_t length = SequenceLength(p, static_cast<std::size_t>(end - p));
            if (length == kMalformed)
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

    void finish() const
    {
        if (pendingSize_ > 0)
            RaiseDecodingErrorAt(offset_ - pendingSize_ + 1);
    }

private:
    static constexpr std::size_t kMalformed = 5;

    // The length of the well-formed sequence at p, 0 when the available
    // bytes are a correct beginning of one, or kMalformed.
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
            return kMalformed;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (k >= available)
                return 0;
            const unsigned char c = p[k];
            if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF))
                return kMalformed;
        }
        return length;
    }

    std::uint64_t offset_;  // where the next piece starts in the file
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
        markLength_ = markLength;
    }

    Encoding encoding() const { return encoding_; }
    std::size_t markLength() const { return markLength_; }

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
    std::size_t markLength_ = 0;
};

// Whether the units of a body start with blanks then "{\rtf", fed as they are read.
class RtfStart {
public:
    template <class Unit>
    void feed(const Unit* p, std::size_t n)
    {
        for (; n > 0 && state_ == State::Undecided; ++p, --n) {
            const auto c = static_cast<unsigned>(*p);
            if (matched_ == 0 && lexer_detail::IsBlank(c))
                continue;
            if (c != static_cast<unsigned char>(kStart[matched_])) {
                state_ = State::No;
                break;
            }
            if (++matched_ == kStart.size())
                state_ = State::Yes;
        }
    }
    bool yes() const { return state_ == State::Yes; }

private:
    static constexpr std::string_view kStart = "{\\rtf";
    enum class State { Undecided, Yes, No };
    State state_ = State::Undecided;
    std::size_t matched_ = 0;
};

// Turns a body into code units: bytes as they are for Windows-1252 and UTF-8
// (checked), pairs of bytes for UTF-16.
template <class Unit>
class UnitReader;

template <>
class UnitReader<char> {
public:
    explicit UnitReader(Body& body)
        : body_(body), validate_(body.encoding() == Encoding::Utf8), validator_(body.markLength())
    {
    }

    std::size_t read(char* units, std::size_t capacity)
    {
        const std::size_t n = body_.read(units, capacity);
        start_.feed(units, n);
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

    bool startsAsRtf() const { return start_.yes(); }
    std::string_view oddLastByte() const { return {}; }

private:
    Body& body_;
    bool validate_;
    Utf8Validator validator_;
    RtfStart start_;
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
                // An odd last byte is kept for the copy, but a body of one
                // byte is an error.
                if (total_ == 1)
                    RaiseDecodingError();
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
            start_.feed(units, count);
            if (count > 0)
                return count;
        }
    }

    void checkRest() { }
    bool startsAsRtf() const { return start_.yes(); }
    // The byte left over at the end of a body of odd length, once read to its end.
    std::string_view oddLastByte() const { return oddLastByte_ ? std::string_view(&carry_, 1) : std::string_view(); }

private:
    RtfStart start_;
    bool oddLastByte_ = false;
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

static_assert(DamagedShownUnits <= KeptParameterUnits, "a damaged value shows only what its token keeps");

// The value a keyword token gives: a word without digits gives none.
template <class Unit>
std::optional<PageValue> ValueOf(const KeywordToken<Unit>& token)
{
    const std::basic_string_view<Unit> written = token.digits;
    if (written.empty())
        return std::nullopt;
    const bool negative = written.front() == Unit('-');
    const std::size_t digitCount = written.size() - (negative ? 1 : 0);
    bool valid = !token.digitsContinue && digitCount >= 1 && digitCount <= MaxParameterDigits;
    if (valid) {
        std::int64_t magnitude = 0;
        for (std::size_t k = negative ? 1 : 0; k < written.size(); ++k)
            magnitude = magnitude * 10 + (static_cast<unsigned>(written[k]) - '0');
        valid = magnitude <= (negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1);
    }
    PageValue value;
    if (valid) {
        value.state = PageValue::State::Valid;
        value.digits.assign(written.begin(), written.end());  // "-" and digits only
        return value;
    }
    value.state = PageValue::State::Damaged;
    const std::size_t shown = std::min(written.size(), DamagedShownUnits);
    value.digits.assign(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(shown));
    value.cut = shown < written.size() || token.digitsContinue;
    return value;
}

// Reads the values as readers take them (see PageValue).
template <class Unit>
class PageReader : public IgnoredLexerEvents<Unit> {
public:
    bool documentClosed() { return false; }  // nothing after it is read

    bool keyword(const KeywordToken<Unit>& token)
    {
        if (token.afterDocument)
            return false;  // nothing after the document's closing brace is read
        if (token.keyword >= MarginCount) {
            if (token.keyword == WordSect && !token.inIgnorableDestination && !firstSectionEnded_) {
                firstSectionEnded_ = true;
                if (std::all_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.firstSection.has_value(); }))
                    return false;
            }
            return true;
        }
        std::optional<PageValue> value = ValueOf(token);
        if (!value)
            return true;
        Slot& slot = slots_[token.keyword];
        if (token.inIgnorableDestination) {
            if (!slot.inDestination)
                slot.inDestination = std::move(value);
        } else if (!firstSectionEnded_) {
            slot.firstSection = std::move(value);
        } else if (!slot.later) {
            slot.later = std::move(value);
        }
        return true;
    }

    void fill(ScanResult& result) const
    {
        for (std::size_t i = 0; i < MarginCount; ++i) {
            const Slot& slot = slots_[i];
            const std::optional<PageValue>& value = slot.firstSection ? slot.firstSection
                : slot.later                                          ? slot.later
                                                                      : slot.inDestination;
            result.onlyInDestination[i] = !slot.firstSection && !slot.later && slot.inDestination;
            if (!value)
                continue;
            result.values[i] = *value;
            result.digits[i] = value->cut ? value->digits + "..." : value->digits;
        }
    }

private:
    struct Slot {
        std::optional<PageValue> firstSection;  // the last one
        std::optional<PageValue> later;  // the first one
        std::optional<PageValue> inDestination;  // the first one
    };
    PerKeyword<Slot> slots_;
    bool firstSectionEnded_ = false;
};

template <class Unit>
ScanResult FindIn(Body& body, bool validateToEnd, std::size_t pieceUnits)
{
    UnitReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    PageReader<Unit> visitor;
    if (!LexBody(reader, lexer, visitor, pieceUnits) && validateToEnd)
        reader.checkRest();
    ScanResult result;
    result.encoding = body.encoding();
    visitor.fill(result);
    result.startsAsRtf = reader.startsAsRtf();
    return result;
}

// Follows the sections of a document and hands each one's values over.
template <class Unit>
class SectionFollower : public IgnoredLexerEvents<Unit> {
public:
    explicit SectionFollower(const SectionReceiver& receiver) : receiver_(receiver) { }

    bool documentClosed() { return false; }

    bool keyword(const KeywordToken<Unit>& token)
    {
        if (token.afterDocument)
            return false;
        if (token.inIgnorableDestination)
            return true;
        switch (token.keyword) {
        case WordSect:
            receiver_(section_);
            ++section_.number;
            return true;
        case WordSectd:
            for (std::size_t i = 0; i < MarginCount; ++i)
                if (IsSectionKeyword(i))
                    section_.values[i] = {};
            section_.sectionLandscape = false;
            return true;
        case WordLandscape:
            section_.landscape = true;
            return true;
        case WordLndscpsxn:
            section_.sectionLandscape = true;
            return true;
        default:
            break;
        }
        // "\pard", "\plain" and "\par" may carry a parameter too: no page value.
        if (token.keyword >= MarginCount)
            return true;
        if (std::optional<PageValue> value = ValueOf(token))
            section_.values[token.keyword] = std::move(*value);
        return true;
    }

    void finish() { receiver_(section_); }

private:
    const SectionReceiver& receiver_;
    SectionValues section_;
};

template <class Unit>
void FollowSections(Body& body, const SectionReceiver& receiver, std::size_t pieceUnits)
{
    UnitReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    SectionFollower<Unit> follower(receiver);
    if (!LexBody(reader, lexer, follower, pieceUnits))
        reader.checkRest();
    follower.finish();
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

    // Ends the copy; trailing is written last as it is (the odd byte of a
    // UTF-16 body).
    void finish(bool endsInBinaryData, std::string_view trailing = {})
    {
        if (any_ && !endsWithBreak_ && !endsInBinaryData) {
            static constexpr Unit crlf[] = {Unit('\r'), Unit('\n')};
            put(crlf, 2);
        }
        flush();
        if (!trailing.empty())
            sink_(trailing);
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
class Rewriter : public IgnoredLexerEvents<Unit> {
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
        if (token.keyword >= MarginCount)
            return true;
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
    bool documentClosed() { return true; }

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
    out.finish(lexer.inBinaryData(), reader.oddLastByte());
}

// Complete mode: see WriteCompleted. A run is the document's header (with
// the implicit first section's properties), or a section's properties; its
// words are written at once where their value is known, and the page sizes
// and orientation flags, which hang on the whole run, are held back with the
// text around them until the run ends (at most HeldPropertyUnits units).
template <class Unit>
class CompleteWriter {
public:
    CompleteWriter(const PageRequest& request, LineBreakWriter<Unit>& out) : request_(request), out_(out)
    {
        const auto& t = request.twips;
        const bool forced = request.orientation != PageOrientation::Keep;
        docSizes_ = forced || t[kPaperW] || t[kPaperH];
        sectionSizes_ = forced || t[kPgW] || t[kPgH];
        startRun(true);
    }

    void begin(const Unit* piece)
    {
        piece_ = piece;
        written_ = 0;
    }
    void end(std::size_t consumed) { text(consumed); }
    // Binary data is held with the run's text, copied as it is, so that
    // the run is decided from all its words wherever the data stands.
    void binary(std::size_t begin, std::size_t end)
    {
        text(begin);
        written_ = end;
        if (!holding_) {
            out_.verbatim(piece_ + begin, end - begin);
            return;
        }
        marks_.push_back({held_.size(), kBinaryMark, end - begin});
        held_.insert(held_.end(), piece_ + begin, piece_ + end);
        if (held_.size() > HeldPropertyUnits)
            settle();
    }
    void parameterRest(std::size_t begin, std::size_t end)
    {
        if (!dropRest_)
            return;
        text(begin);
        written_ = end;
    }
    // A group that is no destination, inside the document's group, starts
    // the text: readers would forget words added inside it at its end.
    void groupOpened(std::size_t at, bool destination, std::size_t depth)
    {
        if (destination || depth == 0 || !runOpen_ || documentDone_)
            return;
        text(at);
        endRun(false);
    }
    void groupClosed(std::size_t at) { closedAt_ = at; }
    // Until a run ends, its text may begin without "\pard", "\plain" or
    // "\par" before it ("{\rtf1 Hello\par}"): the run ends there, so that
    // no word is added after text.
    bool watchingText() const { return runOpen_ && !documentDone_; }
    void textBegins(std::size_t at)
    {
        text(at);
        // The blank ends the words added just before the text, which the
        // text's letters or digits would otherwise run on ("\lndscpsxnHello");
        // readers drop it. A copy written before has its words already, and
        // their blank: it gets no second.
        if (endRun(false))
            out_.ascii(" ");
    }
    bool documentClosed()
    {
        text(closedAt_);
        if (runOpen_)
            endRun(false);
        documentDone_ = true;
        return true;
    }

    bool keyword(const KeywordToken<Unit>& token)
    {
        dropRest_ = false;
        if (token.afterDocument || documentDone_)
            return true;
        if (token.inPageStyleTable) {
            styleWord(token);
            return true;
        }
        if (token.inIgnorableDestination)
            return true;
        switch (token.keyword) {
        case WordSect:
            text(token.begin);
            if (runOpen_)
                endRun(false);
            text(token.end);
            startRun(false);
            return true;
        case WordSectd:
            if (inHeader_ || !runOpen_) {
                text(token.begin);
                if (runOpen_)
                    endRun(true);
                text(token.end);
                startRun(true);
            } else {
                resetSection();
            }
            return true;
        case WordPard:
        case WordPlain:
        case WordPar:
            if (runOpen_) {
                text(token.begin);
                endRun(false);
            }
            return true;
        case WordLandscape:
        case WordLndscpsxn:
            flag(token);
            return true;
        default:
            break;
        }
        word(token);
        return true;
    }

    // Ends the copy: a document cut before its text ends with the words it
    // lacks (after a blank when it ends in a lone backslash, which would
    // otherwise escape the first one), unless it is cut inside binary data or
    // a destination, where words are no page: added there, they would only
    // be added again each time the copy is written.
    void finish(bool endsInLoneBackslash, bool cutInData)
    {
        if (runOpen_ && !documentDone_ && !cutInData) {
            if (endsInLoneBackslash) {
                settle();
                out_.ascii(" ");
            }
            endRun(false);
        }
        settle();
    }

private:
    static constexpr std::size_t kPaperW = 0, kPaperH = 1, kPgW = 8, kPgH = 9;
    static constexpr std::size_t kLandscapeMark = MarginCount, kLndscpsxnMark = MarginCount + 1,
                                 kBinaryMark = MarginCount + 2;
    struct Mark {
        std::size_t at;  // in held_
        std::size_t what;  // kPaperW, kPaperH, kPgW, kPgH, one of the flag marks, or kBinaryMark
        std::size_t length = 0;  // kBinaryMark: the units of binary data held from at
    };

    static bool IsDocSize(std::size_t k) { return k == kPaperW || k == kPaperH; }
    static bool IsSectionSize(std::size_t k) { return k == kPgW || k == kPgH; }

    bool replaced(std::size_t k) const
    {
        return request_.twips[k] || (IsDocSize(k) && docSizes_) || (IsSectionSize(k) && sectionSizes_);
    }

    std::int32_t value(std::size_t k) const
    {
        if (k == kPaperW)
            return docW_;
        if (k == kPaperH)
            return docH_;
        if (k == kPgW)
            return sectionW_;
        if (k == kPgH)
            return sectionH_;
        return *request_.twips[k];
    }

    void text(std::size_t upTo)
    {
        if (upTo > written_)
            emit(piece_ + written_, upTo - written_);
        written_ = std::max(written_, upTo);
    }

    void emit(const Unit* p, std::size_t n)
    {
        if (!holding_) {
            out_.text(p, n);
            return;
        }
        held_.insert(held_.end(), p, p + n);
        if (held_.size() > HeldPropertyUnits)
            settle();
    }

    void emitWord(std::string_view controlWord, std::optional<std::int32_t> number)
    {
        std::string word(controlWord);
        if (number)
            word += std::to_string(*number);
        if (holding_)
            held_.insert(held_.end(), word.begin(), word.end());
        else
            out_.ascii(word);
    }

    void word(const KeywordToken<Unit>& token)
    {
        const std::size_t k = token.keyword;
        if (const std::optional<PageValue> found = ValueOf(token); found && found->state == PageValue::State::Valid) {
            const std::int32_t number = std::stoi(found->digits);
            if (IsDocSize(k) && inHeader_ && !decided_)
                (k == kPaperW ? ownDocW_ : ownDocH_) = number;
            if (IsSectionSize(k) && runOpen_ && !decided_)
                (k == kPgW ? ownSectionW_ : ownSectionH_) = number;
        }
        if (runOpen_ && (IsSectionKeyword(k) || inHeader_))
            appeared_[k] = true;
        if (!replaced(k))
            return;
        writeWord(token);
    }

    // Writes the word asked in place of token: a page size waits for its
    // run's orientation.
    void writeWord(const KeywordToken<Unit>& token)
    {
        const std::size_t k = token.keyword;
        text(token.begin);
        if ((IsDocSize(k) || IsSectionSize(k)) && holding_ && !decided_) {
            marks_.push_back({held_.size(), k});
        } else {
            emitWord(MarginKeywords[k].controlWord, value(k));
        }
        written_ = token.end;
        dropRest_ = token.digitsContinue;
    }

    // A word of the page-style table "{\*\pgdsctbl ...}", which LibreOffice
    // reads with the page: its section words get the page asked, as the
    // section that follows it. Nothing is added to it.
    void styleWord(const KeywordToken<Unit>& token)
    {
        if (token.keyword < MarginCount && IsSectionKeyword(token.keyword) && replaced(token.keyword))
            writeWord(token);
    }

    void flag(const KeywordToken<Unit>& token)
    {
        const bool document = token.keyword == WordLandscape;
        if (!decided_ && (document ? inHeader_ : runOpen_))
            (document ? ownDocFlag_ : ownSectionFlag_) = true;
        if (!(document ? docSizes_ : sectionSizes_))
            return;
        text(token.begin);
        written_ = token.end;
        // A flag already written for this run goes: a second says nothing.
        bool& written = document ? docFlagWritten_ : sectionFlagWritten_;
        if (written)
            return;
        // Its run is not decided yet: the flag stays where it stands when the
        // run turns out landscape, so that a copy written again keeps it there.
        if (!decided_ && (document ? inHeader_ : runOpen_)) {
            marks_.push_back({held_.size(), document ? kLandscapeMark : kLndscpsxnMark});
            written = true;
            return;
        }
        if (document ? docW_ > docH_ : sectionW_ > sectionH_) {
            emitWord(document ? "\\landscape" : "\\lndscpsxn", std::nullopt);
            written = true;
        }
    }

    void startRun(bool reset)
    {
        runOpen_ = true;
        decided_ = false;
        inHeader_ = inHeader_ || firstRun_;
        firstRun_ = false;
        if (reset)
            resetSection();
        for (std::size_t k = 0; k < MarginCount; ++k)
            if (IsSectionKeyword(k))
                appeared_[k] = false;
        docFlagWritten_ = false;
        sectionFlagWritten_ = false;
        holding_ = (inHeader_ && docSizes_) || sectionSizes_;
    }

    void resetSection()
    {
        ownSectionW_.reset();
        ownSectionH_.reset();
        ownSectionFlag_ = false;
        sectionFlagWritten_ = false;
        for (std::size_t k = 0; k < MarginCount; ++k)
            if (IsSectionKeyword(k))
                appeared_[k] = false;
    }

    static std::pair<std::int32_t, std::int32_t> Turned(bool landscape, std::int32_t w, std::int32_t h)
    {
        return landscape ? std::pair{std::max(w, h), std::min(w, h)} : std::pair{std::min(w, h), std::max(w, h)};
    }
    static std::pair<std::int32_t, std::int32_t> Turned(bool landscape, std::pair<std::int32_t, std::int32_t> sides)
    {
        return Turned(landscape, sides.first, sides.second);
    }

    // The two sides of a page asked as a portrait page's width and height,
    // either of which may be left to the page's own sides (w, h). A side
    // asked alone replaces the page's side of the same kind, unless the page
    // already has a side of that length: so a page written before, even one
    // whose side asked turned out its longer one, reads back the same.
    static std::pair<std::int32_t, std::int32_t> PortraitSides(
        std::optional<std::int32_t> width, std::optional<std::int32_t> height, std::int32_t w, std::int32_t h)
    {
        const auto [shorter, longer] = Turned(false, w, h);
        if (width && height)
            return {*width, *height};
        if (width)
            return {*width, *width == longer ? shorter : longer};
        if (height)
            return {*height == shorter ? longer : shorter, *height};
        return {shorter, longer};
    }

    // Fixes the orientation and page sizes of the run from what was read.
    void decide()
    {
        if (decided_)
            return;
        decided_ = true;
        const auto& t = request_.twips;
        const PageOrientation policy = request_.orientation;
        const std::int32_t docW = ownDocW_.value_or(ReaderPaperW), docH = ownDocH_.value_or(ReaderPaperH);
        if (inHeader_) {
            const bool landscape = policy == PageOrientation::Landscape ||
                (policy == PageOrientation::Keep && (ownDocFlag_ || docW > docH));
            std::tie(docW_, docH_) = Turned(landscape, PortraitSides(t[kPaperW], t[kPaperH], docW, docH));
        }
        // A section without a size of its own takes the paper's, as the copy
        // carries it.
        const std::int32_t w = ownSectionW_.value_or(docW_), h = ownSectionH_.value_or(docH_);
        // The document's flag turns only the sections that take their size
        // from the paper: the one it adds to a landscape paper must not turn
        // a portrait section of its own when the copy is written again.
        const bool ownSize = ownSectionW_ || ownSectionH_;
        const bool landscape = policy == PageOrientation::Landscape ||
            (policy == PageOrientation::Keep && (ownSectionFlag_ || (ownDocFlag_ && !ownSize) || w > h));
        std::tie(sectionW_, sectionH_) =
            Turned(landscape, PortraitSides(t[kPgW] ? t[kPgW] : t[kPaperW], t[kPgH] ? t[kPgH] : t[kPaperH], w, h));
    }

    // Decides the run and writes what was held back.
    void settle()
    {
        if (!holding_)
            return;
        decide();
        holding_ = false;
        std::size_t from = 0;
        for (const Mark& mark : marks_) {
            out_.text(held_.data() + from, mark.at - from);
            from = mark.at;
            if (mark.what == kBinaryMark) {
                out_.verbatim(held_.data() + mark.at, mark.length);
                from += mark.length;
            } else if (mark.what < MarginCount)
                emitWord(MarginKeywords[mark.what].controlWord, value(mark.what));
            else if (mark.what == kLandscapeMark ? docW_ > docH_ : sectionW_ > sectionH_)
                emitWord(mark.what == kLandscapeMark ? "\\landscape" : "\\lndscpsxn", std::nullopt);
        }
        out_.text(held_.data() + from, held_.size() - from);
        held_.clear();
        marks_.clear();
    }

    // Ends the run where its text begins: writes what was held back, then
    // the words the run lacks, and returns whether it added any. bySectd: the
    // implicit first section is reset by the "\sectd" that follows, so it
    // gets no section words.
    bool endRun(bool bySectd)
    {
        settle();
        bool added = false;
        const auto addWord = [&](std::string_view controlWord, std::optional<std::int32_t> number) {
            emitWord(controlWord, number);
            added = true;
        };
        if (inHeader_) {
            for (std::size_t k = 0; k < MarginCount; ++k)
                if (!IsSectionKeyword(k) && replaced(k) && !appeared_[k])
                    addWord(MarginKeywords[k].controlWord, value(k));
            if (docSizes_ && docW_ > docH_ && !docFlagWritten_)
                addWord("\\landscape", std::nullopt);
            docFlagWritten_ = false;
            inHeader_ = false;
        }
        if (!bySectd) {
            for (std::size_t k = 0; k < MarginCount; ++k)
                if (IsSectionKeyword(k) && replaced(k) && !appeared_[k])
                    addWord(MarginKeywords[k].controlWord, value(k));
            // The flag stays in force for a next section that does not reset
            // its properties: that section is landscape too, so that its
            // flag agrees with its sizes.
            if (sectionSizes_ && sectionW_ > sectionH_) {
                if (!sectionFlagWritten_)
                    addWord("\\lndscpsxn", std::nullopt);
                ownSectionFlag_ = true;
            }
        }
        runOpen_ = false;
        return added;
    }

    static constexpr std::int32_t ReaderPaperW = 12240, ReaderPaperH = 15840;

    const PageRequest& request_;
    LineBreakWriter<Unit>& out_;
    bool docSizes_ = false;  // the paper size is written
    bool sectionSizes_ = false;  // each section's size is written
    const Unit* piece_ = nullptr;
    std::size_t written_ = 0;
    std::size_t closedAt_ = 0;
    bool dropRest_ = false;  // the digits running on belong to a replaced word
    bool documentDone_ = false;
    bool firstRun_ = true;
    bool inHeader_ = false;  // the run is the document's header
    bool runOpen_ = false;
    bool decided_ = false;
    bool holding_ = false;
    // A flag of the run has been written, or marked to be written where it
    // stands once the run is decided.
    bool docFlagWritten_ = false;
    bool sectionFlagWritten_ = false;
    std::vector<Unit> held_;
    std::vector<Mark> marks_;
    std::array<bool, MarginCount> appeared_{};
    std::optional<std::int32_t> ownDocW_, ownDocH_, ownSectionW_, ownSectionH_;
    bool ownDocFlag_ = false;
    bool ownSectionFlag_ = false;
    std::int32_t docW_ = ReaderPaperW, docH_ = ReaderPaperH, sectionW_ = ReaderPaperW, sectionH_ = ReaderPaperH;
};

template <class Unit>
void CompleteBody(Body& body, const PageRequest& request, const ByteSink& sink, std::size_t pieceUnits)
{
    UnitReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    LineBreakWriter<Unit> out(body.encoding(), sink);
    CompleteWriter<Unit> writer(request, out);
    LexBody(reader, lexer, writer, pieceUnits);
    writer.finish(lexer.endsInLoneBackslash(), lexer.inBinaryData() || lexer.inIgnorableDestination());
    out.finish(lexer.inBinaryData(), reader.oddLastByte());
}

bool IsUtf16(Encoding encoding) { return encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE; }

}  // namespace

ScanResult FindCurrentValues(ByteSource& source, bool validateToEnd, std::size_t pieceUnits)
{
    Body body(source);
    return IsUtf16(body.encoding()) ? FindIn<char16_t>(body, validateToEnd, pieceUnits)
                                    : FindIn<char>(body, validateToEnd, pieceUnits);
}

Encoding ReadSections(ByteSource& source, const SectionReceiver& receiver, std::size_t pieceUnits)
{
    Body body(source);
    if (IsUtf16(body.encoding()))
        FollowSections<char16_t>(body, receiver, pieceUnits);
    else
        FollowSections<char>(body, receiver, pieceUnits);
    return body.encoding();
}

std::u16string NotRtfMessage(std::u16string_view displayName)
{
    return FormatMessage(Tr(u"« %s » n'est pas un document RTF."), displayName);
}

void RequireRtf(const ScanResult& found, std::u16string_view displayName)
{
    if (!found.startsAsRtf)
        throw Error(NotRtfMessage(displayName));
}

void WriteCompleted(ByteSource& source, const PageRequest& request, const ByteSink& sink, std::size_t pieceUnits)
{
    Body body(source);
    if (IsUtf16(body.encoding()))
        CompleteBody<char16_t>(body, request, sink, pieceUnits);
    else
        CompleteBody<char>(body, request, sink, pieceUnits);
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
