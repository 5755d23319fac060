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
        {"2.5", "'2.5' n'est pas une valeur en virgule flottante correcte.", std::nullopt},
        {"x", "'x' n'est pas une valeur en virgule flottante correcte.", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ToUtf8(CmProblem(FromUtf8(c.typed), NumberFormat::Comma())), c.problem);
        EXPECT_EQ(Utf8(TwipsFollowing(FromUtf8(c.typed), NumberFormat::Comma())), c.other);
    }
}

}  // namespace
}  // namespace tavirel
