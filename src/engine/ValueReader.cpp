#include "engine/ValueReader.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "engine/BodyLexing.h"
#include "engine/PageReader.h"

namespace tavirel {
namespace {

// Whether the units of a body start with blanks then "{\rtf", fed as they are read.
class RtfStart {
public:
    template <class Unit>
    void Feed(const Unit* p, std::size_t n)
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
    bool decided() const { return state_ != State::Undecided; }

private:
    static constexpr std::string_view kStart = "{\\rtf";
    enum class State { Undecided, Yes, No };
    State state_ = State::Undecided;
    std::size_t matched_ = 0;
};

// A unit reader that also tells whether the body starts as RTF, and that
// reads no more than limit units: the end of the body for the lexer.
template <class Unit>
class StartCheckingReader {
public:
    explicit StartCheckingReader(EncodedBody& body, std::uint64_t limit = UINT64_MAX) : units_(body), left_(limit) { }

    std::size_t read(Unit* units, std::size_t capacity)
    {
        if (left_ < capacity) {
            capacity = static_cast<std::size_t>(left_);
            cut_ = true;
        }
        const std::size_t n = capacity == 0 ? 0 : units_.read(units, capacity);
        left_ -= n;
        start_.Feed(units, n);
        return n;
    }
    void CheckRest() { units_.CheckRest(); }
    bool startsAsRtf() const { return start_.yes(); }
    bool startDecided() const { return start_.decided(); }
    // Whether the limit was reached: what follows it was left unread.
    bool cut() const { return cut_; }

private:
    UnitReader<Unit> units_;
    RtfStart start_;
    std::uint64_t left_;
    bool cut_ = false;
};

template <class Unit>
ScanResult FindIn(EncodedBody& body, bool validateToEnd, std::size_t pieceUnits, std::uint64_t limit = UINT64_MAX)
{
    StartCheckingReader<Unit> reader(body, limit);
    RtfLexer<Unit> lexer;
    PageReader<Unit> visitor;
    const bool toEnd = LexBody(reader, lexer, visitor, pieceUnits);
    if (!toEnd && validateToEnd)
        reader.CheckRest();
    ScanResult result;
    result.settled = !toEnd || !reader.cut();
    result.encoding = body.encoding();
    visitor.Fill(result);
    result.startsAsRtf = reader.startsAsRtf();
    return result;
}

template <class Unit>
bool StartIn(EncodedBody& body)
{
    StartCheckingReader<Unit> reader(body);
    std::array<Unit, 64> units;
    while (!reader.startDecided() && reader.read(units.data(), units.size()) > 0) { }
    return reader.startsAsRtf();
}

}  // namespace

bool StartsAsRtf(ByteSource& source)
{
    EncodedBody body(source);
    return body.isUtf16() ? StartIn<char16_t>(body) : StartIn<char>(body);
}

ScanResult FindCurrentValues(ByteSource& source, bool validateToEnd, std::size_t pieceUnits)
{
    EncodedBody body(source);
    return body.isUtf16() ? FindIn<char16_t>(body, validateToEnd, pieceUnits)
                          : FindIn<char>(body, validateToEnd, pieceUnits);
}

ScanResult FindCurrentValuesAhead(ByteSource& source, std::size_t aheadUnits)
{
    EncodedBody body(source);
    if (body.isUtf16())
        return FindIn<char16_t>(body, false, LexingPieceUnits, aheadUnits);
    // Every byte of a UTF-8 document is checked before it is written: read
    // as far as its values need, as FindCurrentValues does.
    return FindIn<char>(body, false, LexingPieceUnits, body.encoding() == Encoding::Utf8 ? UINT64_MAX : aheadUnits);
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

}  // namespace tavirel
