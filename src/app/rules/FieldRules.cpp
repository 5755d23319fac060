/*
 * Turns the text of one field of a row into a problem message, into the text its partner shows, or
 * into an ordered list of writes. All of it rests on the converters raising Error for a text they
 * cannot read, and on reading the centimetre text back after formatting it. The functions used
 * during typing ask the problem check first, so a bad text yields nothing; the settling ones
 * record each step as it succeeds and keep the error beside the steps.
 */
#include "app/rules/FieldRules.h"

#include "convert/Error.h"

namespace tavirel {

std::int32_t CmTextToTwipsEitherSeparator(const std::u16string& text, const NumberFormat& numbers)
{
    std::u16string local = text;
    for (char16_t& c : local)
        if (c == u'.' || c == u',')
            c = numbers.decimalSeparator;
    // Nothing was swapped, so a second attempt would be the same conversion.
    if (local == text)
        return CmTextToTwips(text, numbers);
    try {
        return CmTextToTwips(local, numbers);
    } catch (const Error&) {
        // The message names the text as typed. It fails too: it differs only
        // by a separator that is not the locale's.
        return CmTextToTwips(text, numbers);
    }
}

std::u16string TwipsProblem(const std::u16string& text, const NumberFormat& numbers)
{
    if (text.empty())
        return {};
    try {
        // The centimetre text must read back: not from 1 000,00 cm up.
        CmTextToTwips(TwipsToCmText(TextToInteger(text), numbers), numbers);
    } catch (const Error& error) {
        // DisplayMessage adds the closing full stop, which the raw message kept in a SettlePlan
        // lacks.
        return DisplayMessage(error.message());
    }
    return {};
}

std::u16string CmProblem(const std::u16string& text, const NumberFormat& numbers)
{
    if (text.empty())
        return {};
    try {
        CmTextToTwips(TwipsToCmText(CmTextToTwipsEitherSeparator(text, numbers), numbers), numbers);
    } catch (const Error& error) {
        return DisplayMessage(error.message());
    }
    return {};
}

std::optional<std::u16string> CmFollowing(const std::u16string& twipsText, const NumberFormat& numbers)
{
    if (twipsText.empty() || !TwipsProblem(twipsText, numbers).empty())
        return std::nullopt;
    return TwipsToCmText(TextToInteger(twipsText), numbers);
}

std::optional<std::u16string> TwipsFollowing(const std::u16string& cmText, const NumberFormat& numbers)
{
    if (cmText.empty() || !CmProblem(cmText, numbers).empty())
        return std::nullopt;
    return TwipsText(CmTextToTwipsEitherSeparator(cmText, numbers));
}

SettlePlan SettleTwips(const std::u16string& twipsText, const NumberFormat& numbers)
{
    SettlePlan plan;
    if (twipsText.empty())
        return plan;
    try {
        const std::int32_t twips = TextToInteger(twipsText);
        const std::u16string cm = TwipsToCmText(twips, numbers);
        // Recorded before the read-back, so a value such as 566998 still writes 1 000,00 to the
        // centimetre field although the next line raises.
        plan.steps.push_back({SettleStep::Field::Cm, cm});
        CmTextToTwips(cm, numbers);  // the centimetres must read back
        plan.steps.push_back({SettleStep::Field::Twips, TwipsText(twips)});
    } catch (const Error& error) {
        plan.failure = error;
    }
    return plan;
}

SettlePlan SettleCm(const std::u16string& cmText, const NumberFormat& numbers)
{
    SettlePlan plan;
    if (cmText.empty())
        return plan;
    try {
        const std::int32_t twips = CmTextToTwipsEitherSeparator(cmText, numbers);
        plan.steps.push_back({SettleStep::Field::Twips, TwipsText(twips)});
        const std::u16string cm = TwipsToCmText(twips, numbers);
        plan.steps.push_back({SettleStep::Field::Cm, cm});
        // The rounded centimetres win: 21,004 gives 11909 twips, shown as 21,00, which reads back
        // as 11907.
        plan.steps.push_back({SettleStep::Field::Twips, TwipsText(CmTextToTwips(cm, numbers))});
    } catch (const Error& error) {
        plan.failure = error;
    }
    return plan;
}

}  // namespace tavirel
