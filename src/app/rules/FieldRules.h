#pragma once
// The rules of a row's paired fields, twips and centimetres, without Qt: when
// a typed text is a problem, and what the other field follows while the user
// types. The window's MarginRow only applies them to its widgets.

#include <optional>
#include <string>
#include <vector>

#include "convert/Conversions.h"
#include "convert/Error.h"

namespace tavirel {

// CmTextToTwips taking a decimal point or a decimal comma whatever the locale,
// as tavirel-cli does; its message names the text as typed.
std::int32_t CmTextToTwipsEitherSeparator(const std::u16string& text, const NumberFormat& numbers);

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

// One write of a settle: the text a field of the row gets.
struct SettleStep {
    enum class Field { Twips, Cm };
    Field field;
    std::u16string text;

    bool operator==(const SettleStep&) const = default;
};

// What settling a field writes, in order, as the chain of a program write
// settles it, and the error that stopped it after the steps before it: the
// row writes each step, then raises the error.
struct SettlePlan {
    std::vector<SettleStep> steps;
    std::optional<Error> failure;
};

// Settling a twips text: the centimetre text of its value, then the value
// itself in plain decimal: the twips stay exactly as typed, the centimetres
// show them rounded. Nothing for the empty text. Never raises but for memory.
SettlePlan SettleTwips(const std::u16string& twipsText, const NumberFormat& numbers);

// Settling a centimetre text: its twips value, the centimetre text of that
// value, then the twips value of that text. Nothing for the empty text.
SettlePlan SettleCm(const std::u16string& cmText, const NumberFormat& numbers);

}  // namespace tavirel
