#include "app/rules/FieldRules.h"

#include "convert/Error.h"

namespace tavirel {

std::u16string TwipsProblem(const std::u16string& text, const NumberFormat& numbers)
{
    if (text.empty())
        return {};
    try {
        // The centimetre text must read back: not from 1 000,00 cm up.
        CmTextToTwips(TwipsToCmText(TextToInteger(text), numbers), numbers);
    } catch (const Error& error) {
        return DisplayMessage(error.message());
    }
    return {};
}

std::u16string CmProblem(const std::u16string& text, const NumberFormat& numbers)
{
    if (text.empty())
        return {};
    try {
        CmTextToTwips(TwipsToCmText(CmTextToTwips(text, numbers), numbers), numbers);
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
    return TwipsText(CmTextToTwips(cmText, numbers));
}

SettlePlan SettleTwips(const std::u16string& twipsText, const NumberFormat& numbers)
{
    SettlePlan plan;
    if (twipsText.empty())
        return plan;
    try {
        const std::u16string cm = TwipsToCmText(TextToInteger(twipsText), numbers);
        plan.steps.push_back({SettleStep::Field::Cm, cm});
        plan.steps.push_back({SettleStep::Field::Twips, TwipsText(CmTextToTwips(cm, numbers))});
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
        const std::int32_t twips = CmTextToTwips(cmText, numbers);
        plan.steps.push_back({SettleStep::Field::Twips, TwipsText(twips)});
        const std::u16string cm = TwipsToCmText(twips, numbers);
        plan.steps.push_back({SettleStep::Field::Cm, cm});
        plan.steps.push_back({SettleStep::Field::Twips, TwipsText(CmTextToTwips(cm, numbers))});
    } catch (const Error& error) {
        plan.failure = error;
    }
    return plan;
}

}  // namespace tavirel
