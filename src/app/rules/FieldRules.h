#pragma once
// The rules of a row's paired fields, twips and centimetres, without Qt: when
// a typed text is a problem, and what the other field follows while the user
// types. The window's MarginRow only applies them to its widgets.

#include <optional>
#include <string>

#include "convert/Conversions.h"

namespace tavirel {

// The message settling a twips text would raise, as the error display shows
// it; the empty text when it settles (an empty text settles on nothing).
// Never raises: the centimetre text of the value must also read back (not
// from 1 000,00 cm up).
std::u16string TwipsProblem(const std::u16string& text, const NumberFormat& numbers);

// The same for a centimetre text.
std::u16string CmProblem(const std::u16string& text, const NumberFormat& numbers);

// What the centimetre field shows while the twips text is typed; nothing when
// the text is empty or a problem (the centimetres keep their last value).
std::optional<std::u16string> CmFollowing(const std::u16string& twipsText, const NumberFormat& numbers);

// What the twips field shows while the centimetre text is typed; nothing when
// the text is empty or a problem.
std::optional<std::u16string> TwipsFollowing(const std::u16string& cmText, const NumberFormat& numbers);

}  // namespace tavirel
