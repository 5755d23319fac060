#pragma once
// Runs the lexer over a whole document body, piece by piece, in fixed
// memory. Internal to the engine.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/RtfLexer.h"
#include "files/EncodedBody.h"

namespace tavirel {

// Lexes what reader reads. Before each piece the visitor's Begin(piece,
// size) receives where the units stand and how many there are; after it, End(consumed) the number of units
// the lexer is done with. Returns false when the visitor stopped the scan.
template <class Reader, class Unit, class Visitor>
bool LexBody(Reader& reader, RtfLexer<Unit>& lexer, Visitor& visitor, std::size_t pieceUnits)
{
    // The piece grows to its full size only for documents that need it, so
    // that a small document costs little.
    const std::size_t fullSize = std::max<std::size_t>(pieceUnits, 1);
    std::vector<Unit> piece(std::min<std::size_t>(fullSize, 4096));
    std::size_t filled = 0;
    bool last = false;
    for (;;) {
        while (!last) {
            if (filled == piece.size()) {
                if (piece.size() >= fullSize)
                    break;
                piece.resize(std::min(fullSize, piece.size() * 4));
            }
            const std::size_t n = reader.read(piece.data() + filled, piece.size() - filled);
            if (n == 0)
                last = true;
            filled += n;
        }
        visitor.Begin(piece.data(), filled);
        const std::size_t consumed = lexer.Scan(piece.data(), filled, last, visitor);
        if (consumed == RtfLexer<Unit>::Stopped)
            return false;
        visitor.End(consumed);
        if (last)
            return true;
        // Keep the construct the next units may still change.
        std::copy(piece.begin() + static_cast<std::ptrdiff_t>(consumed),
            piece.begin() + static_cast<std::ptrdiff_t>(filled), piece.begin());
        filled -= consumed;
        if (filled == piece.size())  // one control word fills the whole piece
            piece.resize(piece.size() * 2);
    }
}

}  // namespace tavirel
