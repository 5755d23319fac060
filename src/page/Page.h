#pragma once
// The one model of the page that every part asks: which value of each
// keyword is in force in a section, the page's orientation, the turned
// size, the page complete mode writes, and the page a reader lays out. The
// writer, check, show, the preview and the window all ask it, so that they
// cannot drift apart. Plain values, no reading or writing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "keywords/MarginKeywords.h"

namespace tavirel {

// One twips value per keyword, in MarginKeywords order; nothing where the
// page does not carry the keyword (a missing or damaged word).
using PageTwips = PerKeyword<std::optional<std::int32_t>>;

// The words of one section as a reader has them at its text: each
// keyword's value as last written (the document words so far, the section
// words since the section's "\sectd"), and the two orientation flags.
struct SectionPage {
    PageTwips twips;
    bool documentLandscape = false;  // "\landscape" written so far
    bool sectionLandscape = false;  // "\lndscpsxn" in force in the section
    bool documentMirror = false;  // "\margmirror" written so far
    bool sectionMirror = false;  // "\margmirsxn" in force in the section
    bool rtlGutter = false;  // "\rtlgutter": the gutter widens the right margin
    bool gutterTop = false;  // "\gutterprl": the gutter widens the top margin
};

// The keyword whose value is in force for keyword index: index itself when
// written, else the document word a section word falls back to when that
// one is written, else index (whose readers' default then counts).
std::size_t SourceOf(const PageTwips& twips, std::size_t index);

// The value readers lay out for keyword index: see SourceOf.
std::int32_t InForce(const PageTwips& twips, std::size_t index);

// A page's size, in twips.
struct Sides {
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const Sides&) const = default;
};

// sides with its longer side across for a landscape page, down otherwise.
Sides Turned(bool landscape, Sides sides);

// The two sides of a page asked as a portrait page's width and height,
// either of which may be left to the page's own sides. A side asked alone
// replaces the page's side of the same kind, unless the page already has a
// side of that length: so a page written before, even one turned to
// landscape, reads back the same. Returned as a portrait page's.
Sides PortraitSides(std::optional<std::int32_t> width, std::optional<std::int32_t> height, Sides own);

// The paper in force ("\paperw", "\paperh", readers' default Letter).
Sides PaperOf(const PageTwips& twips);

// Whether a section lays out landscape: its size in force (its own, else
// the paper's) is wider than high. The flags play no part: LibreOffice and
// AbiWord lay out a page flagged "\landscape" or "\lndscpsxn" whose sizes
// are portrait, or missing, as portrait.
bool IsLandscape(const SectionPage& section);

// The flags of a section that say landscape where its sizes are portrait: a
// difference of their own, since they mislead whoever reads them.
struct ContradictingFlags {
    bool paper = false;  // "\landscape" with a portrait paper
    bool section = false;  // "\lndscpsxn" with a portrait section size
    bool operator==(const ContradictingFlags&) const = default;
};
ContradictingFlags FlagsAgainstSizes(const SectionPage& section);

// A section's four margins, in twips, and the distances of its header and
// footer from the paper's edges that go with them (nothing: left as the
// section has them).
struct SectionMargins {
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::optional<std::int32_t> header;
    std::optional<std::int32_t> footer;
    bool operator==(const SectionMargins&) const = default;
};

// The orientation complete mode gives each section: its own, or one for
// every section.
enum class PageOrientation { Keep, Portrait, Landscape };

// What complete mode writes: each keyword's value (nothing keeps the
// document's own), and the orientation. Sizes are given as for a portrait
// page; a landscape page receives them turned.
struct PageRequest {
    PageTwips twips;
    PageOrientation orientation = PageOrientation::Keep;
    // Values that replace the document's words where it writes them, and
    // are not added where it does not (see WithoutGutter).
    PerKeyword<bool> replaceOnly{};
    // Mirror margins ("\margmirror") on or off; nothing keeps the document's.
    std::optional<bool> mirror;
    // Each section's own margins, in section order, where they differ from
    // section to section (see KeptTextBlock): a section's margin words get
    // its own, the document's margin words the first section's. Empty: the
    // margins of twips everywhere.
    std::vector<SectionMargins> sectionMargins;
};

// request with no gutter where it asks a margin that a gutter widens (left,
// right or top) but no gutter: so that the text starts at the margin asked,
// a gutter the document writes becomes 0, and none is added.
PageRequest WithoutGutter(PageRequest request);

// Whether complete mode writes the paper size ("\paperw", "\paperh") or a
// section's size ("\pgwsxn", "\pghsxn") for request: when one of the pair
// is asked, or the orientation is forced.
bool WritesPaperSize(const PageRequest& request);
bool WritesSectionSize(const PageRequest& request);

// The paper size complete mode writes, from the paper words in force (each
// nothing when missing): the sides asked, turned as that paper stands
// (landscape when wider than high) unless the orientation is forced.
Sides CompletedPaper(std::optional<std::int32_t> width, std::optional<std::int32_t> height, const PageRequest& request);

// The section size complete mode writes, from the section's own size words
// (each nothing when missing) and the paper the copy carries there: a
// section without a size of its own takes that paper's. The sides asked are
// the section's words, else the paper's, turned as the section's own size
// stands unless the orientation is forced.
Sides CompletedSection(
    std::optional<std::int32_t> width, std::optional<std::int32_t> height, Sides copyPaper, const PageRequest& request);

// The values a section holds once the exact rewrite has applied desired:
// it only replaces a number the document writes, so a keyword the document
// has takes its desired value where one is set and keeps its own otherwise,
// and a keyword it lacks stays unset.
PageTwips RewrittenPage(const PageTwips& current, const PageTwips& desired);

// One page as a write leaves it: each keyword's value, or nothing where the
// page does not carry it; and which values the write sets from what was
// asked (a size is set when either side of its pair is asked).
struct WrittenPage {
    PageTwips twips;
    PerKeyword<bool> written{};
    // The page sizes written without being asked, only to turn the page as
    // the orientation is forced.
    PerKeyword<bool> turned{};
    bool gutterTop = false;  // the gutter widens the top margin ("\gutterprl"), else a side margin
};

// The page complete mode writes in section for request: the values asked,
// the page sizes as CompletedPaper and CompletedSection give them (turned
// even when only the orientation is forced, see WrittenPage::turned), the
// section's own values elsewhere. Mirror margins asked on or off take away
// "\gutterprl": the gutter widens a side margin.
WrittenPage CompletedPage(const SectionPage& section, const PageRequest& request);

// A value readers lay out differently in a section: LibreOffice's against
// AbiWord's (and Word's, where it is known to agree with AbiWord).
struct ReaderSplit {
    std::size_t keyword = 0;
    std::int32_t libreOffice = 0;
    std::int32_t abiWord = 0;
    bool wordAgrees = false;  // Word lays it out as AbiWord does (else as LibreOffice)
    bool operator==(const ReaderSplit&) const = default;
};

// Whether readers disagree on keyword index's value in a section: when it
// is missing together with the document word it falls back to and their
// defaults differ (margl: LibreOffice 1440, AbiWord and Word 1800); or when
// it is a section size without the paper size beside it, which LibreOffice
// lays out and AbiWord ignores for the paper's; or when it is a gutter
// other than 0, which AbiWord ignores.
std::optional<ReaderSplit> ReaderSplitOf(const PageTwips& twips, std::size_t index);

// The page a reader lays out from a section's values, in twips: each side
// as SourceOf says (so the section's size and margins where they are set,
// else the document's, else the readers' defaults). Header and footer
// distances are measured from the top and bottom edges of the paper.
struct LaidOutPage {
    Sides size;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::int32_t header = 0;
    std::int32_t footer = 0;
    bool operator==(const LaidOutPage&) const = default;
};
LaidOutPage LayOut(const PageTwips& twips);

// The same for a whole section, as LibreOffice and Word lay out its odd
// pages: its gutter widens the left margin, or the right with
// "\rtlgutter", or the top with "\gutterprl". (AbiWord ignores gutters.)
LaidOutPage LayOut(const SectionPage& section);

// The margin a section's gutter widens there: the left, the right with
// "\rtlgutter", the top with "\gutterprl".
PageSide GutterSide(const SectionPage& section);

// The text block a section keeps on the page a request gives it (see
// CompletedPage): its text width and height as readers lay them out, the
// gutter left out and a negative ("exactly") top or bottom margin counted
// by its size; a left or right margin the section lacks is taken as Word
// and AbiWord lay it out (1800), which LibreOffice does not (splits names
// them). On the new page, the gutter asked (else none) is left out, and each
// side moves by half the change of room across or down, the odd twip going
// right or bottom: asymmetric margins stay asymmetric, and going back to
// the first page gives the first margins back. The header and footer
// distances move with the top and bottom margins. A negative margin keeps
// its sign.
struct KeptBlock {
    Sides block;  // the text block kept
    Sides room;  // the room the new page has for it: its size less the gutter asked
    std::optional<SectionMargins> margins;  // nothing when the block does not fit the room
    std::vector<ReaderSplit> splits;  // the missing margins taken as Word lays them out
};
KeptBlock KeptTextBlock(const SectionPage& section, const PageRequest& request);

// request with each section's margins (in section order, one at least) that
// KeptTextBlock gave: the page's margin words get the first section's, and
// no gutter is written where none is asked (see WithoutGutter).
PageRequest WithKeptTextBlocks(PageRequest request, std::vector<SectionMargins> margins);

// Whether a section's even pages swap their left and right margins, as
// LibreOffice lays them out ("\margmirror"; Word also reads "\margmirsxn").
bool MirrorsInLibreOffice(const SectionPage& section);
bool MirrorsInWord(const SectionPage& section);

}  // namespace tavirel
