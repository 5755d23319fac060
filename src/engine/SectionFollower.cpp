#include "engine/SectionFollower.h"

#include "engine/BodyLexing.h"
#include "engine/TokenValue.h"

namespace tavirel {
namespace {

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
            for (std::size_t i = 0; i < MarginCount; ++i)
                if (IsSectionKeyword(i)) {
                    section_.values[i] = {};
                    written_[i] = false;
                }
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
    void HandOver()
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

template <class Unit>
void FollowSections(EncodedBody& body, const SectionReceiver& receiver, std::size_t pieceUnits)
{
    UnitReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    SectionFollower<Unit> follower(receiver);
    if (!LexBody(reader, lexer, follower, pieceUnits))
        reader.CheckRest();
    follower.Finish();
}

}  // namespace

Encoding ReadSections(ByteSource& source, const SectionReceiver& receiver, std::size_t pieceUnits)
{
    EncodedBody body(source);
    if (body.isUtf16())
        FollowSections<char16_t>(body, receiver, pieceUnits);
    else
        FollowSections<char>(body, receiver, pieceUnits);
    return body.encoding();
}

}  // namespace tavirel
