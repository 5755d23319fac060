#pragma once
#include <cstddef>

namespace tavirel {

// The code units lexed at a time; a construct may be cut at this boundary.
inline constexpr std::size_t LexingPieceUnits = std::size_t{1} << 18;

}  // namespace tavirel
