#include "engine/ValueReader.h"

#include <algorithm>
#include <array>

#include "convert/Error.h"
#include "convert/Translation.h"
#include "engine/BodyLexing.h"
#include "engine/TokenValue.h"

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

// A unit reader that also tells whether the body starts as RTF.
template <class Unit>
class StartCheckingReader {
public:
    explicit StartCheckingReader(EncodedBody& body) : units_(body) { }

    std::size_t read(Unit* units, std::size_t capacity)
    {
        const std::size_t n = units_.read(units, capacity);
        start_.Feed(units, n);
        return n;
    }
    void CheckRest() { units_.CheckRest(); }
    bool startsAsRtf() const { return start_.yes(); }
    bool startDecided() const { return start_.decided(); }

private:
    UnitReader<Unit> units_;
    RtfStart start_;
};

// Reads the values as readers take them (see PageValue). Each keyword's
// parameter is kept as written, and its value built once at the end.
template <class Unit>
class PageReader : public IgnoredLexerEvents<Unit> {
public:
    bool DocumentClosed() { return Stop(); }  // nothing after it is read
    void End(std::size_t) { SettleAll(); }

    bool Keyword(const KeywordToken<Unit>& token)
    {
        if (token.afterDocument)
            return Stop();  // nothing after the document's closing brace is read
        if (token.keyword >= MarginCount) {
            if (token.keyword == WordSect && !token.inIgnorableDestination && !firstSectionEnded_) {
                firstSectionEnded_ = true;
                if (std::all_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.firstSection; }))
                    return Stop();
            }
            return true;
        }
        if (token.digits.empty())  // no value
            return true;
        Slot& slot = slots_[token.keyword];
        if (token.inIgnorableDestination) {
            if (!slot.inDestination) {
                slot.inDestination = true;
                slot.inDestinationValue.Keep(token);
            }
        } else if (!firstSectionEnded_) {
            slot.firstSection = true;
            slot.firstSectionValue.Keep(token);
        } else if (!slot.later) {
            slot.later = true;
            slot.laterValue.Keep(token);
        }
        return true;
    }

    void Fill(ScanResult& result) const
    {
        for (std::size_t i = 0; i < MarginCount; ++i) {
            const Slot& slot = slots_[i];
            result.onlyInDestination[i] = !slot.firstSection && !slot.later && slot.inDestination;
            const KeptParameter<Unit>* kept = slot.firstSection ? &slot.firstSectionValue
                : slot.later                                    ? &slot.laterValue
                : slot.inDestination                            ? &slot.inDestinationValue
                                                                : nullptr;
            if (kept == nullptr)
                continue;
            const PageValue value = *kept->Value();
            result.values[i] = value;
            result.digits[i] = value.cut ? value.digits + "..." : value.digits;
        }
    }

private:
    // The units noted are copied before the piece goes.
    void SettleAll()
    {
        for (Slot& slot : slots_) {
            slot.firstSectionValue.Settle();
            slot.laterValue.Settle();
            slot.inDestinationValue.Settle();
        }
    }
    bool Stop()
    {
        SettleAll();
        return false;
    }

    struct Slot {
        bool firstSection = false;
        bool later = false;
        bool inDestination = false;
        KeptParameter<Unit> firstSectionValue;  // the last one
        KeptParameter<Unit> laterValue;  // the first one
        KeptParameter<Unit> inDestinationValue;  // the first one
    };
    PerKeyword<Slot> slots_;
    bool firstSectionEnded_ = false;
};

template <class Unit>
ScanResult FindIn(EncodedBody& body, bool validateToEnd, std::size_t pieceUnits)
{
    StartCheckingReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    PageReader<Unit> visitor;
    if (!LexBody(reader, lexer, visitor, pieceUnits) && validateToEnd)
        reader.CheckRest();
    ScanResult result;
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
