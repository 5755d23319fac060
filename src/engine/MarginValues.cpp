/*
 * Turns a finished reading of a document into what is shown and what gets rewritten. A valid value
 * yields its display text and a token, its digits as the document writes them. Those tokens,
 * paired with the desired digits, become the changes for a copy.
 */
#include "engine/MarginValues.h"

#include "convert/Error.h"
#include "convert/Translation.h"

namespace tavirel {

// Sets the token of a valid value only; a missing or damaged one leaves the entry as it was, so
// tokens reused for another document must be cleared first.
ShownValue ShowOne(const ScanResult& found, std::size_t index, const NumberFormat& numbers, MarginTokens& tokens)
{
    ShownValue shown;
    const PageValue& value = found.values.at(index);
    shown.onlyInDestination = found.onlyInDestination.at(index);
    if (value.state == PageValue::State::Damaged) {
        shown.damage = DamagedValueMessage(index, value);
        return shown;
    }
    if (value.state == PageValue::State::Valid) {
        const std::u16string text(value.digits.begin(), value.digits.end());  // ASCII
        const std::int32_t twips = TextToInteger(text);  // a valid value is always a whole number
        tokens.digits[index] = value.digits;
        shown.text = text + u" TWIPS :" + TwipsToCmText(twips, numbers) + u" cm";
    }
    return shown;
}

std::u16string DamagedValueMessage(std::size_t index, const PageValue& value)
{
    const std::string_view word = MarginKeywords.at(index).controlWord;
    std::u16string written(value.digits.begin(), value.digits.end());  // ASCII
    if (value.cut)
        written += u'…';
    return std::u16string(word.begin(), word.end()) + u" : " +
        FormatMessage(Tr(u"'%s' n'est pas une valeur entière correcte"), written);
}

MarginTokens TokensOf(const ScanResult& found)
{
    MarginTokens tokens;
    for (std::size_t i = 0; i < MarginCount; ++i)
        if (found.values[i].state == PageValue::State::Valid)
            tokens.digits[i] = found.values[i].digits;
    return tokens;
}

DigitsChanges ChangesFor(const MarginTokens& tokens, const DesiredDigits& desired)
{
    DigitsChanges changes;
    // An empty text on either side means no change. "1418" paired with "567" changes occurrences
    // written exactly 1418, not 01418.
    for (std::size_t i = 0; i < MarginCount; ++i)
        changes[i] = {tokens.digits[i], desired.digits[i]};
    return changes;
}

}  // namespace tavirel
