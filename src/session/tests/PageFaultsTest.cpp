// Pages that cannot exist: the rule, and the pages a document would get.

#include "session/PageFaults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/Utf.h"
#include "session/DocumentSession.h"
#include "testsupport/TestSupport.h"

namespace tavirel {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// A page with the given values written ("margl=6237"), the others missing
// unless given as the document's (written false).
WrittenPage Page(const std::vector<std::pair<std::string, std::int32_t>>& written,
    const std::vector<std::pair<std::string, std::int32_t>>& kept = {})
{
    WrittenPage page;
    for (const auto& [key, twips] : written) {
        page.twips[MarginKeywordIndex(key)] = twips;
        page.written[MarginKeywordIndex(key)] = true;
    }
    for (const auto& [key, twips] : kept)
        page.twips[MarginKeywordIndex(key)] = twips;
    return page;
}

std::vector<std::string> Faults(const WrittenPage& page)
{
    std::vector<std::string> texts;
    for (const std::u16string& fault : PageFaults(page))
        texts.push_back(ToUtf8(fault));
    return texts;
}

TEST(PageFaults, NoRoomNoPaperAndLengthsNoPageHas)
{
    const std::string noRoom = " : aucune place pour le texte";
    const struct {
        const char* name;
        WrittenPage page;
        std::vector<std::string> faults;
    } rows[] = {
        {"A4 with 2 cm margins", Page({{"paperw", 11906}, {"margl", 1134}, {"margr", 1134}, {"margt", -1134}}), {}},
        {"left + right = width", Page({{"paperw", 11906}, {"margl", 5953}, {"margr", 5953}}),
            {"margl 5953 + margr 5953 ≥ paperw 11906" + noRoom}},
        {"one twip of room", Page({{"paperw", 11906}, {"margl", 5953}, {"margr", 5952}}), {}},
        // A negative top margin counts by its size.
        {"top + bottom", Page({{"margt", -8000}}, {{"paperh", 15840}, {"margb", 7840}}),
            {"margt -8000 (taille 8000) + margb 7840 ≥ paperh 15840" + noRoom}},
        // The readers' Letter page and 1440-twip margins where nothing is written.
        {"missing words", Page({{"margl", 10800}}), {"margl 10800 + margr 1440 ≥ paperw 12240" + noRoom}},
        // Section words missing take their document words: once, under those.
        {"sizes", Page({{"paperw", 0}, {"paperh", -567}}),
            {"paperw 0 : taille nulle ou négative", "paperh -567 : taille nulle ou négative"}},
        {"section size", Page({{"pgwsxn", 0}}, {{"paperw", 11906}}), {"pgwsxn 0 : taille nulle ou négative"}},
        {"section margins", Page({{"marglsxn", 6000}, {"margrsxn", 6000}}, {{"pgwsxn", 11906}}),
            {"marglsxn 6000 + margrsxn 6000 ≥ pgwsxn 11906" + noRoom}},
        {"negative", Page({{"margr", -1}, {"headery", -1}, {"deftab", -1}, {"margb", -1}}),
            {"margr -1 : longueur négative", "headery -1 : longueur négative", "deftab -1 : longueur négative"}},
        {"beyond 22 inches", Page({{"paperh", 31681}, {"margt", -31681}, {"deftab", 31681}}),
            {"paperh 31681 : au-delà de 31680 twips (22 pouces), la plus grande page",
                "margt -31681 : au-delà de 31680 twips (22 pouces), la plus grande page",
                "deftab 31681 : au-delà de 31680 twips (22 pouces), la plus grande page",
                "margt -31681 (taille 31681) + margb 1440 ≥ paperh 31681" + noRoom}},
        {"22 inches", Page({{"paperw", 31680}, {"paperh", 31680}}), {}},
        // The gutter widens a margin: A4 with 10 cm margins and a 2 cm gutter.
        {"the gutter takes room", Page({{"paperw", 11906}, {"margl", 5669}, {"margr", 5669}, {"gutter", 1134}}),
            {"margl 5669 + margr 5669 + gutter 1134 ≥ paperw 11906" + noRoom}},
        // What the write leaves as it was is the document's business...
        {"kept faults", Page({{"deftab", 720}}, {{"paperw", 0}, {"margl", 99999}}), {}},
        // ...unless a written value takes part in it.
        {"written width", Page({{"paperw", 11906}}, {{"margl", 6000}, {"margr", 6000}}),
            {"margl 6000 + margr 6000 ≥ paperw 11906" + noRoom}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Faults(row.page), row.faults);
    }
    // "\gutterprl": the gutter widens the top margin.
    WrittenPage top = Page({{"paperh", 15840}, {"margt", 7000}, {"margb", 7000}, {"gutter", 1840}});
    top.gutterTop = true;
    EXPECT_EQ(Faults(top), (std::vector<std::string>{"margt 7000 + margb 7000 + gutter 1840 ≥ paperh 15840" + noRoom}));
}

// The page each mode writes: complete mode gives every section the values
// asked, turned for a landscape one; the default mode changes only the
// numbers equal to the first section's.
TEST(PageFaults, AfterApplyInEachModeEachFaultOnce)
{
    TempDir dir;
    const std::string path = dir / "in.rtf";
    // Section 2 is landscape and keeps a margin of its own.
    WriteBytes(path,
        "{\\rtf1\\paperw12240\\paperh15840\\margl1800\\margr1800\\sectd a\\sect"
        "\\sectd\\lndscpsxn\\pgwsxn15840\\pghsxn12240\\marglsxn1800\\margrsxn3000 b}");
    DesiredTexts texts;
    texts[MarginKeywordIndex("margl")] = u"5000";
    texts[MarginKeywordIndex("marglsxn")] = u"13000";
    const DesiredValues values = CheckDesiredTexts(texts);
    const auto faults = [&](const PageMode& mode) {
        std::vector<std::string> texts;
        for (const PageFault& fault : PageFaultsAfterApply(path, values, mode))
            texts.push_back(std::to_string(fault.section) + " " + ToUtf8(fault.text));
        return texts;
    };
    // Section 1 has no \marglsxn: the default mode adds none.
    EXPECT_EQ(faults(PageMode{}),
        (std::vector<std::string>{"2 marglsxn 13000 + margrsxn 3000 ≥ pgwsxn 15840 : aucune place pour le texte"}));
    EXPECT_EQ(faults(PageMode{ApplyMode::Complete, PageOrientation::Keep, {}}),
        (std::vector<std::string>{
            // In force through their document words: named by them.
            "1 marglsxn 13000 + margr 1800 ≥ paperw 12240 : aucune place pour le texte",
            "2 marglsxn 13000 + margrsxn 3000 ≥ pgwsxn 15840 : aucune place pour le texte",
        }));
    texts[MarginKeywordIndex("marglsxn")] = u"9000";
    const DesiredValues fits = CheckDesiredTexts(texts);
    EXPECT_TRUE(PageFaultsAfterApply(path, fits, PageMode{}).empty());

    // The default mode counts only the sections whose value it rewrites:
    // section 2's narrow page keeps its own 500.
    WriteBytes(
        path, "{\\rtf1\\paperw12240\\sectd\\marglsxn1000 a\\sect\\sectd\\pgwsxn4400\\marglsxn500\\margrsxn500 b}");
    DesiredTexts narrowSection;
    narrowSection[MarginKeywordIndex("marglsxn")] = u"4000";
    EXPECT_TRUE(PageFaultsAfterApply(path, CheckDesiredTexts(narrowSection), PageMode{}).empty());

    // A size written only to turn the page is checked against the section's margins.
    WriteBytes(path, "{\\rtf1\\sectd\\marglsxn3000\\margrsxn3000 a}");
    DesiredTexts narrow;
    narrow[MarginKeywordIndex("paperw")] = u"5000";
    const std::vector<PageFault> turned = PageFaultsAfterApply(
        path, CheckDesiredTexts(narrow), PageMode{ApplyMode::Complete, PageOrientation::Portrait, {}});
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_EQ(ToUtf8(turned[0].text), "marglsxn 3000 + margrsxn 3000 ≥ pgwsxn 5000 : aucune place pour le texte");
}

// The message that refuses a page speaks as the window labels its rows, in
// centimetres of the user's number format; the command line adds the keywords.
TEST(PageFaults, TheMessageNamesTheRowsInCentimetres)
{
    const auto faults = [](const WrittenPage& page, std::size_t section) {
        std::vector<PageFault> all;
        for (const FaultFacts& fault : FaultsOfPage(page))
            all.push_back({section, KeywordText(fault), fault});
        return all;
    };
    const std::vector<PageFault> noRoom = faults(Page({{"paperw", 11906}, {"margl", 6237}, {"margr", 6237}}), 1);
    EXPECT_EQ(ToUtf8(ImpossiblePageMessage(noRoom, NumberFormat::Comma())),
        "La page ne peut pas exister : marge gauche 11,00 cm + marge droite 11,00 cm ≥ largeur du papier 21,00 cm");
    EXPECT_EQ(ToUtf8(ImpossiblePageMessage(noRoom, NumberFormat::Point(), true)),
        "La page ne peut pas exister : marge gauche 11.00 cm + marge droite 11.00 cm ≥ largeur du papier 21.00 cm "
        "(margl 6237 + margr 6237 ≥ paperw 11906)");
    const std::vector<PageFault> several =
        faults(Page({{"pgwsxn", 0}, {"margrsxn", -567}, {"margtsxn", 31750}}, {{"paperw", 11906}}), 2);
    EXPECT_EQ(ToUtf8(ImpossiblePageMessage(several, NumberFormat::Comma())),
        "La page de la section 2 ne peut pas exister : largeur de la section 0,00 cm : taille nulle ou négative "
        "(et 3 autre(s))");
    // The lengths in the window's own centimetres (567 twips to the centimetre).
    EXPECT_EQ(ToUtf8(UserText(several[1].facts, NumberFormat::Comma())),
        "marge haute de la section 56,00 cm : au-delà de 55,87 cm (22 pouces), la plus grande page");
    EXPECT_EQ(ToUtf8(UserText(several[2].facts, NumberFormat::Comma())),
        "marge droite de la section -1,00 cm : longueur négative");
}

}  // namespace
}  // namespace tavirel
