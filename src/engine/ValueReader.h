#pragma once
// Finding the current value of each margin keyword of a document, read as a
// stream of bytes in its own encoding, in fixed memory whatever its size.
//
// The encoding comes from the first bytes: the UTF-8 mark EF BB BF, the
// UTF-16 marks FF FE (little-endian) and FE FF (big-endian), otherwise
// Windows-1252. UTF-8 must be well formed; a UTF-16 body of exactly one byte
// is an error, and an odd last byte is copied as it is at the very end.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/LexingPiece.h"
#include "files/ByteStreams.h"
#include "files/TextCodec.h"
#include "keywords/MarginKeywords.h"

namespace tavirel {

// How readers take a keyword's value. Readers apply the words that stand
// outside destinations and before the brace that closes the document. A
// destination runs from a destination word (header tables such as
// "\fonttbl" or "\stylesheet", headers and footers, notes, pictures,
// fields...) or a "\*" to the end of its group, wherever in the group it
// stands: "{\b\header \margl5 h}" hides the margin, "{\margl5\header h}"
// does not. A word without digits is no value; where a section repeats a
// word, the last one counts. The value shown for a document is the one in
// force in its first section: the keyword's last occurrence with a parameter
// before the first "\sect"; when the first section has none, its first
// occurrence after; when every occurrence stands inside destinations, the
// first of those (no reader uses it).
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
    // Whether the values are the document's: false when the reading stopped
    // short of where they are decided (FindCurrentValuesAhead).
    bool settled = true;
};

// Raises "« name » n'est pas un document RTF." unless found.startsAsRtf.
// displayName is the file's name as the user sees it. Callers check this
// before writing anything.
void RequireRtf(const ScanResult& found, std::u16string_view displayName);
std::u16string NotRtfMessage(std::u16string_view displayName);

// Whether the body starts with blanks then "{\rtf", reading only as far as
// that takes (as ScanResult::startsAsRtf). Raises the source's errors and a
// decoding error met on the way.
bool StartsAsRtf(ByteSource& source);

// Finds the current values. Stops reading once the first section has ended
// with every keyword found in it, or once the document's group has closed,
// unless validateToEnd asks for a UTF-8 document to be checked to its end.
// Never raises for the document's numbers: a damaged one is a Damaged value.
// Raises the decoding error ("Aucun mappage pour le caractère Unicode ...")
// and the source's errors. pieceUnits, the units lexed at a time, only
// matters to tests and fuzzers.
ScanResult FindCurrentValues(ByteSource& source, bool validateToEnd, std::size_t pieceUnits = LexingPieceUnits);

// The units FindCurrentValuesAhead reads at most.
inline constexpr std::size_t AheadUnits = std::size_t{1} << 20;

// FindCurrentValues(source, false) for a copy about to be written, which
// reads the whole document anyway: reads at most aheadUnits units, except of
// a UTF-8 document, whose reading may still be refused (each byte is
// checked). The values are then those of that much of the document, not
// settled when later words could still change them: the copy settles them
// (see WriteRewritten with found).
ScanResult FindCurrentValuesAhead(ByteSource& source, std::size_t aheadUnits = AheadUnits);

}  // namespace tavirel
