#pragma once
// The desired values as the window's fields hold them while they are typed,
// read as twips without Qt: the page preview and the window's page checks
// take them from here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "keywords/MarginKeywords.h"
#include "page/Page.h"

namespace tavirel {

// One text per keyword in MarginKeywords order: twips as typed, or the digits
// a document writes; the empty text where there is none.
using PageTexts = PerKeyword<std::u16string>;

// The value of a twips text read as TextToInteger reads it; nothing for the
// empty text or a text that is not a whole number (one still being typed).
std::optional<std::int32_t> TwipsValue(std::u16string_view text);

// TwipsValue of each text.
PageTwips ReadPageValues(const PageTexts& texts);

}  // namespace tavirel
