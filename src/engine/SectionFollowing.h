#pragma once
// The section follower as a lexer visitor, and a visitor that hands a
// writer's events to a reader too, so that a copy is written and its
// sections followed, or its values read, in one reading. Internal to the
// engine.

#include <cstddef>

#include "engine/BodyLexing.h"
#include "engine/RtfLexer.h"
#include "engine/SectionFollower.h"
#include "engine/TokenValue.h"

namespace tavirel {

// Follows the sections of a document and hands each one's values over. A
// keyword's parameter is kept as written and its value built only when the
// section is handed over.
template <class Unit>
class SectionFollower : public IgnoredLexerEvents<Unit> {
public:
    explicit SectionFollower(const SectionReceiver& receiver) : receiver_(receiver) { }

    bool DocumentClosed() { return Stop(); }

    bool Keyword(const KeywordToken<Unit>& token)
    {
        if (token.afterDocument)
            return Stop();
        if (token.inIgnorableDestination)
            return true;
        switch (token.keyword) {
        case WordSect:
            HandOver();
            ++section_.number;
            return true;
        case WordSectd:
            ResetSection();
            return true;
        case WordLandscape:
            section_.landscape = true;
            return true;
        case WordLndscpsxn:
            section_.sectionLandscape = true;
            return true;
        case WordMargmirror:
            section_.mirror = true;
            return true;
        case WordMargmirsxn:
            section_.sectionMirror = true;
            return true;
        case WordRtlgutter:
            section_.rtlGutter = true;
            return true;
        case WordGutterprl:
            section_.gutterTop = true;
            return true;
        default:
            break;
        }
        // "\pard", "\plain" and "\par" may carry a parameter too: no page value.
        if (token.keyword >= MarginCount || token.digits.empty())
            return true;
        kept_[token.keyword].Keep(token);
        written_[token.keyword] = true;
        return true;
    }

    void End(std::size_t)
    {
        for (KeptParameter<Unit>& kept : kept_)
            kept.Settle();
    }
    void Finish() { HandOver(); }

private:
    // Out of line, as HandOver: Keyword, called for every word, stays small.
    [[gnu::noinline]] void ResetSection()
    {
        for (std::size_t i = 0; i < MarginCount; ++i)
            if (IsSectionKeyword(i)) {
                section_.values[i] = {};
                written_[i] = false;
            }
        section_.sectionLandscape = false;
        section_.sectionMirror = false;
    }

    [[gnu::noinline]] void HandOver()
    {
        for (std::size_t i = 0; i < MarginCount; ++i)
            if (written_[i]) {
                kept_[i].Settle();
                section_.values[i] = *kept_[i].Value();
                written_[i] = false;
            }
        receiver_(section_);
    }

    bool Stop()
    {
        End(0);
        return false;
    }

    const SectionReceiver& receiver_;
    SectionValues section_;
    PerKeyword<KeptParameter<Unit>> kept_;
    PerKeyword<bool> written_{};  // kept_ holds a value section_ lacks yet
};

// Hands each lexer event to writer, and to reader (a SectionFollower or a
// PageReader) until it has read all it reads. The writer decides whether the
// scan goes on.
template <class Unit, class Writer, class Reader>
class ReadingWriter {
public:
    ReadingWriter(Writer& writer, Reader& reader) : writer_(writer), reader_(reader) { }

    void Begin(const Unit* piece, std::size_t size)
    {
        writer_.Begin(piece, size);
        if (reading_)
            reader_.Begin(piece, size);
    }
    void End(std::size_t consumed)
    {
        writer_.End(consumed);
        if (reading_)
            reader_.End(consumed);
    }
    bool Keyword(const KeywordToken<Unit>& token)
    {
        if (reading_ && !reader_.Keyword(token))
            reading_ = false;
        return writer_.Keyword(token);
    }
    bool DocumentClosed()
    {
        if (reading_ && !reader_.DocumentClosed())
            reading_ = false;
        return writer_.DocumentClosed();
    }
    // The reader reads neither binary data, nor groups, nor text.
    void Binary(std::size_t begin, std::size_t end) { writer_.Binary(begin, end); }
    void ParameterRest(std::size_t begin, std::size_t end) { writer_.ParameterRest(begin, end); }
    void GroupOpened(std::size_t at, bool destination, std::size_t depth)
    {
        writer_.GroupOpened(at, destination, depth);
    }
    void GroupClosed(std::size_t at) { writer_.GroupClosed(at); }
    void DestinationBegins(std::size_t at) { writer_.DestinationBegins(at); }
    void ContentOpened(std::size_t at) { writer_.ContentOpened(at); }
    bool watchingText() const { return writer_.watchingText(); }
    void TextBegins(std::size_t at) { writer_.TextBegins(at); }

private:
    Writer& writer_;
    Reader& reader_;
    bool reading_ = true;
};

// Lexes what reader reads into writer, handing the sections read on the way
// to sections as well when it is given.
template <class Reader, class Unit, class Writer>
void LexWriting(
    Reader& reader, RtfLexer<Unit>& lexer, Writer& writer, const SectionReceiver* sections, std::size_t pieceUnits)
{
    if (sections == nullptr) {
        LexBody(reader, lexer, writer, pieceUnits);
        return;
    }
    SectionFollower<Unit> follower(*sections);
    ReadingWriter<Unit, Writer, SectionFollower<Unit>> both(writer, follower);
    LexBody(reader, lexer, both, pieceUnits);
    follower.Finish();
}

}  // namespace tavirel
