// The page the fifteen values describe: which value wins, what RTF assumes
// where nothing is set, which values make no page, and what applying keeps.

#include <initializer_list>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "app/preview/PageGeometry.h"

namespace tavirel {
namespace {

PageValues Values(std::initializer_list<std::pair<std::string_view, std::int32_t>> set)
{
    PageValues values;
    for (const auto& [key, twips] : set)
        values.at(MarginKeywordIndex(key)) = twips;
    return values;
}

TEST(PageGeometryTest, NothingSetIsTheLetterPageReadersLayOut)
{
    // The page readers lay out when a document says nothing: 8.5 x 11 inches,
    // margins of 1 inch (not the 1.25 inch left and right of older RTF texts),
    // header and footer at 0.5 inch.
    const PageDescription expected{12240, 15840, 1440, 1440, 1440, 1440, 720, 720, true};
    EXPECT_EQ(DescribePage(PageValues{}), expected);
}

TEST(PageGeometryTest, EachSectionValueWinsOverTheDocumentsWhereSet)
{
    const PageValues document = Values({{"paperw", 11906}, {"paperh", 16838}, {"margl", 1418}, {"margr", 1134},
        {"margt", 851}, {"margb", 794}, {"headery", 400}, {"footery", 300}, {"deftab", 9999}});
    EXPECT_EQ(DescribePage(document), (PageDescription{11906, 16838, 1418, 1134, 851, 794, 400, 300, true}));

    struct Case {
        std::string_view sectionKey;
        std::int32_t twips;
        PageDescription expected;
    };
    const Case cases[] = {
        {"pgwsxn", 16838, {16838, 16838, 1418, 1134, 851, 794, 400, 300, true}},
        {"pghsxn", 11906, {11906, 11906, 1418, 1134, 851, 794, 400, 300, true}},
        {"marglsxn", 1000, {11906, 16838, 1000, 1134, 851, 794, 400, 300, true}},
        {"margrsxn", 1001, {11906, 16838, 1418, 1001, 851, 794, 400, 300, true}},
        {"margtsxn", 1002, {11906, 16838, 1418, 1134, 1002, 794, 400, 300, true}},
        {"margbsxn", 1003, {11906, 16838, 1418, 1134, 851, 1003, 400, 300, true}},
    };
    for (const Case& c : cases) {
        PageValues values = document;
        values[MarginKeywordIndex(c.sectionKey)] = c.twips;
        EXPECT_EQ(DescribePage(values), c.expected) << c.sectionKey;
    }
}

TEST(PageGeometryTest, ValuesThatCannotMakeAPageAreFlagged)
{
    struct Case {
        const char* what;
        PageValues values;
        bool makesPage;
    };
    const Case cases[] = {
        {"margins wider than the paper", Values({{"paperw", 11906}, {"margl", 7000}, {"margr", 5000}}), false},
        {"margins as wide as the paper", Values({{"paperw", 11906}, {"margl", 6000}, {"margr", 5906}}), false},
        {"one twip left between the margins", Values({{"paperw", 11906}, {"margl", 6000}, {"margr", 5905}}), true},
        {"section margins taller than the page", Values({{"pghsxn", 2000}, {"margtsxn", 1000}, {"margb", 1000}}),
            false},
        {"zero width", Values({{"paperw", 0}}), false},
        {"zero section height", Values({{"paperh", 16838}, {"pghsxn", 0}}), false},
        {"negative section width", Values({{"pgwsxn", -11906}}), false},
        {"negative margin", Values({{"margt", -1}}), false},
        {"zero margins", Values({{"margl", 0}, {"margr", 0}, {"margt", 0}, {"margb", 0}}), true},
        {"header below the paper", Values({{"paperh", 16838}, {"headery", 16839}}), false},
        {"header at the paper's foot", Values({{"paperh", 16838}, {"headery", 16838}}), true},
        {"footer at the paper's top", Values({{"pghsxn", 16838}, {"footery", 16838}}), true},
        {"footer above the paper", Values({{"pghsxn", 16838}, {"footery", 16839}}), false},
        {"negative footer", Values({{"footery", -720}}), false},
        {"margins that overflow 32 bits",
            Values({{"paperw", 2147483647}, {"margl", 2147483647}, {"margr", 2147483647}}), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribePage(c.values).makesPage, c.makesPage) << c.what;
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

TEST(PageGeometryTest, ApplyingReplacesOnlyTheNumbersTheDocumentWrites)
{
    const PageValues current = Values({{"paperw", 12240}, {"paperh", 15840}, {"margl", 1800}});
    const PageValues desired = Values({{"paperw", 16838}, {"pgwsxn", 16838}, {"margr", 1000}});
    // paperw is replaced; paperh and margl keep the document's numbers; the
    // document writes no pgwsxn or margr, so they stay unset.
    EXPECT_EQ(ValuesAfterApply(desired, current), Values({{"paperw", 16838}, {"paperh", 15840}, {"margl", 1800}}));
}

TEST(PageGeometryTest, CompleteModeGivesEveryDesiredValueInTheOrientationAsked)
{
    const PageValues a4 = Values({{"paperw", 11906}, {"paperh", 16838}, {"margl", 1134}});
    const PageValues portraitLetter = Values({{"paperw", 12240}, {"paperh", 15840}, {"margr", 1800}});
    const PageValues wideLetter = Values({{"paperw", 15840}, {"paperh", 12240}});
    struct Case {
        const char* what;
        PageValues current;
        bool flagged;
        PageOrientation orientation;
        PageDescription expected;
    };
    const Case cases[] = {
        {"portrait kept", portraitLetter, false, PageOrientation::Keep,
            {11906, 16838, 1134, 1800, 1440, 1440, 720, 720, true}},
        {"wider than high kept", wideLetter, false, PageOrientation::Keep,
            {16838, 11906, 1134, 1440, 1440, 1440, 720, 720, true}},
        // Readers lay a page flagged landscape with portrait sizes out portrait.
        {"a landscape flag against portrait sizes", portraitLetter, true, PageOrientation::Keep,
            {11906, 16838, 1134, 1800, 1440, 1440, 720, 720, true}},
        {"portrait forced", wideLetter, true, PageOrientation::Portrait,
            {11906, 16838, 1134, 1440, 1440, 1440, 720, 720, true}},
        {"landscape forced", portraitLetter, false, PageOrientation::Landscape,
            {16838, 11906, 1134, 1800, 1440, 1440, 720, 720, true}},
        // No document: the desired page alone, a missing margin as readers lay it out.
        {"nothing opened", {}, false, PageOrientation::Keep, {11906, 16838, 1134, 1440, 1440, 1440, 720, 720, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompletedPage(a4, c.current, c.flagged, c.orientation), c.expected) << c.what;

    // Turning the page checks it again: margins that fit across may not fit down.
    const PageValues tall = Values({{"paperw", 4000}, {"paperh", 9000}, {"margt", 2500}, {"margb", 2500}});
    EXPECT_TRUE(DescribePage(tall).makesPage);
    EXPECT_FALSE(CompletedPage(tall, {}, false, PageOrientation::Landscape).makesPage);
}

}  // namespace
}  // namespace tavirel
