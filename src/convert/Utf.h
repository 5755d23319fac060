#pragma once
// Conversions between the UTF-16 text the tool works in and UTF-8 (file paths,
// terminal output). Malformed input is replaced by U+FFFD, never rejected.

#include <string>
#include <string_view>

namespace tavirel {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

}  // namespace tavirel
