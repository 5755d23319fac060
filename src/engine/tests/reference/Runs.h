#pragma once
// One document read and rewritten by the engine, and the same by the slow
// reference, each from the document's bytes, for tests and fuzzers to compare.

#include <array>
#include <string>
#include <string_view>

#include "engine/DocumentStream.h"
#include "engine/MarginValues.h"
#include "keywords/MarginKeywords.h"

namespace tavirel::reference {

struct Run {
    std::u16string error;  // the message that stopped the run, or empty
    PerKeyword<std::string> tokens;  // recorded tokens, control word included
    PerKeyword<std::u16string> shown;
    std::string output;  // the rewritten document's bytes
};

// desired holds plain decimal twips, or the empty text to keep a value.
// pieceUnits: the units the engine lexes at a time.
Run RunEngine(std::string_view bytes, const DesiredDigits& desired, std::size_t pieceUnits = LexingPieceUnits);
Run RunReference(std::string_view bytes, const DesiredDigits& desired);

}  // namespace tavirel::reference
