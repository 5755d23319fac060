/*
 * Copies a document to a sink, replacing the digits of chosen margin keywords on the way, one
 * piece at a time. The public overloads all go through Rewrite, which picks the unit type from the
 * encoding; RewriteBody then lets the lexer drive a Rewriter. The Rewriter copies lazily: it
 * remembers how far the current piece has been written and, before each replacement or binary run,
 * first writes the text still pending, so the output keeps the source order.
 */
#include "engine/ExactRewrite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/BodyLexing.h"
#include "engine/LineBreakWriter.h"
#include "engine/PageReader.h"
#include "engine/SectionFollowing.h"

namespace tavirel {
namespace {

// Copies the body, writing the word asked in place of each occurrence that
// has the digits to change.
template <class Unit>
class Rewriter : public IgnoredLexerEvents<Unit> {
public:
    Rewriter(const DigitsChanges& changes, LineBreakWriter<Unit>& out) : out_(out)
    {
        for (std::size_t i = 0; i < MarginCount; ++i) {
            const DigitsChange& change = changes[i];
            // An empty side, or a change from "1440" to "1440", leaves the keyword inactive, and
            // it is then copied as ordinary text.
            active_[i] = !change.from.empty() && !change.to.empty() && change.to != change.from;
            from_[i] = AsUnits<Unit>(change.from);
            // The word is written whole, formatted once.
            word_[i] = AsUnits<Unit>(MarginKeywords[i].controlWord) + AsUnits<Unit>(change.to);
        }
    }

    void Begin(const Unit* piece, std::size_t)
    {
        // Event offsets count from the start of this piece, so the written position restarts at 0.
        // The pointer is kept, not the units: they must stay in place until End.
        piece_ = piece;
        written_ = 0;
    }

    bool Keyword(const KeywordToken<Unit>& token)
    {
        // The range check comes first because the keyword indexes both arrays. Digits are compared
        // as text, so "01440" does not match "1440". An early return leaves written_ alone, and
        // the word goes out with the next pending stretch.
        if (token.keyword >= MarginCount || !active_[token.keyword] || !SameUnits(token.digits, from_[token.keyword]))
            return true;
        out_.WriteText(piece_ + written_, token.begin - written_);
        out_.WriteVerbatim(word_[token.keyword]);
        written_ = token.end;
        return true;
    }

    void Binary(std::size_t begin, std::size_t end)
    {
        // Pending text goes first, then the binary run through WriteVerbatim, kept apart from the
        // text path.
        out_.WriteText(piece_ + written_, begin - written_);
        out_.WriteVerbatim(piece_ + begin, end - begin);
        written_ = end;
    }

    // Stops at consumed, not at the end of the piece.
    void End(std::size_t consumed) { out_.WriteText(piece_ + written_, consumed - written_); }
    bool DocumentClosed() { return true; }

private:
    // A few units: a loop, or for four to eight bytes two overlapping loads,
    // costs less than a call to memcmp.
    static bool SameUnits(std::basic_string_view<Unit> a, const std::basic_string<Unit>& b)
    {
        const std::size_t n = a.size();
        if (n != b.size())
            return false;
        if constexpr (sizeof(Unit) == 1) {
            // With 6 bytes the loads cover bytes 0 to 3 and 2 to 5; with 4 they coincide. Under 4
            // they would read out of bounds, over 8 they would leave a gap.
            if (n >= 4 && n <= 8) {
                std::uint32_t a0, a1, b0, b1;
                std::memcpy(&a0, a.data(), 4);
                std::memcpy(&a1, a.data() + n - 4, 4);
                std::memcpy(&b0, b.data(), 4);
                std::memcpy(&b1, b.data() + n - 4, 4);
                return ((a0 ^ b0) | (a1 ^ b1)) == 0;
            }
        }
        for (std::size_t k = 0; k < n; ++k)
            if (a[k] != b[k])
                return false;
        return true;
    }

    LineBreakWriter<Unit>& out_;
    PerKeyword<bool> active_{};
    PerKeyword<std::basic_string<Unit>> from_;  // the digits to change
    PerKeyword<std::basic_string<Unit>> word_;  // the word written instead: "\margl1418"
    const Unit* piece_ = nullptr;
    std::size_t written_ = 0;  // the units of the piece written so far
};

template <class Unit>
void RewriteBody(EncodedBody& body, const DigitsChanges& changes, const ByteSink& sink, const SectionReceiver* sections,
    ScanResult* found, std::size_t pieceUnits)
{
    UnitReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    LineBreakWriter<Unit> out(body.encoding(), sink);
    Rewriter<Unit> rewriter(changes, out);
    // Values are gathered in the same pass as the copy, and found is assigned only after lexing,
    // so an exception before then leaves it untouched.
    if (found == nullptr) {
        LexWriting(reader, lexer, rewriter, sections, pieceUnits);
    } else {
        PageReader<Unit> values;
        ReadingWriter<Unit, Rewriter<Unit>, PageReader<Unit>> reading(rewriter, values);
        LexWriting(reader, lexer, reading, sections, pieceUnits);
        ScanResult result;
        result.encoding = body.encoding();
        values.Fill(result);
        *found = std::move(result);
    }
    // Must follow the lexing, since it needs the lexer's final state and any byte left over from
    // an incomplete unit.
    out.Finish(lexer.inBinaryData(), reader.oddLastByte());
}

void Rewrite(ByteSource& source, const DigitsChanges& changes, const ByteSink& sink, const SectionReceiver* sections,
    ScanResult* found, std::size_t pieceUnits)
{
    EncodedBody body(source);
    if (body.isUtf16())
        RewriteBody<char16_t>(body, changes, sink, sections, found, pieceUnits);
    else
        RewriteBody<char>(body, changes, sink, sections, found, pieceUnits);
}

}  // namespace

void WriteRewritten(ByteSource& source, const DigitsChanges& changes, const ByteSink& sink, std::size_t pieceUnits)
{
    Rewrite(source, changes, sink, nullptr, nullptr, pieceUnits);
}

void WriteRewritten(ByteSource& source, const DigitsChanges& changes, const ByteSink& sink,
    const SectionReceiver& sections, std::size_t pieceUnits)
{
    Rewrite(source, changes, sink, &sections, nullptr, pieceUnits);
}

void WriteRewritten(ByteSource& source, const DigitsChanges& changes, const ByteSink& sink,
    const SectionReceiver& sections, ScanResult& found, std::size_t pieceUnits)
{
    Rewrite(source, changes, sink, &sections, &found, pieceUnits);
}

}  // namespace tavirel
