#pragma once
// The current values of a document as the user sees them, the tokens they
// record, and the changes that bring the desired values into a copy.

#include <array>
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

// One keyword's value as shown from a whole reading (ScanResult): its text,
// the digits as the document writes them, " TWIPS :", the centimetre text and
// " cm" ("12240 TWIPS :21,59 cm"; empty when the value is missing or
// damaged), the message of a damaged value, and whether the value stands
// only inside destinations, where no reader uses it.
struct ShownValue {
    std::u16string text;
    std::u16string damage;  // DamagedValueMessage, or empty
    bool onlyInDestination = false;
};

// Records the token of a valid value. A damaged value raises nothing: its
// message is in damage and no token is recorded for it. Never raises.
ShownValue ShowOne(const ScanResult& found, std::size_t index, const NumberFormat& numbers, MarginTokens& tokens);

// The tokens of a whole reading: the digits of each valid value, as ShowOne
// records them, without showing anything. Never raises.
MarginTokens TokensOf(const ScanResult& found);

// "\margl : '99999999999…' n'est pas une valeur entière correcte": the
// control word, then what was written, cut with "…" when longer.
std::u16string DamagedValueMessage(std::size_t index, const PageValue& value);

// The digits a document receives: plain decimal twips ("1418", "-567"), or
// the empty text where the document keeps its own number.
struct DesiredDigits {
    PerKeyword<std::string> digits;
};

// Each recorded token becomes its control word followed by the desired value.
DigitsChanges ChangesFor(const MarginTokens& tokens, const DesiredDigits& desired);

}  // namespace tavirel
