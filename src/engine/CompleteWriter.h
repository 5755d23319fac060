#pragma once
// Complete mode: writing a copy of a document in which every page carries
// the page asked, in fixed memory.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/LexingPiece.h"
#include "engine/SectionFollower.h"
#include "files/ByteStreams.h"
#include "keywords/MarginKeywords.h"
#include "page/Page.h"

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
// starts after the "\sect" that ends the one before. A group that a
// bookmark, field, picture, object, note or HTML tag opens (even after "\*")
// starts the text as well, and so does a tab character. The paper follows
// the first section's page (turned as its own size stands), and a last
// section with no text after its "\sect" gets no words (LibreOffice would
// lay it out as one more, blank, page). Checked with LibreOffice 7.4. A
// document cut inside a destination gets no words at its end; one cut
// inside binary data is refused: "Document coupé dans des données binaires
// (\bin) : page non complétée, rien n'est écrit." The page-style table "{\*\pgdsctbl ...}" gets the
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

// WriteCompleted that also hands each section of the document, as it was
// read, to sections (as ReadSections does), in the same reading.
void WriteCompleted(ByteSource& source, const PageRequest& request, const ByteSink& sink,
    const SectionReceiver& sections, std::size_t pieceUnits = LexingPieceUnits);

}  // namespace tavirel
