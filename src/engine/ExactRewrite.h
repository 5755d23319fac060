#pragma once
// Writing a rewritten copy of a document in fixed memory: each keyword
// occurrence whose digits are the ones asked gets new digits, and nothing
// else changes but the line breaks.

#include <cstddef>
#include <string>

#include "engine/LexingPiece.h"
#include "engine/SectionFollower.h"
#include "engine/ValueReader.h"
#include "files/ByteStreams.h"
#include "keywords/MarginKeywords.h"

namespace tavirel {

// The change made to one keyword: every occurrence whose digits text is
// exactly `from` gets the digits `to`. No change when from is empty or to is
// empty or equal to from.
struct DigitsChange {
    std::string from;
    std::string to;
};
using DigitsChanges = PerKeyword<DigitsChange>;

// Writes the document from source to sink: the mark of its encoding, then
// its body with each keyword occurrence changed as asked, every line break
// outside binary data written as CR LF, and a final CR LF after a non-empty
// body that lacks one (not after binary data cut short by the end). Binary
// data is copied untouched. Raises the decoding error (the sink has then
// received part of the document) and the source's and sink's errors.
void WriteRewritten(
    ByteSource& source, const DigitsChanges& changes, const ByteSink& sink, std::size_t pieceUnits = LexingPieceUnits);

// WriteRewritten that also hands each section of the document, as it was
// read, to sections (as ReadSections does), in the same reading.
void WriteRewritten(ByteSource& source, const DigitsChanges& changes, const ByteSink& sink,
    const SectionReceiver& sections, std::size_t pieceUnits = LexingPieceUnits);

// WriteRewritten that also reads the document's current values in the same
// reading into found, as FindCurrentValues(source, false) finds them
// (startsAsRtf aside): a copy written with the changes of values that were
// not settled yet (FindCurrentValuesAhead) is right when these are the same.
void WriteRewritten(ByteSource& source, const DigitsChanges& changes, const ByteSink& sink,
    const SectionReceiver& sections, ScanResult& found, std::size_t pieceUnits = LexingPieceUnits);

}  // namespace tavirel
