#pragma once
// The page complete mode gives a run of properties: the sizes and the
// orientation written, as the page model decides them (page/Page.h).
// Internal to the engine: the complete writer asks it.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/CompleteWriter.h"
#include "page/Page.h"

namespace tavirel {

// What the document itself writes of the page, as far as the writer has
// read: the header's paper and flag, and the current section's size and flag.
struct OwnPage {
    std::optional<std::int32_t> paperW, paperH;  // "\paperw", "\paperh" as last written
    bool paperInRun = false;  // the run writes one of them
    std::optional<std::int32_t> sectionW, sectionH;  // "\pgwsxn", "\pghsxn" of the section
};

// Contract: built from the request, it tells which keywords are written
// (Replaces) and with which value (Twips). The values of the page sizes hang
// on the run: Decide(own, header) fixes them from what the run's document
// wrote, the paper when header is true (the document's header, with the
// first section, whose own size turns the paper as it stands), then the
// section's; until the first Decide they
// are those of a reader's default page. Which flag a decided run carries
// follows from its sizes (PaperIsLandscape, SectionIsLandscape).
class PageDecision {
public:
    explicit PageDecision(const PageRequest& request);

    // Whether the paper size ("\paperw", "\paperh") is written, and each section's.
    bool paperSizeWritten() const { return paperSize_; }
    bool sectionSizeWritten() const { return sectionSize_; }

    // Whether every occurrence of keyword k that readers apply is written anew.
    bool Replaces(std::size_t k) const { return replaces_[k]; }
    // Whether keyword k is added where a run lacks it.
    bool Adds(std::size_t k) const { return replaces_[k] && !request_.replaceOnly[k]; }
    // Mirror margins on or off, or nothing to keep the document's.
    std::optional<bool> Mirror() const { return request_.mirror; }
    // Each section's own margins, or none (see PageRequest::sectionMargins).
    const std::vector<SectionMargins>& SectionMarginsAsked() const { return request_.sectionMargins; }
    // The value written for keyword k, which Replaces.
    std::int32_t Twips(std::size_t k) const;
    bool PaperIsLandscape() const { return paper_.width > paper_.height; }
    bool SectionIsLandscape() const { return section_.width > section_.height; }

    void Decide(const OwnPage& own, bool header);

    // The page sizes' keywords.
    static constexpr std::size_t PaperW = KeywordOf(PageSide::Width, WordScope::Document);
    static constexpr std::size_t PaperH = KeywordOf(PageSide::Height, WordScope::Document);
    static constexpr std::size_t PgW = KeywordOf(PageSide::Width, WordScope::Section);
    static constexpr std::size_t PgH = KeywordOf(PageSide::Height, WordScope::Section);
    static bool IsPaperSize(std::size_t k) { return k == PaperW || k == PaperH; }
    static bool IsSectionSize(std::size_t k) { return k == PgW || k == PgH; }

private:
    const PageRequest& request_;
    bool paperSize_ = false;
    bool sectionSize_ = false;
    PerKeyword<bool> replaces_{};
    Sides paper_ = PaperOf({});
    Sides section_ = PaperOf({});
};

}  // namespace tavirel
