// The desired values as typed in the window's fields, read as twips: a text
// being typed sets nothing until it is a whole number.

#include <initializer_list>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "app/preview/PageGeometry.h"

namespace tavirel {
namespace {

PageTwips Values(std::initializer_list<std::pair<std::string_view, std::int32_t>> set)
{
    PageTwips values;
    for (const auto& [key, twips] : set)
        values.at(MarginKeywordIndex(key)) = twips;
    return values;
}

TEST(PageGeometryTest, TextsBeingTypedSetNothingUntilTheyAreWholeNumbers)
{
    EXPECT_EQ(TwipsValue(u""), std::nullopt);
    EXPECT_EQ(TwipsValue(u"-"), std::nullopt);
    EXPECT_EQ(TwipsValue(u"14,5"), std::nullopt);
    EXPECT_EQ(TwipsValue(u"1418a"), std::nullopt);
    EXPECT_EQ(TwipsValue(u"99999999999"), std::nullopt);
    EXPECT_EQ(TwipsValue(u"  1418"), 1418);
    EXPECT_EQ(TwipsValue(u"-567"), -567);
    EXPECT_EQ(TwipsValue(u"$2E8"), 744);

    PageTexts texts;
    texts[MarginKeywordIndex("paperw")] = u"11906";
    texts[MarginKeywordIndex("margl")] = u"14x";
    EXPECT_EQ(ReadPageValues(texts), Values({{"paperw", 11906}}));
}

}  // namespace
}  // namespace tavirel
