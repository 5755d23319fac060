#include "engine/PageDecision.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace tavirel {
namespace {

using Sides = std::pair<std::int32_t, std::int32_t>;

Sides Turned(bool landscape, std::int32_t w, std::int32_t h)
{
    return landscape ? Sides{std::max(w, h), std::min(w, h)} : Sides{std::min(w, h), std::max(w, h)};
}
Sides Turned(bool landscape, Sides sides) { return Turned(landscape, sides.first, sides.second); }

// The two sides of a page asked as a portrait page's width and height,
// either of which may be left to the page's own sides (w, h). A side asked
// alone replaces the page's side of the same kind, unless the page already
// has a side of that length: so a page written before, even one whose side
// asked turned out its longer one, reads back the same.
Sides PortraitSides(
    std::optional<std::int32_t> width, std::optional<std::int32_t> height, std::int32_t w, std::int32_t h)
{
    const auto [shorter, longer] = Turned(false, w, h);
    if (width && height)
        return {*width, *height};
    if (width)
        return {*width, *width == longer ? shorter : longer};
    if (height)
        return {*height == shorter ? longer : shorter, *height};
    return {shorter, longer};
}

}  // namespace

PageDecision::PageDecision(const PageRequest& request) : request_(request)
{
    const auto& t = request.twips;
    const bool forced = request.orientation != PageOrientation::Keep;
    paperSize_ = forced || t[PaperW] || t[PaperH];
    sectionSize_ = forced || t[PgW] || t[PgH];
    for (std::size_t k = 0; k < MarginCount; ++k)
        replaces_[k] = t[k] || (IsPaperSize(k) && paperSize_) || (IsSectionSize(k) && sectionSize_);
}

std::int32_t PageDecision::Twips(std::size_t k) const
{
    switch (k) {
    case PaperW:
        return paperW_;
    case PaperH:
        return paperH_;
    case PgW:
        return sectionW_;
    case PgH:
        return sectionH_;
    default:
        return *request_.twips[k];
    }
}

void PageDecision::Decide(const OwnPage& own, bool header)
{
    const auto& t = request_.twips;
    const PageOrientation policy = request_.orientation;
    if (header) {
        const std::int32_t w = own.paperW.value_or(kReaderPaperW), h = own.paperH.value_or(kReaderPaperH);
        const bool landscape =
            policy == PageOrientation::Landscape || (policy == PageOrientation::Keep && (own.landscape || w > h));
        std::tie(paperW_, paperH_) = Turned(landscape, PortraitSides(t[PaperW], t[PaperH], w, h));
    }
    // A section without a size of its own takes the paper's, as the copy
    // carries it.
    const std::int32_t w = own.sectionW.value_or(paperW_), h = own.sectionH.value_or(paperH_);
    // The document's flag turns only the sections that take their size
    // from the paper: the one it adds to a landscape paper must not turn
    // a portrait section of its own when the copy is written again.
    const bool ownSize = own.sectionW || own.sectionH;
    const bool landscape = policy == PageOrientation::Landscape ||
        (policy == PageOrientation::Keep && (own.sectionLandscape || (own.landscape && !ownSize) || w > h));
    std::tie(sectionW_, sectionH_) =
        Turned(landscape, PortraitSides(t[PgW] ? t[PgW] : t[PaperW], t[PgH] ? t[PgH] : t[PaperH], w, h));
}

}  // namespace tavirel
