#pragma once
// Following the sections of a whole document, in fixed memory: the values in
// force in each one, as readers apply them.

#include <cstddef>
#include <functional>

#include "engine/LexingPiece.h"
#include "engine/ValueReader.h"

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
    bool mirror = false;  // "\margmirror" (document) written so far
    bool sectionMirror = false;  // "\margmirsxn" in force in this section
    bool rtlGutter = false;  // "\rtlgutter" (document) written so far
    bool gutterTop = false;  // "\gutterprl" (document) written so far
};
using SectionReceiver = std::function<void(const SectionValues& section)>;

// Reads the whole document and hands each section's values to receiver in
// order (a document has at least one section; each "\sect" outside
// destinations ends one). Memory stays fixed whatever the number of
// sections. Returns the encoding. Raises the decoding error and the
// source's errors, and whatever receiver raises.
Encoding ReadSections(ByteSource& source, const SectionReceiver& receiver, std::size_t pieceUnits = LexingPieceUnits);

}  // namespace tavirel
