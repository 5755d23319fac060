#pragma once
// A document read as a stream of bytes in its own encoding: finding the
// current value of each margin keyword, and writing a rewritten copy. Both
// run in fixed memory whatever the document's size, piece by piece.
//
// The encoding comes from the first bytes: the UTF-8 mark EF BB BF, the
// UTF-16 marks FF FE (little-endian) and FE FF (big-endian), otherwise
// Windows-1252. UTF-8 must be well formed; a UTF-16 body of exactly one byte
// is an error and an odd last byte is dropped.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/ByteStreams.h"
#include "files/TextCodec.h"
#include "keywords/MarginKeywords.h"

namespace tavirel {

// The code units lexed at a time; a construct may be cut at this boundary.
inline constexpr std::size_t LexingPieceUnits = std::size_t{1} << 18;

// The current value of each keyword, as its digits text: "-"? and the digits
// that follow the control word, exactly as written (possibly empty). The
// value is that of the keyword's first occurrence outside any ignorable
// destination "{\* ...}", or, when every occurrence stands inside one, of the
// first of those. Nothing when the document never writes the keyword.
using FoundDigits = PerKeyword<std::optional<std::string>>;

struct ScanResult {
    Encoding encoding = Encoding::Ansi;
    FoundDigits digits;
};

// Finds the current values. Stops reading as soon as every keyword has been
// found outside ignorable destinations, unless validateToEnd asks for a
// UTF-8 document to be checked to its end. Raises the decoding error
// ("Aucun mappage pour le caractère Unicode ...") and the source's errors.
// pieceUnits, the units lexed at a time, only matters to tests and fuzzers.
ScanResult FindCurrentValues(ByteSource& source, bool validateToEnd, std::size_t pieceUnits = LexingPieceUnits);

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

}  // namespace tavirel
