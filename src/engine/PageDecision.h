#pragma once
// The page complete mode gives a run of properties: the sizes and the
// orientation written. Internal to the engine; the complete writer asks it
// and nothing else decides a page.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/CompleteWriter.h"

namespace tavirel {

// What the document itself writes of the page, as far as the writer has
// read: the header's paper and flag, and the current section's size and flag.
struct OwnPage {
    std::optional<std::int32_t> paperW, paperH;  // "\paperw", "\paperh" of the header
    std::optional<std::int32_t> sectionW, sectionH;  // "\pgwsxn", "\pghsxn" of the section
    bool landscape = false;  // "\landscape" in the header
    bool sectionLandscape = false;  // "\lndscpsxn" in force in the section
};

// Contract: built from the request, it tells which keywords are written
// (Replaces) and with which value (Twips). The values of the page sizes hang
// on the run: Decide(own, header) fixes them from what the run's document
// wrote, the paper when header is true (the document's header, with the
// implicit first section), then the section's; until the first Decide they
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
    // The value written for keyword k, which Replaces.
    std::int32_t Twips(std::size_t k) const;
    bool PaperIsLandscape() const { return paperW_ > paperH_; }
    bool SectionIsLandscape() const { return sectionW_ > sectionH_; }

    void Decide(const OwnPage& own, bool header);

    // The page sizes' keywords.
    static constexpr std::size_t PaperW = 0, PaperH = 1, PgW = 8, PgH = 9;
    static bool IsPaperSize(std::size_t k) { return k == PaperW || k == PaperH; }
    static bool IsSectionSize(std::size_t k) { return k == PgW || k == PgH; }

private:
    static constexpr std::int32_t kReaderPaperW = 12240, kReaderPaperH = 15840;

    const PageRequest& request_;
    bool paperSize_ = false;
    bool sectionSize_ = false;
    PerKeyword<bool> replaces_{};
    std::int32_t paperW_ = kReaderPaperW, paperH_ = kReaderPaperH;
    std::int32_t sectionW_ = kReaderPaperW, sectionH_ = kReaderPaperH;
};

}  // namespace tavirel
