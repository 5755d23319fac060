#include "engine/PageDecision.h"

namespace tavirel {

PageDecision::PageDecision(const PageRequest& request) : request_(request)
{
    paperSize_ = WritesPaperSize(request);
    sectionSize_ = WritesSectionSize(request);
    for (std::size_t k = 0; k < MarginCount; ++k)
        replaces_[k] = request.twips[k] || (IsPaperSize(k) && paperSize_) || (IsSectionSize(k) && sectionSize_);
}

std::int32_t PageDecision::Twips(std::size_t k) const
{
    switch (k) {
    case PaperW:
        return paper_.width;
    case PaperH:
        return paper_.height;
    case PgW:
        return section_.width;
    case PgH:
        return section_.height;
    default:
        return *request_.twips[k];
    }
}

void PageDecision::Decide(const OwnPage& own, bool header)
{
    // Paper words in a later section's run (as some writers start a
    // landscape section) are that section's paper, and those after it.
    if (header || own.paperInRun)
        paper_ = CompletedPaper(own.paperW, own.paperH, request_);
    section_ = CompletedSection(own.sectionW, own.sectionH, paper_, request_);
    // The header's paper stands as the first section's page, which a reader
    // that takes only the paper lays out.
    if (header && request_.orientation == PageOrientation::Keep && (own.sectionW || own.sectionH))
        paper_ = Turned(section_.width > section_.height, paper_);
}

}  // namespace tavirel
