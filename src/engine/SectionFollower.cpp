/*
 * Runs one lexing pass over a body in the unit width of its encoding, a SectionFollower handing
 * over each section as the words go by.
 */
#include "engine/SectionFollower.h"

#include "engine/BodyLexing.h"
#include "engine/SectionFollowing.h"

namespace tavirel {
namespace {

template <class Unit>
void FollowSections(EncodedBody& body, const SectionReceiver& receiver, std::size_t pieceUnits)
{
    UnitReader<Unit> reader(body);
    RtfLexer<Unit> lexer;
    SectionFollower<Unit> follower(receiver);
    // The follower stops at the document's end; what lies beyond is still checked.
    if (!LexBody(reader, lexer, follower, pieceUnits))
        reader.CheckRest();
    // No "\sect" ends the last section.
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
