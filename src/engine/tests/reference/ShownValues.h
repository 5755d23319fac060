#pragma once
// The current values read from bare digits, each shown or raising, as the
// engine's tests and the reference runs compare them. The product shows a
// whole reading with ShowOne, which raises nothing.

#include <functional>
#include <string>

#include "convert/Conversions.h"
#include "engine/DocumentStream.h"
#include "engine/MarginValues.h"

namespace tavirel {

// Receives the shown text of each current value in keyword order (see
// ShowOne); the empty text when the document has no value for the keyword.
using ShownValueReceiver = std::function<void(std::size_t index, const std::u16string& shown)>;

// The shown text of one keyword, recording its token. A keyword without
// digits shows the empty text and records nothing. Raises
// "'%s' n'est pas une valeur entière correcte" for digits that are not a
// whole number (a lone "-" included); nothing is recorded then.
std::u16string ReadOne(const FoundDigits& found, std::size_t index, const NumberFormat& numbers, MarginTokens& tokens);

// ReadOne for every keyword in order, each text reaching receiver before the
// next keyword is read; the first error stops the reading there.
void ReadAll(
    const FoundDigits& found, const NumberFormat& numbers, MarginTokens& tokens, const ShownValueReceiver& receiver);

}  // namespace tavirel
