#pragma once
// How a copy receives the desired values, shared by the window and the
// command line: today's exact rewrite, or the complete page.

#include <optional>
#include <string_view>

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
    // Complete only: mirror margins ("\margmirror") on or off; nothing
    // keeps the document's.
    std::optional<bool> mirror;
    // Complete only: each section's margins keep its text block on the
    // paper asked (see KeptTextBlock) instead of the margins asked.
    bool keepTextBlock = false;
    bool operator==(const PageMode&) const = default;
};

// The orientations as the settings file and the command line name them.
struct NamedOrientation {
    std::string_view name;
    PageOrientation orientation;
};
inline constexpr NamedOrientation OrientationNames[] = {
    {"keep", PageOrientation::Keep},
    {"portrait", PageOrientation::Portrait},
    {"landscape", PageOrientation::Landscape},
};

// The orientation named name ("keep", "portrait" or "landscape"); nothing
// for any other text.
constexpr std::optional<PageOrientation> OrientationNamed(std::string_view name)
{
    for (const NamedOrientation& known : OrientationNames)
        if (known.name == name)
            return known.orientation;
    return std::nullopt;
}

// The name of orientation, as OrientationNamed reads it.
constexpr std::string_view OrientationNameOf(PageOrientation orientation)
{
    for (const NamedOrientation& known : OrientationNames)
        if (known.orientation == orientation)
            return known.name;
    return OrientationNames[0].name;
}

// Mirror margins as the settings file names them: "keep" (the document's),
// "on" or "off".
constexpr std::string_view MirrorNameOf(std::optional<bool> mirror)
{
    return !mirror ? "keep" : *mirror ? "on" : "off";
}

// The mirror margins named name, as MirrorNameOf writes them; any other text
// keeps the document's.
constexpr std::optional<bool> MirrorNamed(std::string_view name)
{
    if (name == "on" || name == "off")
        return name == "on";
    return std::nullopt;
}

}  // namespace tavirel
