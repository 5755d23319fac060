// The rules of the paired fields, without a window: which typed texts are a
// problem, and what the other field follows while the user types.

#include "app/rules/FieldRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "convert/Utf.h"

namespace tavirel {
namespace {

struct Case {
    std::string typed;
    std::string problem;  // empty: the text settles
    std::optional<std::string> other;  // what the other field follows
};

std::optional<std::string> Utf8(const std::optional<std::u16string>& text)
{
    return text ? std::optional<std::string>(ToUtf8(*text)) : std::nullopt;
}

TEST(FieldRules, TwipsTexts)
{
    const std::vector<Case> cases = {
        {"", "", std::nullopt},
        {"1418", "", "2,50"},
        {"-567", "", "-1,00"},
        {"566994", "", "999,99"},
        // 1 000,00 cm cannot be read back: no more than 999,99.
        {"567000", "'1\u00a0000,00' n'est pas une valeur en virgule flottante correcte.", std::nullopt},
        {"abc", "'abc' n'est pas une valeur entière correcte.", std::nullopt},
        {"-", "'-' n'est pas une valeur entière correcte.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ToUtf8(TwipsProblem(FromUtf8(c.typed), NumberFormat::Comma())), c.problem);
        EXPECT_EQ(Utf8(CmFollowing(FromUtf8(c.typed), NumberFormat::Comma())), c.other);
    }
}

TEST(FieldRules, CentimetreTexts)
{
    const std::vector<Case> cases = {
        {"", "", std::nullopt},
        {"2,5", "", "1417"},  // 2,5 cm is 1417,3 twips
        {"-1", "", "-567"},
        {"999,99", "", "566994"},
        {"1000", "'1\u00a0000,00' n'est pas une valeur en virgule flottante correcte.", std::nullopt},
        {"2.5", "", "1417"},
        {"2.5,1", "'2.5,1' n'est pas une valeur en virgule flottante correcte.", std::nullopt},
        {"x", "'x' n'est pas une valeur en virgule flottante correcte.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ToUtf8(CmProblem(FromUtf8(c.typed), NumberFormat::Comma())), c.problem);
        EXPECT_EQ(Utf8(TwipsFollowing(FromUtf8(c.typed), NumberFormat::Comma())), c.other);
    }
}

// A plan as "cm:3,17 twips:1800", then " !" and the failure's message.
std::string Written(const SettlePlan& plan)
{
    std::string text;
    for (const SettleStep& step : plan.steps)
        text += (text.empty() ? "" : " ") + std::string(step.field == SettleStep::Field::Cm ? "cm:" : "twips:") +
            ToUtf8(step.text);
    if (plan.failure)
        text += " ! " + ToUtf8(plan.failure->message());
    return text;
}

TEST(FieldRules, CentimetresTakeAPointOrACommaInEitherLocale)
{
    for (const NumberFormat& numbers : {NumberFormat::Comma(), NumberFormat::Point()}) {
        SCOPED_TRACE(ToUtf8(std::u16string(1, numbers.decimalSeparator)));
        for (const char16_t* typed : {u"2.5", u"2,5"}) {
            EXPECT_EQ(CmTextToTwipsEitherSeparator(typed, numbers), 1417);
            EXPECT_EQ(Written(SettleCm(typed, numbers)),
                "twips:1417 cm:2" + ToUtf8(std::u16string(1, numbers.decimalSeparator)) + "50 twips:1417");
        }
        // A grouped or doubled number is no value, named as typed.
        for (const char16_t* typed : {u"1,000.5", u"2..5"})
            EXPECT_EQ(CmProblem(typed, numbers),
                u"'" + std::u16string(typed) + u"' n'est pas une valeur en virgule flottante correcte.");
    }
}

TEST(FieldRules, SettlingATwipsTextWritesTheCentimetresThenTheExactTwips)
{
    const struct {
        std::string typed;
        std::string written;
    } cases[] = {
        {"", ""},
        // The twips stay what was typed, not the twips of their rounded centimetres.
        {"1800", "cm:3,17 twips:1800"},
        {"11906", "cm:21,00 twips:11906"},
        {"$2D0", "cm:1,27 twips:720"},
        {"-567", "cm:-1,00 twips:-567"},
        // The centimetre text is written before it fails to read back.
        {"566998", "cm:1\u00a0000,00 ! '1\u00a0000,00' n'est pas une valeur en virgule flottante correcte"},
        {"abc", " ! 'abc' n'est pas une valeur entière correcte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Written(SettleTwips(FromUtf8(c.typed), NumberFormat::Comma())), c.written);
    }
}

TEST(FieldRules, SettlingACentimetreTextWritesItsTwipsTheCentimetresThenTheirTwips)
{
    const struct {
        std::string typed;
        std::string written;
    } cases[] = {
        {"", ""},
        {"21,004", "twips:11909 cm:21,00 twips:11907"},
        {"2,5", "twips:1417 cm:2,50 twips:1417"},
        {"1000", "twips:567000 cm:1\u00a0000,00 ! '1\u00a0000,00' n'est pas une valeur en virgule flottante correcte"},
        {"-", " ! '-' n'est pas une valeur en virgule flottante correcte"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Written(SettleCm(FromUtf8(c.typed), NumberFormat::Comma())), c.written);
    }
}

}  // namespace
}  // namespace tavirel
