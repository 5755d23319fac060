/*
 * Turns the digits found for each keyword into the shown text and keeps them as the keyword's
 * token.
 */
#include "engine/tests/reference/ShownValues.h"

namespace tavirel {

std::u16string ReadOne(const FoundDigits& found, std::size_t index, const NumberFormat& numbers, MarginTokens& tokens)
{
    const std::optional<std::string>& digits = found.at(index);
    if (!digits || digits->empty())
        return {};
    const std::u16string text(digits->begin(), digits->end());  // ASCII
    // The conversion may raise, so it comes before the token is stored. Digits 12240 stand for
    // 21.59 cm, since 1440 twips make 2.54 cm.
    const std::int32_t twips = TextToInteger(text);
    tokens.digits[index] = *digits;
    return text + u" TWIPS :" + TwipsToCmText(twips, numbers) + u" cm";
}

void ReadAll(
    const FoundDigits& found, const NumberFormat& numbers, MarginTokens& tokens, const ShownValueReceiver& receiver)
{
    for (std::size_t i = 0; i < MarginCount; ++i)
        receiver(i, ReadOne(found, i, numbers, tokens));
}

}  // namespace tavirel
