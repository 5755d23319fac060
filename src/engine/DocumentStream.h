#pragma once
// A document read as a stream of bytes in its own encoding: finding the
// current value of each margin keyword, and writing a rewritten copy. Both
// run in fixed memory whatever the document's size, piece by piece.
//
// The encoding comes from the first bytes: the UTF-8 mark EF BB BF, the
// UTF-16 marks FF FE (little-endian) and FE FF (big-endian), otherwise
// Windows-1252. UTF-8 must be well formed; a UTF-16 body of exactly one byte
// is an error, and an odd last byte is copied as it is at the very end.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "files/ByteStreams.h"
#include "files/TextCodec.h"
#include "keywords/MarginKeywords.h"
#include "page/Page.h"

namespace tavirel {

// The code units lexed at a time; a construct may be cut at this boundary.
inline constexpr std::size_t LexingPieceUnits = std::size_t{1} << 18;

// How readers take a keyword's value. Readers apply the words that stand
// outside destinations (header tables such as "{\fonttbl ...}" or
// "{\stylesheet ...}", headers and footers, notes, pictures, fields and any
// "{\* ...}" group, a brace and blanks before its star included) and before
// the brace that closes the document; a word without digits is no value;
// where a section repeats a word, the last one counts. The value shown for a
// document is the one in force in its first section: the keyword's last
// occurrence with a parameter before the first "\sect"; when the first
// section has none, its first occurrence after; when every occurrence stands
// inside destinations, the first of those (no reader uses it).
//
// A parameter is damaged when it is a lone "-", has more than
// MaxParameterDigits digits or lies outside 32 bits: the value is then
// Damaged and shows what was written, cut to DamagedShownUnits units.
inline constexpr std::size_t DamagedShownUnits = 12;

struct PageValue {
    enum class State : unsigned char { Missing, Valid, Damaged };
    State state = State::Missing;
    // Valid: "-"? and the digits, exactly as written. Damaged: the first
    // DamagedShownUnits units at most of what was written ("-" and digits).
    std::string digits;
    bool cut = false;  // Damaged: more was written than digits holds
    bool operator==(const PageValue&) const = default;
};

// The current value of each keyword, as its digits text: "-"? and the digits
// that follow the control word, exactly as written, taken as PageValue says.
// Nothing when the document has no value for the keyword. A damaged value is
// its shown digits followed by "..." (ReadOne then raises for it).
using FoundDigits = PerKeyword<std::optional<std::string>>;

struct ScanResult {
    Encoding encoding = Encoding::Ansi;
    FoundDigits digits;
    // The same values with their state, and whether each stands only inside
    // destinations (a value no reader uses).
    PerKeyword<PageValue> values;
    PerKeyword<bool> onlyInDestination{};
    // Whether the body (after its mark) starts with blanks then "{\rtf".
    bool startsAsRtf = false;
};

// Raises "« name » n'est pas un document RTF." unless found.startsAsRtf.
// displayName is the file's name as the user sees it. Callers check this
// before writing anything.
void RequireRtf(const ScanResult& found, std::u16string_view displayName);
std::u16string NotRtfMessage(std::u16string_view displayName);

// Finds the current values. Stops reading once the first section has ended
// with every keyword found in it, or once the document's group has closed,
// unless validateToEnd asks for a UTF-8 document to be checked to its end.
// Never raises for the document's numbers: a damaged one is a Damaged value. Raises the decoding error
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

namespace tavirel {

// The values in force in one section of a document, as readers apply them:
// each document word as last written so far, each section word as last
// written in this section or, without "\sectd" since, in the sections
// before it (see PageValue for what counts).
struct SectionValues {
    std::size_t number = 1;  // 1 for the first section
    PerKeyword<PageValue> values;
    bool landscape = false;  // "\landscape" (document) written so far
    bool sectionLandscape = false;  // "\lndscpsxn" in force in this section
};
using SectionReceiver = std::function<void(const SectionValues& section)>;

// Reads the whole document and hands each section's values to receiver in
// order (a document has at least one section; each "\sect" outside
// destinations ends one). Memory stays fixed whatever the number of
// sections. Returns the encoding. Raises the decoding error and the
// source's errors, and whatever receiver raises.
Encoding ReadSections(ByteSource& source, const SectionReceiver& receiver, std::size_t pieceUnits = LexingPieceUnits);

}  // namespace tavirel

namespace tavirel {

// The longest run of a section's properties (or of the document's header)
// held back while its orientation is not known, in code units. Past it the
// orientation is decided from the words read so far.
inline constexpr std::size_t HeldPropertyUnits = std::size_t{1} << 20;

// Writes the document from source to sink so that every page carries the
// page asked, in fixed memory: every occurrence of a given keyword that
// readers apply (outside destinations, before the document's closing brace)
// gets the value asked, whatever its number; a given value the document
// lacks is added where readers take it; and "\landscape" / "\lndscpsxn"
// stand exactly where the width exceeds the height. The page sizes are
// written (turned for a landscape page) whenever one of them is given or the
// orientation is forced.
//
// Where words are added: readers take the document words in the document
// formatting area, after the header tables and before the first section or
// paragraph, and the section words in a section's properties, after its
// "\sectd" (or at the start of the implicit first section) and before its
// text. So the document words missing from the header are written just
// before the first "\sectd", "\sect", "\pard", "\plain" or "\par", group
// or character of text that stands outside destinations (or before the
// document's closing brace), and each section's missing words just before
// the first of those after the section's start; a section without "\sectd"
// starts after the "\sect" that ends the one before. Checked with
// LibreOffice 7.4. A document cut inside binary data or a destination gets
// no words at its end. The page-style table "{\*\pgdsctbl ...}" gets the
// section words asked, with the sizes of the document's first section.
//
// Everything else is written as WriteRewritten writes it (line breaks as CR
// LF outside binary data). Occurrences inside other destinations or after
// the document's closing brace stay as they are. A flag that must go is
// removed as a word, without the blank after it; a flag that stays stays
// where it stands, once per run. Writing the copy again with the same
// request changes no byte. Raises what WriteRewritten raises.
void WriteCompleted(
    ByteSource& source, const PageRequest& request, const ByteSink& sink, std::size_t pieceUnits = LexingPieceUnits);

}  // namespace tavirel
