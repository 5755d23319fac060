#pragma once
// The current values of a document as the user sees them, the tokens they
// record, and the changes that bring the desired values into a copy.

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "convert/Conversions.h"
#include "engine/DocumentStream.h"
#include "keywords/MarginKeywords.h"

namespace tavirel {

// The digits text recorded for each keyword when its current value was read
// (the token rewritten later is the control word followed by these digits),
// or the empty text when none was.
struct MarginTokens {
    PerKeyword<std::string> digits;

    std::string token(std::size_t index) const
    {
        return digits[index].empty() ? std::string() : std::string(MarginKeywords[index].controlWord) + digits[index];
    }
};

// Receives the shown text of each current value in keyword order: the digits
// as the document writes them, " TWIPS :", the centimetre text and " cm"; the
// empty text when the document has no value for the keyword.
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

// The values a document receives: plain decimal twips ("1418", "-567"), or
// the empty text where the document keeps its own number.
struct DesiredValues {
    PerKeyword<std::string> twips;
};

// The value a keyword holds in a rewritten copy: applying only replaces a
// number the document writes, so a keyword the document has takes its desired
// value where one is set and keeps its own otherwise, and a keyword it lacks
// stays unset. (ChangesFor and WriteRewritten follow the same rule.)
template <class Value>
std::optional<Value> ValueAfterApply(const std::optional<Value>& current, const std::optional<Value>& desired)
{
    return current && desired ? desired : current;
}

// Each recorded token becomes its control word followed by the desired value.
DigitsChanges ChangesFor(const MarginTokens& tokens, const DesiredValues& values);

}  // namespace tavirel
