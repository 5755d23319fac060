#include "convert/Lengths.h"

#include <gtest/gtest.h>

#include <string>

#include "convert/Error.h"
#include "convert/Utf.h"

namespace tavirel {
namespace {

TEST(LengthToTwips, EachUnitWithAPointOrAComma)
{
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LengthToTwips(row.text), row.twips);
    }
}

TEST(LengthToTwips, AnythingElseIsNotALength)
{
    for (const std::string text : {"", "2,5x", "cm", "2,5,0cm", "2..5cm", "1 in ch", "abc", "--2cm", "99999999999in"}) {
        SCOPED_TRACE(text);
        try {
            LengthToTwips(text);
            ADD_FAILURE() << "no error raised";
        } catch (const Error& error) {
            EXPECT_EQ(
                ToUtf8(error.message()), "'" + text + "' n'est pas une longueur (exemples : 1418, 2,5cm, 25mm, 1in)");
        }
    }
}

TEST(PaperFormats, FoundByNameWhateverTheCaseAndBySizeInEitherOrientation)
{
    ASSERT_TRUE(FindPaperFormat("a4"));
    EXPECT_EQ(FindPaperFormat("a4")->heightTwips, 16838);
    EXPECT_EQ(FindPaperFormat("LETTER")->widthTwips, 12240);
    EXPECT_FALSE(FindPaperFormat("A6"));
    EXPECT_EQ(PaperFormatOfSize(15840, 12240)->name, "Letter");
    EXPECT_FALSE(PaperFormatOfSize(11906, 11906));
}

}  // namespace
}  // namespace tavirel
