/*
 * Checks the reading of typed lengths as twips and the table of paper formats. Tables of literal
 * cases drive the tests: accepted texts with their twips, refused texts with the French message
 * they must raise, and paper sizes worked out again from millimetres or inches. The format
 * lookups, by name and by size, are then tried for case, orientation and misses.
 */
#include "convert/Lengths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "convert/Error.h"
#include "convert/Utf.h"
#include "convert/tests/PaperSizes.h"

namespace tavirel {
namespace {

TEST(LengthToTwips, EachUnitWithAPointOrAComma)
{
    // A number without a unit is already in twips; with one it is scaled by 1440 twips to the
    // inch, so "2cm" is 2 * 1440 / 2.54 = 1133.9, hence 1134.
    const struct {
        std::string text;
        std::int32_t twips;
    } rows[] = {
        {"1418", 1418},
        {"-567", -567},
        {"2cm", 1134},
        {"2,5cm", 1417},  // the window's rule: 2,5 cm shows as 1417
        {"2.5cm", 1417},
        {"2,5 cm", 1417},
        {"2CM", 1134},
        {"20mm", 1134},
        {"25mm", 1417},
        {"2,5mm", 141},
        {"1in", 1440},
        {"0.5in", 720},
        {"8,5in", 12240},
        {"72pt", 1440},
        {"10.5pt", 210},
        // Rounded to the nearest twip, not cut: 26.6 and -26.6 twips.
        {"1.33pt", 27},
        {"-1.33pt", -27},
        {"0.0004in", 1},
        // Blanks around the length count as little as those before its unit.
        {" 2cm", 1134},
        {"2cm ", 1134},
        {"\t2 \tcm\t", 1134},
        {" 1418 ", 1418},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LengthToTwips(row.text), row.twips);
    }
}

TEST(LengthToTwips, AnythingElseIsNotALength)
{
    // The last text is well formed, but its twips, about 1.4e14, exceed what an int32_t holds: it
    // must raise the error too, not wrap.
    for (const std::string text :
        {"", " ", "2,5x", "cm", "2 c m", "2,5,0cm", "2..5cm", "1 in ch", "abc", "--2cm", "99999999999in"}) {
        SCOPED_TRACE(text);
        try {
            LengthToTwips(text);
            // Reached only when nothing was thrown; without it an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "no error raised";
        } catch (const Error& error) {
            EXPECT_EQ(
                ToUtf8(error.message()), "'" + text + "' n'est pas une longueur (exemples : 1418, 2,5cm, 25mm, 1in)");
        }
    }
}

// Each format's twips are its standard size rounded to the nearest twip:
// ISO 216 sizes in millimetres, North American ones in inches.
TEST(PaperFormats, EachFormatHasItsStandardSize)
{
    const struct {
        std::string_view name;
        double width, height;  // in millimetres, or in inches when inches is set
        bool inches;
        std::int32_t widthTwips, heightTwips;
    } rows[] = {
        {"A3", 297, 420, false, 16838, 23811},
        {"A4", 210, 297, false, 11906, 16838},
        {"A5", 148, 210, false, 8391, 11906},
        {"B5", 176, 250, false, 9978, 14173},
        {"Letter", 8.5, 11, true, 12240, 15840},
        {"Legal", 8.5, 14, true, 12240, 20160},
        {"Executive", 7.25, 10.5, true, 10440, 15120},
    };
    // A format added to the table without a row here fails at once.
    ASSERT_EQ(std::size(rows), PaperFormats.size());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const double perUnit = row.inches ? 1440.0 : 1440.0 / 25.4;
        // The row's own twips are checked against the standard size before the table is: A4's
        // width is 210 * 1440 / 25.4 = 11905.5, so 11906.
        EXPECT_EQ(std::lround(row.width * perUnit), row.widthTwips);
        EXPECT_EQ(std::lround(row.height * perUnit), row.heightTwips);
        const std::optional<PaperFormat> format = FindPaperFormat(row.name);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->widthTwips, row.widthTwips);
        EXPECT_EQ(format->heightTwips, row.heightTwips);
    }
}

TEST(PaperFormats, FoundByNameWhateverTheCaseAndBySizeInEitherOrientation)
{
    ASSERT_TRUE(FindPaperFormat("a4"));
    EXPECT_EQ(FindPaperFormat("a4")->heightTwips, 16838);
    EXPECT_EQ(FindPaperFormat("LETTER")->widthTwips, 12240);
    EXPECT_FALSE(FindPaperFormat("A6"));
    EXPECT_EQ(PaperFormatOfSize(15840, 12240)->name, "Letter");
    // 11906 is both A4's width and A5's height, yet one format must match both sides.
    EXPECT_FALSE(PaperFormatOfSize(11906, 11906));
}

}  // namespace
}  // namespace tavirel
