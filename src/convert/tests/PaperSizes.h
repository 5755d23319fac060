#pragma once
// Paper formats found by their size, for tests that check the table.

#include <cstdint>
#include <optional>

#include "convert/Lengths.h"

namespace tavirel {

// The format whose portrait or landscape size is exactly width x height.
inline std::optional<PaperFormat> PaperFormatOfSize(std::int32_t width, std::int32_t height)
{
    for (const PaperFormat& format : PaperFormats)
        if ((format.widthTwips == width && format.heightTwips == height) ||
            (format.widthTwips == height && format.heightTwips == width))
            return format;
    return std::nullopt;
}

}  // namespace tavirel
