/*
 * Works out a section's page from the optional twips of its keywords. SourceOf picks the word that
 * counts and InForce adds the default; sizes, orientation and the laid-out page are built on those
 * two. CompletedPage applies a request in order: single values, then the paper, then the section
 * size, which needs the finished paper. KeptTextBlock runs CompletedPage to learn the new page's
 * size and spreads the change of room over the margins; WithKeptTextBlocks puts such margins back
 * into a request. No mutable state is shared, so results travel only through arguments and return
 * values.
 */
#include "page/Page.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace tavirel {
namespace {

constexpr std::size_t kPaperW = KeywordOf(PageSide::Width, WordScope::Document);
constexpr std::size_t kPaperH = KeywordOf(PageSide::Height, WordScope::Document);
constexpr std::size_t kSectionW = KeywordOf(PageSide::Width, WordScope::Section);
constexpr std::size_t kSectionH = KeywordOf(PageSide::Height, WordScope::Section);

constexpr std::size_t kGutter = KeywordOf(PageSide::Gutter, WordScope::Document);
constexpr std::size_t kSectionGutter = KeywordOf(PageSide::Gutter, WordScope::Section);

// A forced Portrait counts too, so sizes are written even for a page that already stands upright.
bool Forced(const PageRequest& request) { return request.orientation != PageOrientation::Keep; }

// Landscape as request forces it, or as the page's own stands.
bool WantedLandscape(const PageRequest& request, bool ownLandscape)
{
    // With Portrait forced both halves are false and ownLandscape has no say: 15840 by 12240 comes
    // out as 12240 by 15840.
    return request.orientation == PageOrientation::Landscape ||
        (request.orientation == PageOrientation::Keep && ownLandscape);
}

}  // namespace

std::size_t SourceOf(const PageTwips& twips, std::size_t index)
{
    // Asks whether the word is present, not what it holds: a written 0 is in force and hides the
    // document word.
    if (twips[index])
        return index;
    const std::size_t fallback = SectionFallback(index);
    return twips[fallback] ? fallback : index;
}

std::int32_t InForce(const PageTwips& twips, std::size_t index)
{
    const std::size_t source = SourceOf(twips, index);
    // When neither word is written, source is index itself, so the default is the section
    // keyword's own.
    return twips[source].value_or(MarginKeywords[source].readerTwips);
}

Sides Turned(bool landscape, Sides sides)
{
    const std::int32_t shorter = std::min(sides.width, sides.height), longer = std::max(sides.width, sides.height);
    return landscape ? Sides{longer, shorter} : Sides{shorter, longer};
}

Sides PortraitSides(std::optional<std::int32_t> width, std::optional<std::int32_t> height, Sides own)
{
    // Callers still have to pass the result through Turned, since it can be wide: for own 16838 by
    // 11906 and width 16838 alone, portrait is 11906 by 16838, the width matches its height, and
    // 16838 by 11906 is returned.
    const Sides portrait = Turned(false, own);
    if (width && height)
        return {*width, *height};
    if (width)
        return {*width, *width == portrait.height ? portrait.width : portrait.height};
    if (height)
        return {*height == portrait.width ? portrait.height : portrait.width, *height};
    return portrait;
}

Sides PaperOf(const PageTwips& twips) { return {InForce(twips, kPaperW), InForce(twips, kPaperH)}; }

namespace {

Sides SectionSizeOf(const PageTwips& twips) { return {InForce(twips, kSectionW), InForce(twips, kSectionH)}; }

// Strictly wider: a square page counts as portrait.
bool IsWide(Sides sides) { return sides.width > sides.height; }

}  // namespace

bool IsLandscape(const SectionPage& section) { return IsWide(SectionSizeOf(section.twips)); }

ContradictingFlags FlagsAgainstSizes(const SectionPage& section)
{
    // Each flag is held against its own pair of sizes; a section without sizes is judged by the
    // paper's, through InForce.
    return {section.documentLandscape && !IsWide(PaperOf(section.twips)),
        section.sectionLandscape && !IsWide(SectionSizeOf(section.twips))};
}

bool WritesPaperSize(const PageRequest& request)
{
    return Forced(request) || request.twips[kPaperW] || request.twips[kPaperH];
}

bool WritesSectionSize(const PageRequest& request)
{
    // A paper size asked alone does not count here, so a section's own size words then stay as
    // they are.
    return Forced(request) || request.twips[kSectionW] || request.twips[kSectionH];
}

Sides CompletedPaper(std::optional<std::int32_t> width, std::optional<std::int32_t> height, const PageRequest& request)
{
    // Missing sides are filled in before the orientation is judged, so a document with no paper
    // words counts as portrait Letter.
    const Sides own{
        width.value_or(MarginKeywords[kPaperW].readerTwips), height.value_or(MarginKeywords[kPaperH].readerTwips)};
    const auto& t = request.twips;
    return Turned(WantedLandscape(request, IsWide(own)), PortraitSides(t[kPaperW], t[kPaperH], own));
}

Sides CompletedSection(
    std::optional<std::int32_t> width, std::optional<std::int32_t> height, Sides copyPaper, const PageRequest& request)
{
    // Filled in side by side: a width of 17000 without a height, on a paper of 11906 by 16838,
    // gives 17000 by 16838, which is landscape.
    const Sides own{width.value_or(copyPaper.width), height.value_or(copyPaper.height)};
    const auto& t = request.twips;
    return Turned(WantedLandscape(request, IsWide(own)),
        PortraitSides(t[kSectionW] ? t[kSectionW] : t[kPaperW], t[kSectionH] ? t[kSectionH] : t[kPaperH], own));
}

PageTwips RewrittenPage(const PageTwips& current, const PageTwips& desired)
{
    PageTwips page;
    // Both must be present: a desired value for a word the page lacks is dropped, not added.
    for (std::size_t i = 0; i < MarginCount; ++i)
        page[i] = current[i] && desired[i] ? desired[i] : current[i];
    return page;
}

WrittenPage CompletedPage(const SectionPage& section, const PageRequest& request)
{
    WrittenPage page;
    const auto& t = request.twips;
    for (std::size_t i = 0; i < MarginCount; ++i) {
        // A replaceOnly value needs a word to replace; this is how the gutter of 0 from
        // WithoutGutter stays off pages that have no gutter word.
        page.written[i] = t[i] && (!request.replaceOnly[i] || section.twips[i]);
        page.twips[i] = page.written[i] ? t[i] : section.twips[i];
    }
    Sides paper{InForce(section.twips, kPaperW), InForce(section.twips, kPaperH)};
    if (WritesPaperSize(request)) {
        // Overrides what the loop stored for the pair. Width 11906 asked on a paper of 15840 by
        // 12240 becomes portrait 11906 by 15840, then turned 15840 by 11906.
        paper = CompletedPaper(section.twips[kPaperW], section.twips[kPaperH], request);
        page.twips[kPaperW] = paper.width;
        page.twips[kPaperH] = paper.height;
        // Both sides share one answer, and within this branch exactly one of written and turned
        // holds: written if a side was asked, turned if only the orientation was forced.
        page.written[kPaperW] = page.written[kPaperH] = t[kPaperW] || t[kPaperH];
        page.turned[kPaperW] = page.turned[kPaperH] = !page.written[kPaperW];
    }
    if (WritesSectionSize(request)) {
        // Takes the paper as this write leaves it, so a section without its own size follows the
        // new paper, not the old one.
        const Sides size = CompletedSection(section.twips[kSectionW], section.twips[kSectionH], paper, request);
        page.twips[kSectionW] = size.width;
        page.twips[kSectionH] = size.height;
        page.written[kSectionW] = page.written[kSectionH] = t[kSectionW] || t[kSectionH];
        page.turned[kSectionW] = page.turned[kSectionH] = !page.written[kSectionW];
    }
    // Tests whether mirror is set, not its value: false clears the top gutter as true does.
    page.gutterTop = section.gutterTop && !request.mirror;
    return page;
}

PageRequest WithoutGutter(PageRequest request)
{
    const auto asked = [&](PageSide side) {
        return request.twips[KeywordOf(side, WordScope::Document)] ||
            request.twips[KeywordOf(side, WordScope::Section)];
    };
    // A bottom margin alone changes nothing, as GutterSide never names the bottom. A second call
    // also returns the request unchanged, because the 0 set by the first counts as a gutter asked.
    if (asked(PageSide::Gutter) || !(asked(PageSide::Left) || asked(PageSide::Right) || asked(PageSide::Top)))
        return request;
    for (const std::size_t gutter : {kGutter, kSectionGutter}) {
        request.twips[gutter] = 0;
        request.replaceOnly[gutter] = true;
    }
    return request;
}

std::optional<ReaderSplit> ReaderSplitOf(const PageTwips& twips, std::size_t index)
{
    const std::size_t source = SourceOf(twips, index);
    const MarginKeyword& keyword = MarginKeywords[source];
    // Looks at the source but reports index, so a document gutter of 1440 is reported for the
    // section keyword as well.
    if (keyword.side == PageSide::Gutter && InForce(twips, index) != 0)
        return ReaderSplit{index, InForce(twips, index), 0, false};
    if (!twips[source] && keyword.readerTwips != keyword.wordTwips)
        return ReaderSplit{index, keyword.readerTwips, keyword.wordTwips, true};
    const std::size_t paper = SectionFallback(index);
    // Compares with the paper's default, as the paper word is missing: a section width of 11906
    // differs from 12240, while one of 12240 makes no split.
    if (IsSizeKeyword(index) && paper != index && twips[index] && !twips[paper] &&
        *twips[index] != InForce(twips, paper))
        return ReaderSplit{index, *twips[index], InForce(twips, paper), false};
    return std::nullopt;
}

LaidOutPage LayOut(const PageTwips& twips)
{
    const auto side = [&](PageSide which) {
        // MarginCount stands for no such keyword and must not be used as an index, hence the turn
        // to the document scope.
        const std::size_t section = KeywordOf(which, WordScope::Section);
        return InForce(twips, section != MarginCount ? section : KeywordOf(which, WordScope::Document));
    };
    return {{side(PageSide::Width), side(PageSide::Height)}, side(PageSide::Left), side(PageSide::Right),
        side(PageSide::Top), side(PageSide::Bottom), side(PageSide::Header), side(PageSide::Footer)};
}

LaidOutPage LayOut(const SectionPage& section)
{
    LaidOutPage page = LayOut(section.twips);
    // The section's gutter replaces the document's and is not added to it: 300 in the document and
    // 200 in the section widen by 200.
    const std::int32_t gutter = InForce(section.twips, kSectionGutter);
    const PageSide side = GutterSide(section);
    (side == PageSide::Top ? page.top : side == PageSide::Right ? page.right : page.left) += gutter;
    return page;
}

PageSide GutterSide(const SectionPage& section)
{
    // The top wins when both flags are set.
    return section.gutterTop ? PageSide::Top : section.rtlGutter ? PageSide::Right : PageSide::Left;
}

namespace {

// The value Word lays out for keyword index: as InForce, with Word's
// default where the page lacks it.
std::int32_t InForceForWord(const PageTwips& twips, std::size_t index)
{
    const std::size_t source = SourceOf(twips, index);
    return twips[source].value_or(MarginKeywords[source].wordTwips);
}

// Works in 64 bits so that INT32_MIN can be negated.
std::int64_t SizeOf(std::int64_t twips) { return twips < 0 ? -twips : twips; }

// The two sides of a margin pair, first and second, moved by half of change
// each (the odd twip on the second), so that the opposite change moves them
// back; counted by their size, each keeps its sign. A side that would go
// below 0 stays at 0 and gives the rest to the other.
std::pair<std::int64_t, std::int64_t> Shared(std::int32_t first, std::int32_t second, std::int64_t change)
{
    // Division rounds toward zero, so opposite changes split into opposite parts: -335 gives -167
    // and -168, 335 gives 167 and 168.
    const std::int64_t half = change / 2;
    std::int64_t a = SizeOf(first) + half, b = SizeOf(second) + change - half;
    // For 100 and 2000 with change -334, a is -67 and b 1833, which become 0 and 1766. The caller
    // has checked that the block fits, so the sum is not negative and the other side can bear the
    // rest.
    if (a < 0) {
        b += a;
        a = 0;
    } else if (b < 0) {
        a += b;
        b = 0;
    }
    return {first < 0 ? -a : a, second < 0 ? -b : b};
}

bool FitsInt(std::int64_t twips) { return twips >= INT32_MIN && twips <= INT32_MAX; }

}  // namespace

KeptBlock KeptTextBlock(const SectionPage& section, const PageRequest& request)
{
    KeptBlock kept;
    const PageTwips& t = section.twips;
    const auto word = [&](PageSide side) { return InForceForWord(t, KeywordOf(side, WordScope::Section)); };
    for (const PageSide side : {PageSide::Left, PageSide::Right})
        if (const auto split = ReaderSplitOf(t, KeywordOf(side, WordScope::Section)); split && split->wordAgrees)
            kept.splits.push_back(*split);
    const Sides own = LayOut(t).size;
    const std::int32_t left = word(PageSide::Left), right = word(PageSide::Right), top = word(PageSide::Top),
                       bottom = word(PageSide::Bottom);
    const std::int64_t gutter = InForce(t, kSectionGutter);
    const std::int64_t ownAcross = std::int64_t{own.width} - (section.gutterTop ? 0 : gutter);
    const std::int64_t ownDown = std::int64_t{own.height} - (section.gutterTop ? gutter : 0);

    const Sides page = LayOut(CompletedPage(section, request).twips).size;
    // The page's present gutter is not carried over; this has to agree with the 0 that
    // WithKeptTextBlocks gets from WithoutGutter.
    const std::int64_t newGutter = request.twips[kSectionGutter].value_or(request.twips[kGutter].value_or(0));
    const bool newGutterTop = section.gutterTop && !request.mirror;
    const std::int64_t across = std::int64_t{page.width} - (newGutterTop ? 0 : newGutter);
    const std::int64_t down = std::int64_t{page.height} - (newGutterTop ? newGutter : 0);

    const std::int64_t blockWidth = ownAcross - SizeOf(left) - SizeOf(right);
    const std::int64_t blockHeight = ownDown - SizeOf(top) - SizeOf(bottom);
    const auto clamp = [](std::int64_t twips) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(twips, INT32_MIN, INT32_MAX));
    };
    // Set before the checks, so that a caller has the figures even when no margins come back.
    // Clamping touches only these reported sizes; the checks use the full values.
    kept.block = {clamp(blockWidth), clamp(blockHeight)};
    kept.room = {clamp(across), clamp(down)};
    // Margins that already overlap, leaving a negative block, are refused as well.
    if (blockWidth < 0 || blockHeight < 0 || blockWidth > across || blockHeight > down)
        return kept;
    const auto [newLeft, newRight] = Shared(left, right, across - ownAcross);
    const auto [newTop, newBottom] = Shared(top, bottom, down - ownDown);
    // Follows the change in the top margin's size: with the top going from 1440 to 1939, 720
    // becomes 1219. A distance held at 0 here would not come back on the return trip.
    const std::int64_t header = std::max<std::int64_t>(
        0, InForce(t, KeywordOf(PageSide::Header, WordScope::Section)) + SizeOf(newTop) - SizeOf(top));
    const std::int64_t footer = std::max<std::int64_t>(
        0, InForce(t, KeywordOf(PageSide::Footer, WordScope::Section)) + SizeOf(newBottom) - SizeOf(bottom));
    for (const std::int64_t twips : {newLeft, newRight, newTop, newBottom, header, footer})
        if (!FitsInt(twips))
            return kept;
    kept.margins = SectionMargins{static_cast<std::int32_t>(newLeft), static_cast<std::int32_t>(newRight),
        static_cast<std::int32_t>(newTop), static_cast<std::int32_t>(newBottom), static_cast<std::int32_t>(header),
        static_cast<std::int32_t>(footer)};
    return kept;
}

PageRequest WithKeptTextBlocks(PageRequest request, std::vector<SectionMargins> margins)
{
    request.sectionMargins = std::move(margins);
    // Needs at least one entry, since front() of an empty vector is undefined.
    const SectionMargins& first = request.sectionMargins.front();
    for (const WordScope scope : {WordScope::Document, WordScope::Section}) {
        request.twips[KeywordOf(PageSide::Left, scope)] = first.left;
        request.twips[KeywordOf(PageSide::Right, scope)] = first.right;
        request.twips[KeywordOf(PageSide::Top, scope)] = first.top;
        request.twips[KeywordOf(PageSide::Bottom, scope)] = first.bottom;
    }
    request.twips[KeywordOf(PageSide::Header, WordScope::Section)] = first.header;
    request.twips[KeywordOf(PageSide::Footer, WordScope::Section)] = first.footer;
    // Comes last because WithoutGutter looks for margins asked, which the lines above have just
    // set.
    return WithoutGutter(request);
}

bool MirrorsInLibreOffice(const SectionPage& section) { return section.documentMirror; }

// Differs from MirrorsInLibreOffice just where sectionMirror is set without documentMirror.
bool MirrorsInWord(const SectionPage& section) { return section.documentMirror || section.sectionMirror; }

}  // namespace tavirel
