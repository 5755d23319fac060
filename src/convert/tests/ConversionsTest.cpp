/*
 * Pins down the conversions between twips, centimetre texts and extended reals, in a comma format
 * and a point format. Most inputs are written for the comma format and turned into the other by
 * ToPointLocale, so one table can check both. ExpectFloatError covers rejected texts, including
 * the wording of the error. After the tables of worked values, two exhaustive loops check that a
 * displayed length does not change when it is read back and shown again.
 */
#include "convert/Conversions.h"
#include "convert/Error.h"
#include "convert/Utf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavirel {
namespace {

const NumberFormat kComma = NumberFormat::Comma();
const NumberFormat kPoint = NumberFormat::Point();

// The pattern is filled in French, without Tr, so comparisons with it hold only while the error's
// message is in French.
std::u16string Message(std::u16string_view text)
{
    return FormatMessage(u"'%s' n'est pas une valeur en virgule flottante correcte", text);
}

// The same text written for the point locale: ',' becomes '.' and the
// no-break space becomes ','.
std::u16string ToPointLocale(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c == u',')
            c = u'.';
        else if (c == u'\u00A0')
            c = u',';
    }
    return out;
}

// Expects the floating-point conversion error naming `text` exactly as given.
void ExpectFloatError(std::u16string_view text, const NumberFormat& format)
{
    SCOPED_TRACE(ToUtf8(text));
    // Only Error is caught; an exception of another type leaves the function and makes the test
    // fail in its own way.
    try {
        CmTextToTwips(text, format);
        ADD_FAILURE() << "no error raised";
    } catch (const Error& error) {
        // Compared as UTF-8 so that a failure prints readable text.
        EXPECT_EQ(ToUtf8(error.message()), ToUtf8(Message(text)));
    }
}

struct WorkedRow {
    std::int32_t twips;
    std::u16string comma;
    std::u16string point;
    std::optional<std::int32_t> back;  // empty when the text is rejected
};

TEST(TwipsToCmText, WorkedTableInBothLocalesAndBack)
{
    // back often differs from twips because the text keeps two decimals only: 11906 shows as
    // 21,00, which reads as 11907. From 566998 on, the text has a thousands separator, which the
    // reader refuses, hence the empty values.
    const std::vector<WorkedRow> rows = {
        {11906, u"21,00", u"21.00", 11907},
        {16838, u"29,70", u"29.70", 16840},
        {1418, u"2,50", u"2.50", 1417},
        {1134, u"2,00", u"2.00", 1134},
        {851, u"1,50", u"1.50", 850},
        {794, u"1,40", u"1.40", 794},
        {28, u"0,05", u"0.05", 28},
        {400, u"0,71", u"0.71", 402},
        {567, u"1,00", u"1.00", 567},
        {0, u"0,00", u"0.00", 0},
        {2, u"0,00", u"0.00", 0},
        {3, u"0,01", u"0.01", 5},
        {-1, u"0,00", u"0.00", 0},
        {-3, u"-0,01", u"-0.01", -6},
        {566997, u"999,99", u"999.99", 566994},
        {566998, u"1\u00A0000,00", u"1,000.00", std::nullopt},
        {56700030, u"100\u00A0000,10", u"100,000.10", std::nullopt},
        {2147483647, u"3\u00A0787\u00A0449,00", u"3,787,449.00", std::nullopt},
    };
    for (const WorkedRow& row : rows) {
        SCOPED_TRACE(row.twips);
        EXPECT_EQ(ToUtf8(TwipsToCmText(row.twips, kComma)), ToUtf8(row.comma));
        EXPECT_EQ(ToUtf8(TwipsToCmText(row.twips, kPoint)), ToUtf8(row.point));
        if (row.back) {
            EXPECT_EQ(CmTextToTwips(row.comma, kComma), *row.back);
            EXPECT_EQ(CmTextToTwips(row.point, kPoint), *row.back);
        } else {
            ExpectFloatError(row.comma, kComma);
            ExpectFloatError(row.point, kPoint);
        }
    }
}

TEST(TwipsToCmText, SmallValuesAndNegativeZero)
{
    EXPECT_EQ(ToUtf8(TwipsToCmText(1, kComma)), "0,00");
    // -2 twips is about -0.0035 cm; it rounds to zero and must lose its minus sign.
    EXPECT_EQ(ToUtf8(TwipsToCmText(-2, kComma)), "0,00");
    EXPECT_EQ(ToUtf8(TwipsToCmText(-566998, kComma)), "-1\u00A0000,00");
    // Written as a subtraction because 2147483648 does not fit in an int, so negating it would not
    // give an int constant.
    EXPECT_EQ(ToUtf8(TwipsToCmText(-2147483647 - 1, kPoint)), "-3,787,449.00");
}

TEST(TwipsToCmText, LocaleWithoutGroupingGivesNoSeparator)
{
    // Without a thousands separator, even seven digits before the comma stay together.
    const NumberFormat noGrouping{u',', std::nullopt};
    EXPECT_EQ(ToUtf8(TwipsToCmText(2147483647, noGrouping)), "3787449,00");
    EXPECT_EQ(ToUtf8(TwipsToCmText(566998, noGrouping)), "1000,00");
}

TEST(CmTextToTwips, MoreResultsInBothLocales)
{
    // The results fit taking 0.0005 off the number and multiplying by 567. This is not symmetric:
    // 2.4995 * 567 = 1417.2 gives 1417, while -2.5005 * 567 = -1417.8 gives -1418. A lone ","
    // reads as 0, and an exponent letter without digits is ignored.
    const std::vector<std::pair<std::u16string, std::int32_t>> cases = {
        {u"21", 11907},
        {u"2,5", 1417},
        {u"+2,5", 1417},
        {u" 2,5 ", 1417},
        {u"   2,5", 1417},
        {u"-2,5", -1418},
        {u"2,", 1134},
        {u",", 0},
        {u"2e1", 11340},
        {u"2,5E-1", 141},
        {u"1e", 567},
        {u"999,99", 566994},
        {u"1000", 567000},
        {u"3787449,11", 2147483645},
        {u"1e+0", 567},
        {u"-,5", -284},
        {u"1e0000000001", 5670},
        {u"0,71", 402},
    };
    for (const auto& [text, twips] : cases) {
        SCOPED_TRACE(ToUtf8(text));
        EXPECT_EQ(CmTextToTwips(text, kComma), twips);
        EXPECT_EQ(CmTextToTwips(ToPointLocale(text), kPoint), twips);
    }
}

// n,5005 less the offset is exactly n,5 in extended arithmetic, so the product
// lands on a half and goes to the even neighbour.
TEST(CmTextToTwips, TiesRoundToEven)
{
    // The halves are 283.5, 850.5, 1417.5 and -850.5. Rounding away from zero would give 851 for
    // the second and -851 for the last.
    const std::vector<std::pair<std::u16string, std::int32_t>> ties = {
        {u"0,5005", 284},
        {u"1,5005", 850},
        {u"2,5005", 1418},
        {u"-1,4995", -850},
    };
    for (const auto& [text, twips] : ties) {
        SCOPED_TRACE(ToUtf8(text));
        EXPECT_EQ(CmTextToTwips(text, kComma), twips);
        EXPECT_EQ(CmTextToTwips(ToPointLocale(text), kPoint), twips);
    }
}

TEST(CmTextToTwips, RejectedTextsNameTheTextAsGiven)
{
    const std::vector<std::u16string> rejected = {
        u"",
        u"-",
        u"2.5",
        u"1\u00A0000,00",
        u"2,5cm",
        u" ",
        u"+-2",
        u"e5",
        u"2,5 x",
        u"\t2,5",
        u"2,5\u00A0",
        u"2 5",
        u"INF",
        u"NAN",
        u"$10",
        u"1e5000",
        u"1e--1",
        u"2,,5",
    };
    for (const std::u16string& text : rejected)
        ExpectFloatError(text, kComma);
    // The point locale rejects the decimal comma and its own thousands separator.
    for (const std::u16string& text : {std::u16string(u"2,5"), std::u16string(u"1,000.00"), std::u16string(u"2.5cm")})
        ExpectFloatError(text, kPoint);
}

TEST(CmTextToTwips, ProductsOutsideThe32BitRangeAreRejected)
{
    // 3787450 * 567 = 2147484150 is just past the largest 32-bit value, 2147483647. 1e4931 is
    // still a finite extended number, but its product with 567 is not.
    for (const std::u16string& text : {std::u16string(u"3787450"), std::u16string(u"-3787450"), std::u16string(u"1e30"),
             std::u16string(u"-1e30"), std::u16string(u"1e4931")})
        ExpectFloatError(text, kComma);
    // The counterpart just inside the range: -3787449.1105 * 567 is about -2147483645.7.
    EXPECT_EQ(CmTextToTwips(u"-3787449,11", kComma), -2147483646);
}

TEST(CmTextToTwips, HugeAndTinyTextsNeitherCrashNorHang)
{
    // 10^4999 and a 6000-digit integer overflow the extended range.
    ExpectFloatError(u"1e4999", kComma);
    // Just above the largest extended value, about 1.19e4932; the TextToReal test reads 1e4932
    // without error.
    ExpectFloatError(u"2e4932", kComma);
    ExpectFloatError(std::u16string(6000, u'9'), kComma);
    // Fraction digits still build the whole digit string first, so they overflow too.
    ExpectFloatError(u"0," + std::u16string(6000, u'9'), kComma);

    // Too small for the extended type, the number becomes zero and is accepted; only overflow is
    // an error.
    EXPECT_EQ(CmTextToTwips(u"1e-4999", kComma), 0);
    EXPECT_EQ(CmTextToTwips(u"0," + std::u16string(5999, u'0') + u"1", kComma), 0);
    // Leading zeros add nothing to the value, however many there are, so this is plain 2.
    EXPECT_EQ(CmTextToTwips(std::u16string(6000, u'0') + u"2", kComma), 1134);
}

TEST(TextToReal, ReadsDigitsSeparatorAndExponent)
{
    EXPECT_EQ(TextToReal(u"1e", kComma), 1.0L);
    EXPECT_EQ(TextToReal(u"2,", kComma), 2.0L);
    EXPECT_EQ(TextToReal(u",", kComma), 0.0L);
    EXPECT_EQ(TextToReal(u"-0,25", kComma), -0.25L);
    // Below 2^64, so the 64-bit mantissa of an extended number holds it exactly; a double would
    // round it.
    EXPECT_EQ(TextToReal(u"12345678901234567890", kPoint), 12345678901234567890.0L);
    // The exponent stops once it reaches 500; the largest readable power is
    // still scaled through all three table factors.
    EXPECT_EQ(TextToReal(u"1e4932", kPoint), 1e4932L);
    EXPECT_EQ(TextToReal(u"1e-10", kPoint), 1e-10L);
    // The value is close to the smallest normal extended number. Multiplying it back shows that it
    // did not collapse to zero, without asking for equality in the last bit.
    EXPECT_EQ(TextToReal(u"1e-4931", kPoint) * 1e4931L > 0.99L, true);
}

TEST(RealToText, RoundsTiesAwayFromZeroAndLaysOutTwoDecimals)
{
    struct Case {
        Extended value;
        RealForm form;
        const char* comma;
    };
    // Number groups the thousands and Fixed does not. The texts keep seven significant digits
    // before the two decimals are laid out: 100000.05 becomes 100000.1 and shows as 100 000,10,
    // and 123456789 becomes 123456800. 0.125 is exact in binary, hence a true tie, and gives 0,13
    // where rounding to even would give 0,12.
    const std::vector<Case> cases = {
        {1024.0L, RealForm::Fixed, "1024,00"},
        {1024.0L, RealForm::Number, "1\u00A0024,00"},
        {0.125L, RealForm::Fixed, "0,13"},
        {-0.125L, RealForm::Fixed, "-0,13"},
        {0.005L, RealForm::Number, "0,01"},
        {0.0049L, RealForm::Number, "0,00"},
        {-0.001L, RealForm::Number, "0,00"},
        {0.0004L, RealForm::Number, "0,00"},
        {0.0L, RealForm::Number, "0,00"},
        {-0.0L, RealForm::Number, "0,00"},
        {0.05L, RealForm::Number, "0,05"},
        {99.995L, RealForm::Number, "100,00"},
        // 9.995 is not exact in binary, but its 18 digits are 9.99500...
        {9.995L, RealForm::Number, "10,00"},
        {100000.05L, RealForm::Number, "100\u00A0000,10"},
        {1234567.5L, RealForm::Number, "1\u00A0234\u00A0568,00"},
        {9999999.5L, RealForm::Number, "10\u00A0000\u00A0000,00"},
        {123456789.0L, RealForm::Fixed, "123456800,00"},
        {1e-4950L, RealForm::Number, "0,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comma);
        EXPECT_EQ(ToUtf8(RealToText(c.value, c.form, kComma)), c.comma);
        EXPECT_EQ(ToUtf8(RealToText(c.value, c.form, kPoint)), ToUtf8(ToPointLocale(FromUtf8(c.comma))));
    }
}

TEST(TwipsText, PlainDecimal)
{
    EXPECT_EQ(ToUtf8(TwipsText(0)), "0");
    EXPECT_EQ(ToUtf8(TwipsText(11907)), "11907");
    EXPECT_EQ(ToUtf8(TwipsText(-6)), "-6");
    EXPECT_EQ(ToUtf8(TwipsText(-2147483647 - 1)), "-2147483648");
    // The lowest 64-bit value has no positive counterpart, so code that negates it before writing
    // the digits would fail here.
    EXPECT_EQ(ToUtf8(TwipsText(INT64_MIN)), "-9223372036854775808");
}

// Every centimetre text below 1000 cm survives a trip through twips unchanged.
TEST(RoundTrip, EveryTextUnderAThousandCentimetresIsStable)
{
    for (const NumberFormat& format : {kComma, kPoint}) {
        SCOPED_TRACE(ToUtf8(std::u16string(1, format.decimalSeparator)));
        int failures = 0;
        // 566997 is the last value shown without a thousands separator; the next shows as 1000 cm
        // and could not be read back. The twips themselves may change, only the text must not:
        // 1418 shows as 2,50, reads as 1417 and shows as 2,50 again. Ten failures end the loop, to
        // keep the output short.
        for (std::int32_t t = -566997; t <= 566997 && failures < 10; ++t) {
            const std::u16string text = TwipsToCmText(t, format);
            const std::u16string again = TwipsToCmText(CmTextToTwips(text, format), format);
            if (again != text) {
                ADD_FAILURE() << "twips " << t << ": " << ToUtf8(text) << " became " << ToUtf8(again);
                ++failures;
            }
        }
    }
}

// The same holds for every two-decimal text typed by hand, -999,99 to 999,99.
TEST(RoundTrip, EveryTwoDecimalTextIsStable)
{
    for (const NumberFormat& format : {kComma, kPoint}) {
        int failures = 0;
        for (int hundredths = -99999; hundredths <= 99999 && failures < 10; ++hundredths) {
            // The sign is written apart because integer division drops it: -5 / 100 is 0, yet the
            // text must be "-0,05". Zero gets no minus sign, as "-0,00" would come back as "0,00".
            const int magnitude = std::abs(hundredths);
            std::u16string text = hundredths < 0 ? u"-" : u"";
            text += FromUtf8(std::to_string(magnitude / 100));
            text += format.decimalSeparator;
            // For 1234 the whole part is 12, and these two lines add '3' and '4'.
            text += static_cast<char16_t>(u'0' + magnitude / 10 % 10);
            text += static_cast<char16_t>(u'0' + magnitude % 10);
            const std::u16string again = TwipsToCmText(CmTextToTwips(text, format), format);
            if (again != text) {
                ADD_FAILURE() << ToUtf8(text) << " became " << ToUtf8(again);
                ++failures;
            }
        }
    }
}

}  // namespace
}  // namespace tavirel
