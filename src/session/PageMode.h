#pragma once
// How a copy receives the desired values, shared by the window and the
// command line: today's exact rewrite, or the complete page.

#include "engine/DocumentStream.h"

namespace tavirel {

enum class ApplyMode {
    // Each number the document writes that equals the first section's value
    // takes the desired value; nothing is added, a damaged value stays as it
    // is (WriteRewritten).
    Rewrite,
    // Every section receives every desired value, missing words are added
    // and the orientation flags agree with the sizes (WriteCompleted).
    Complete,
};

struct PageMode {
    ApplyMode apply = ApplyMode::Rewrite;
    // Complete only: each section keeps its orientation, or one for all.
    PageOrientation orientation = PageOrientation::Keep;
    bool operator==(const PageMode&) const = default;
};

}  // namespace tavirel
