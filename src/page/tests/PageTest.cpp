/*
 * Checks the page model with plain values: each test builds a page from a few keywords, sometimes
 * a request as well, and compares what the model returns to the twip. Words and Key build pages by
 * keyword name, while PaperRequest and Margins shorten the cases of the kept text block. The tests
 * go from single values in force, through completed sizes and whole pages, to reader differences,
 * gutters and finally margins moved to keep the text. They share no state, so each can run alone.
 * Expected numbers lean on the keyword table's defaults, such as Letter's 12240 by 15840, and
 * change with them.
 */
#include "page/Page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavirel {
namespace {

constexpr std::size_t Key(std::string_view key) { return MarginKeywordIndex(key); }

// Keywords not listed stay nothing, which the model treats differently from a written 0. A key
// listed twice keeps its last value.
PageTwips Words(std::initializer_list<std::pair<std::string_view, std::int32_t>> words)
{
    PageTwips twips;
    for (const auto& [key, value] : words)
        twips[Key(key)] = value;
    return twips;
}

TEST(PageModel, AMissingWordTakesItsDocumentWordThenTheReadersValue)
{
    const PageTwips twips = Words({{"paperw", 11906}, {"marglsxn", 567}});
    EXPECT_EQ(InForce(twips, Key("pgwsxn")), 11906) << "a section size falls back to the paper";
    EXPECT_EQ(SourceOf(twips, Key("pgwsxn")), Key("paperw"));
    EXPECT_EQ(InForce(twips, Key("marglsxn")), 567) << "its own value first";
    // Neither the section height nor the paper height is written, so SourceOf gives the section
    // keyword itself and its own default counts.
    EXPECT_EQ(InForce(twips, Key("pghsxn")), 15840) << "then the readers' Letter";
    EXPECT_EQ(InForce(twips, Key("headery")), 720) << "a header distance has no document word";
    EXPECT_EQ(InForce(twips, Key("deftab")), 720);
}

TEST(PageModel, ASideAskedAloneReplacesTheSideOfItsKind)
{
    struct Case {
        std::optional<std::int32_t> width, height;
        Sides own, expected;
    };
    // Rows are width asked, height asked, the page's own sides, and the result. In the third,
    // 16838 by 11906 stands upright as 11906 by 16838; the height 15840 is not 11906, so it
    // replaces 16838 and the width stays. In the last, nothing is asked and the page just comes
    // back upright.
    const Case cases[] = {
        {12240, 15840, {11906, 16838}, {12240, 15840}},
        {12240, {}, {11906, 16838}, {12240, 16838}},
        {{}, 15840, {16838, 11906}, {11906, 15840}},
        // A landscape page written before reads back the same.
        {16838, {}, {16838, 11906}, {16838, 11906}},
        {{}, 11906, {16838, 11906}, {16838, 11906}},
        {{}, {}, {16838, 11906}, {11906, 16838}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortraitSides(c.width, c.height, c.own), c.expected) << c.own.width << "x" << c.own.height;
}

TEST(PageModel, CompleteModeTurnsEachPageAsItsOwnStandsUnlessForced)
{
    PageRequest a4;
    // Paper and section words are set alike, so the same request serves CompletedPaper and
    // CompletedSection.
    a4.twips[Key("paperw")] = a4.twips[Key("pgwsxn")] = 11906;
    a4.twips[Key("paperh")] = a4.twips[Key("pghsxn")] = 16838;
    PageRequest landscape = a4;
    landscape.orientation = PageOrientation::Landscape;
    const Sides portraitA4{11906, 16838}, landscapeA4{16838, 11906};

    EXPECT_EQ(CompletedPaper(12240, 15840, a4), portraitA4);
    EXPECT_EQ(CompletedPaper(15840, 12240, a4), landscapeA4) << "wider than high";
    EXPECT_EQ(CompletedPaper({}, {}, a4), portraitA4) << "the readers' Letter";
    EXPECT_EQ(CompletedPaper(15840, 12240, landscape), landscapeA4);
    PageRequest portrait = a4;
    portrait.orientation = PageOrientation::Portrait;
    // Forcing works both ways: the wide page is put upright although its own sides say landscape.
    EXPECT_EQ(CompletedPaper(15840, 12240, portrait), portraitA4);

    // A section without a size takes the copy's paper.
    EXPECT_EQ(CompletedSection({}, {}, landscapeA4, a4), landscapeA4);
    EXPECT_EQ(CompletedSection({}, {}, portraitA4, a4), portraitA4);
    // The wide paper does not matter here, since the section has both of its own sides and they
    // are portrait.
    EXPECT_EQ(CompletedSection(12240, 15840, landscapeA4, a4), portraitA4) << "its own size first";
    // The missing height comes from the paper: 17000 by 16838 is wider than high, so A4 is written
    // lying down.
    EXPECT_EQ(CompletedSection(17000, {}, portraitA4, a4), landscapeA4) << "wider than the paper is high";
    EXPECT_EQ(CompletedSection(12240, 15840, portraitA4, landscape), landscapeA4);
}

TEST(PageModel, TheCompletedPageSaysWhatTheWriteSets)
{
    // The two false values are the orientation flags; the remaining flags keep their defaults.
    SectionPage section{Words({{"paperw", 15840}, {"paperh", 12240}, {"margl", 1800}}), false, false};
    PageRequest request;
    request.twips[Key("paperw")] = 11906;
    request.twips[Key("margr")] = 567;
    const WrittenPage page = CompletedPage(section, request);
    // The paper upright is 12240 by 15840. The width 11906 replaces 12240, giving 11906 by 15840,
    // and the page is turned back to 15840 by 11906 because it was wide.
    EXPECT_EQ(page.twips[Key("paperw")], 15840) << "the width asked is a landscape paper's height";
    EXPECT_EQ(page.twips[Key("paperh")], 11906);
    EXPECT_TRUE(page.written[Key("paperh")]) << "a size asked sets its pair";
    EXPECT_EQ(page.twips[Key("margl")], 1800);
    EXPECT_FALSE(page.written[Key("margl")]);
    EXPECT_EQ(page.twips[Key("margr")], 567);
    // Checks for an absent value, not for 0.
    EXPECT_FALSE(page.twips[Key("pgwsxn")]) << "no section size asked, none written";

    // The same request now forces an orientation, which makes CompletedPage write the section size
    // too. The section has none, so it takes the finished paper, 11906 by 15840.
    request.orientation = PageOrientation::Portrait;
    const WrittenPage turned = CompletedPage(section, request);
    EXPECT_EQ(turned.twips[Key("pgwsxn")], 11906) << "a forced orientation writes the section's size";
    EXPECT_EQ(turned.twips[Key("pghsxn")], 15840);
    // Only the paper width was asked, so the section's pair is reported as turned and not as
    // written.
    EXPECT_FALSE(turned.written[Key("pgwsxn")]);
    EXPECT_TRUE(turned.turned[Key("pgwsxn")]) << "a size written to turn the page is said";
}

TEST(PageModel, ASectionIsLandscapeByItsSizesAndAFlagAgainstThemIsSaid)
{
    struct Case {
        const char* what;
        SectionPage section;
        bool landscape;
        ContradictingFlags against;
    };
    // The tall section takes its height from the paper and is 12240 by 12240: a square, hence not
    // landscape, while the document flag agrees with the wide paper. In the last row the paper is
    // the default Letter, so the document flag contradicts it and the section flag does not.
    const Case cases[] = {
        {"no words: Letter", {}, false, {}},
        {"a wide paper", {Words({{"paperw", 15840}, {"paperh", 12240}}), false, false}, true, {}},
        {"a tall section on a wide paper",
            {Words({{"paperw", 15840}, {"paperh", 12240}, {"pgwsxn", 12240}}), true, false}, false, {}},
        {"\\landscape alone", {{}, true, false}, false, {true, false}},
        {"\\lndscpsxn alone", {{}, false, true}, false, {false, true}},
        {"\\landscape with portrait sizes", {Words({{"paperw", 12240}, {"paperh", 15840}}), true, true}, false,
            {true, true}},
        {"a wide section on a tall paper, flagged", {Words({{"pgwsxn", 16838}, {"pghsxn", 11906}}), true, true}, true,
            {true, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsLandscape(c.section), c.landscape) << c.what;
        EXPECT_EQ(FlagsAgainstSizes(c.section), c.against) << c.what;
    }
}

TEST(PageModel, ReadersDisagreeOnMissingMarginsAndOnASectionSizeWithoutPaper)
{
    // Walks the keywords in table order, so expected lists with several entries must follow that
    // order.
    const auto splits = [](const PageTwips& twips) {
        std::vector<ReaderSplit> all;
        for (std::size_t i = 0; i < MarginCount; ++i)
            if (const auto split = ReaderSplitOf(twips, i))
                all.push_back(*split);
        return all;
    };
    EXPECT_EQ(splits(Words({{"margl", 1000}, {"margr", 1000}})), std::vector<ReaderSplit>{})
        << "the top and bottom defaults agree";
    // The left section margin falls back to the document's 1000 and the right one is written. That
    // leaves the document's right margin, missing with nothing behind it, as the one split.
    EXPECT_EQ(splits(Words({{"margl", 1000}, {"margrsxn", 900}})),
        (std::vector<ReaderSplit>{{Key("margr"), 1440, 1800, true}}))
        << "a section word makes its own side agree";
    // With no paper words the second number of each split is Letter's default, 12240 and 15840.
    EXPECT_EQ(splits(Words({{"margl", 1000}, {"margr", 1000}, {"pgwsxn", 11906}, {"pghsxn", 16838}})),
        (std::vector<ReaderSplit>{{Key("pgwsxn"), 11906, 12240, false}, {Key("pghsxn"), 16838, 15840, false}}));
    // The same section sizes, now with equal paper words beside them, leave nothing to disagree
    // on.
    EXPECT_EQ(splits(Words({{"margl", 1000}, {"margr", 1000}, {"pgwsxn", 11906}, {"paperw", 11906}, {"pghsxn", 16838},
                  {"paperh", 16838}})),
        std::vector<ReaderSplit>{});
    EXPECT_EQ(splits(Words({{"margl", 1000}, {"margr", 1000}, {"gutter", 1440}})),
        (std::vector<ReaderSplit>{{Key("gutter"), 1440, 0, false}, {Key("guttersxn"), 1440, 0, false}}))
        << "AbiWord ignores a gutter, which the section takes from the document";
}

TEST(PageModel, AReaderLaysOutTheSectionWordsFirst)
{
    // Mixes the three sources: 1000 on the left and 11906 across come from document words, 700 on
    // the right beats the document's 500, and the top margin and header distance, written nowhere,
    // take 1440 and 720.
    const LaidOutPage page = LayOut(Words({{"paperw", 11906}, {"pghsxn", 16000}, {"margl", 1000}, {"margbsxn", 99},
        {"margr", 500}, {"margrsxn", 700}, {"footery", 300}}));
    EXPECT_EQ(page, (LaidOutPage{{11906, 16000}, 1000, 700, 1440, 99, 720, 300}));
}

TEST(PageModel, AGutterWidensTheMarginItsFlagsName)
{
    SectionPage section{Words({{"margl", 1000}, {"margr", 500}, {"margt", 800}, {"gutter", 300}, {"guttersxn", 200}})};
    // Captures section by reference, so each call sees the flags set since the last one.
    const auto sides = [&] {
        const LaidOutPage page = LayOut(section);
        return std::vector<std::int32_t>{page.left, page.right, page.top};
    };
    EXPECT_EQ(sides(), (std::vector<std::int32_t>{1200, 500, 800})) << "the section's gutter, on the left";
    section.rtlGutter = true;
    EXPECT_EQ(sides(), (std::vector<std::int32_t>{1000, 700, 800}));
    // The right-hand flag is still set here, which shows that the top takes precedence.
    section.gutterTop = true;
    EXPECT_EQ(sides(), (std::vector<std::int32_t>{1000, 500, 1000}));
}

TEST(PageModel, MarginsAskedWithoutAGutterAskNone)
{
    PageRequest margins;
    // One document margin is enough to bring in the gutter of 0, for the document and the section
    // keyword alike.
    margins.twips[Key("margt")] = 1134;
    const PageRequest completed = WithoutGutter(margins);
    EXPECT_EQ(completed.twips[Key("gutter")], 0);
    EXPECT_TRUE(completed.replaceOnly[Key("guttersxn")]);
    PageRequest withGutter = margins;
    // Only the document gutter is asked, so an untouched request leaves the section's gutter as
    // nothing, not 0.
    withGutter.twips[Key("gutter")] = 567;
    EXPECT_FALSE(WithoutGutter(withGutter).twips[Key("guttersxn")]) << "a gutter asked is kept as asked";
    PageRequest paper;
    paper.twips[Key("paperw")] = 11906;
    EXPECT_FALSE(WithoutGutter(paper).twips[Key("gutter")]) << "no margin asked: the gutter stays";
    // A page that has no gutter word gets none: nothing is written there.
    const WrittenPage page = CompletedPage(SectionPage{Words({{"margt", 800}})}, completed);
    // The request does hold a 0 for the gutter, but as replaceOnly, and this page has no gutter
    // word to replace.
    EXPECT_FALSE(page.written[Key("gutter")]);
}

// Sets the size for paper and section alike, but the gutter only for the document, so
// KeptTextBlock has to find it through its fallback. Without a gutter argument the word stays
// unasked.
PageRequest PaperRequest(std::int32_t width, std::int32_t height, std::optional<std::int32_t> gutter = {})
{
    PageRequest request;
    for (const char* key : {"paperw", "pgwsxn"})
        request.twips[Key(key)] = width;
    for (const char* key : {"paperh", "pghsxn"})
        request.twips[Key(key)] = height;
    request.twips[Key("gutter")] = gutter;
    return request;
}

SectionMargins Margins(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom,
    std::int32_t header, std::int32_t footer)
{
    return {left, right, top, bottom, header, footer};
}

TEST(PageModel, AKeptTextBlockMovesEachSideByHalfTheChangeOrDoesNotFit)
{
    const PageRequest a4 = PaperRequest(11906, 16838);
    // Letter to A4 changes the width by -334 and the height by 998, so each side margin loses 167
    // and top and bottom gain 499 each: 1440 becomes 1273 and 1939. With a gutter of 720 before
    // and 567 asked, the room goes from 11520 to 11339; the change of -181 splits into -90 and
    // -91, giving 1350 and 1349.
    const struct {
        const char* what;
        PageTwips page;
        bool gutterTop;
        PageRequest request;
        std::optional<SectionMargins> margins;
    } cases[] = {
        // Letter with 1 in margins: 5.9 mm less across, 17.6 mm more down;
        // the header and footer move with their margins.
        {"Letter to A4", Words({{"paperw", 12240}, {"paperh", 15840}, {"margl", 1440}, {"margr", 1440}}), false, a4,
            Margins(1273, 1273, 1939, 1939, 1219, 1219)},
        {"asymmetric margins stay asymmetric",
            Words({{"paperw", 12240}, {"paperh", 15840}, {"margl", 1440}, {"margr", 2160}, {"headery", 300}}), false,
            a4, Margins(1273, 1993, 1939, 1939, 799, 1219)},
        {"the odd twip goes right", Words({{"paperw", 12241}, {"margl", 1440}, {"margr", 1440}}), false, a4,
            Margins(1273, 1272, 1939, 1939, 1219, 1219)},
        {"missing side margins are Word's 1800", Words({{"paperw", 15840}, {"paperh", 12240}}), false, a4,
            Margins(2299, 2299, 1273, 1273, 553, 553)},
        {"a gutter at the top is no text", Words({{"paperw", 12240}, {"paperh", 15840}, {"gutter", 720}}), true, a4,
            Margins(1633, 1633, 2299, 2299, 1579, 1579)},
        {"the gutter asked is no text",
            Words({{"paperw", 12240}, {"paperh", 15840}, {"margl", 1440}, {"margr", 1440}, {"gutter", 720}}), false,
            PaperRequest(11906, 16838, 567), Margins(1350, 1349, 1939, 1939, 1219, 1219)},
        {"a negative top margin counts by its size",
            Words({{"paperw", 12240}, {"paperh", 15840}, {"margl", 1440}, {"margr", 1440}, {"margt", -1440}}), false,
            a4, Margins(1273, 1273, -1939, 1939, 1219, 1219)},
        {"a side at 0 gives the rest to the other",
            Words({{"paperw", 12240}, {"margl", 100}, {"margr", 2000}, {"margt", 0}, {"margb", 0}}), false, a4,
            Margins(0, 1766, 499, 499, 1219, 1219)},
        {"too wide for A4", Words({{"paperw", 12240}, {"paperh", 15840}, {"margl", 100}, {"margr", 100}}), false, a4,
            std::nullopt},
        {"too tall for A5", Words({{"paperw", 11906}, {"paperh", 16838}, {"margt", 500}, {"margb", 500}}), false,
            PaperRequest(8391, 11906), std::nullopt},
    };
    for (const auto& c : cases) {
        SectionPage section{c.page};
        section.gutterTop = c.gutterTop;
        EXPECT_EQ(KeptTextBlock(section, c.request).margins, c.margins) << c.what;
    }
    // The width would fit, 8306 in 8391, but the height of 15838 does not fit in 11906. Block and
    // room must be filled in all the same.
    const KeptBlock tall = KeptTextBlock(SectionPage{Words({{"paperw", 11906}, {"paperh", 16838}, {"margl", 1800},
                                             {"margr", 1800}, {"margt", 500}, {"margb", 500}})},
        PaperRequest(8391, 11906));
    EXPECT_EQ(tall.block, (Sides{8306, 15838}));
    EXPECT_EQ(tall.room, (Sides{8391, 11906}));
    const KeptBlock missing = KeptTextBlock(SectionPage{Words({{"margl", 1440}})}, a4);
    ASSERT_EQ(missing.splits.size(), 1u);
    // Both words for the right margin are missing; the split names the section keyword because
    // KeptTextBlock asks by section.
    EXPECT_EQ(missing.splits[0], (ReaderSplit{Key("margrsxn"), 1440, 1800, true}));
}

// Letter to A4 and back gives the first margins back, to the twip, with the
// gutter asked and the header and footer distances.
TEST(PageModel, AKeptTextBlockGoesBackToItsFirstMargins)
{
    // The page's gutter equals the one asked in both rounds, so it cancels out and the change of
    // room is the same with 567 as without.
    for (const std::optional<std::int32_t> gutter : {std::optional<std::int32_t>{}, std::optional{567}}) {
        // The left margin goes 1441, 1274, 1441, and the top -1000, -1499, -1000: the negative
        // margin grows by its size and keeps its sign.
        const PageTwips letter = Words({{"paperw", 12240}, {"paperh", 15840}, {"margl", 1441}, {"margr", 2160},
            {"margt", -1000}, {"margb", 1500}, {"headery", 500}, {"footery", 600}, {"gutter", gutter.value_or(0)}});
        const std::optional<SectionMargins> there =
            KeptTextBlock(SectionPage{letter}, PaperRequest(11906, 16838, gutter)).margins;
        // Stops the test here when nothing came back, as the lines below dereference the result.
        ASSERT_TRUE(there);
        const PageTwips a4 = Words({{"paperw", 11906}, {"paperh", 16838}, {"margl", there->left},
            {"margr", there->right}, {"margt", there->top}, {"margb", there->bottom}, {"headery", *there->header},
            {"footery", *there->footer}, {"gutter", gutter.value_or(0)}});
        EXPECT_EQ(KeptTextBlock(SectionPage{a4}, PaperRequest(12240, 15840, gutter)).margins,
            Margins(1441, 2160, -1000, 1500, 500, 600));
    }
}

}  // namespace
}  // namespace tavirel
