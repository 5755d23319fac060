// TextToInteger, TextToReal and CmTextToTwips on any text, in the comma and
// the point number formats, each against a reading of its rules written here
// independently; and the round trip of the centimetre texts of every twips
// value from -566997 to 566997.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "FuzzSupport.h"
#include "convert/Conversions.h"
#include "convert/Error.h"
#include "convert/Translation.h"

using namespace tavirel;
using tavirel::fuzz::Check;
using tavirel::fuzz::Fail;

namespace {

constexpr std::int32_t kStableLimit = 566997;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexDigit(char16_t c)
{
    if (IsDigit(c))
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The twips parse: blanks, one sign, then "$", "x", "X", "0x" or "0X" and hex
// digits (at most 32 significant bits, two's complement, a "-" wraps), or
// decimal digits within the signed 32-bit range. Nothing else.
std::optional<std::int32_t> ExpectedInteger(std::u16string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        negative = s[i++] == u'-';
    bool hex = false;
    if (i < s.size() && (s[i] == u'$' || s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    const std::u16string_view digits = s.substr(i);
    if (digits.empty())
        return std::nullopt;
    if (hex) {
        std::size_t significant = 0;
        std::uint32_t bits = 0;
        for (const char16_t c : digits) {
            const int d = HexDigit(c);
            if (d < 0)
                return std::nullopt;
            if (significant > 0 || d != 0)
                ++significant;
            bits = bits << 4 | static_cast<std::uint32_t>(d);
        }
        if (significant > 8)
            return std::nullopt;
        if (negative)
            bits = ~bits + 1;
        return static_cast<std::int32_t>(bits);
    }
    std::int64_t magnitude = 0;
    for (const char16_t c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > 2147483648LL)
            return std::nullopt;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// What the decimal rules accept, and the number as a C text for strtold.
struct ExpectedReal {
    bool accepted = false;
    std::string cText;  // sign, digits, ".", digits, "e", exponent
    long long power = 0;  // n = exponent - fraction digits
    std::size_t magnitude = 0;  // digits of the digit string without leading zeros
};

ExpectedReal ReadReal(std::u16string_view s, char16_t separator)
{
    ExpectedReal r;
    std::size_t i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    std::string sign;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        sign = s[i++] == u'-' ? "-" : "";
    std::string integer, fraction;
    while (i < s.size() && IsDigit(s[i]))
        integer += static_cast<char>(s[i++]);
    bool separatorTaken = false;
    if (i < s.size() && s[i] == separator) {
        separatorTaken = true;
        ++i;
        while (i < s.size() && IsDigit(s[i]))
            fraction += static_cast<char>(s[i++]);
    }
    if (integer.empty() && !separatorTaken)
        return r;
    long long exponent = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
            negativeExponent = s[i++] == u'-';
        // One digit at a time; the digit that brings it to 500 or more is the last.
        while (i < s.size() && IsDigit(s[i])) {
            exponent = exponent * 10 + (s[i++] - u'0');
            if (exponent >= 500)
                break;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < s.size() && s[i] == u' ')
        ++i;
    if (i != s.size())
        return r;
    r.accepted = true;
    r.power = exponent - static_cast<long long>(fraction.size());
    const std::string all = integer + fraction;
    const std::size_t firstNonZero = all.find_first_not_of('0');
    r.magnitude = firstNonZero == std::string::npos ? 0 : all.size() - firstNonZero;
    r.cText = sign + (integer.empty() ? "0" : integer) + "." + fraction + "e" + std::to_string(exponent);
    return r;
}

// The messages in the language of the user running the fuzzer.
std::u16string IntegerError(std::u16string_view text)
{
    if (tavirel::UserLanguage() == tavirel::Language::English)
        return u"'" + std::u16string(text) + u"' is not a valid integer value";
    return u"'" + std::u16string(text) + u"' n'est pas une valeur entière correcte";
}

std::u16string RealError(std::u16string_view text)
{
    if (tavirel::UserLanguage() == tavirel::Language::English)
        return u"'" + std::u16string(text) + u"' is not a valid floating-point value";
    return u"'" + std::u16string(text) + u"' n'est pas une valeur en virgule flottante correcte";
}

void CheckInteger(std::u16string_view text)
{
    const std::optional<std::int32_t> expected = ExpectedInteger(text);
    try {
        const std::int32_t value = TextToInteger(text);
        Check(expected.has_value(), "TextToInteger accepted a text its rules reject", text);
        Check(value == *expected, "TextToInteger gave another value", text);
    } catch (const Error& e) {
        Check(!expected.has_value(), "TextToInteger rejected a text its rules accept", text);
        Check(e.message() == IntegerError(text), "TextToInteger's message does not name the text", e.message());
    }
}

// Checks TextToReal against the rules and gives its value when it accepts.
std::optional<Extended> CheckReal(std::u16string_view text, const NumberFormat& format)
{
    const ExpectedReal expected = ReadReal(text, format.decimalSeparator);
    std::optional<Extended> value;
    try {
        value = TextToReal(text, format);
    } catch (const Error& e) {
        Check(e.message() == RealError(text), "TextToReal's message does not name the text", e.message());
    }
    if (!expected.accepted) {
        Check(!value, "TextToReal accepted a text its rules reject", text);
        return value;
    }
    if (expected.power <= -5120) {
        Check(value && *value == 0.0L, "TextToReal: a power of ten below -5120 must give 0", text);
        return value;
    }
    const Extended exact = std::strtold(expected.cText.c_str(), nullptr);
    // Near the top of the range the rounding of the steps decides; far from
    // it the text must be read, and read to within a few units in the last place.
    const bool nearOverflow = std::isinf(exact) || std::fabs(exact) > 1e4931L || expected.magnitude >= 4931;
    if (!value) {
        Check(nearOverflow, "TextToReal rejected a number its rules accept", text);
        return value;
    }
    Check(std::isfinite(*value), "TextToReal gave a value that is not finite", text);
    if (std::fabs(exact) < 1e-4900L)
        Check(std::fabs(*value) < 1e-4890L, "TextToReal: a tiny number read far off", text);
    else
        Check(std::fabs(*value - exact) <= std::fabs(exact) * 1e-14L, "TextToReal read another number", text);
    return value;
}

void CheckCentimetres(std::u16string_view text, const NumberFormat& format, std::optional<Extended> real)
{
    try {
        const std::int32_t twips = CmTextToTwips(text, format);
        Check(real.has_value(), "CmTextToTwips accepted a text TextToReal rejects", text);
        const Extended product = (*real - 0.0005L) * 567.0L;
        Check(std::fabs(static_cast<Extended>(twips) - product) <= 0.5L, "CmTextToTwips is not the nearest integer",
            text);
        // Its own centimetre text must come back to its own value when stable.
        if (twips >= -kStableLimit && twips <= kStableLimit) {
            const std::u16string cm = TwipsToCmText(twips, format);
            Check(TwipsToCmText(CmTextToTwips(cm, format), format) == cm, "settled value moves again", cm);
        }
    } catch (const Error& e) {
        // Out of the 32-bit range, or rejected by TextToReal: the same message.
        Check(e.message() == RealError(text), "CmTextToTwips's message does not name the text", e.message());
        if (real) {
            const Extended product = (*real - 0.0005L) * 567.0L;
            Check(std::fabs(product) >= 2147483647.0L, "CmTextToTwips rejected a number in range", text);
        }
    }
}

// Every centimetre text of a value in the stable range converts back and forth
// to itself; beyond it the text is grouped.
void CheckRoundTrip(std::int32_t twips, const NumberFormat& format)
{
    const std::u16string cm = TwipsToCmText(twips, format);
    const bool grouped = cm.find(*format.thousandsSeparator) != std::u16string::npos;
    const bool stable = twips >= -kStableLimit && twips <= kStableLimit;
    Check(grouped != stable, "the thousands separator must appear exactly beyond 566997 twips", cm);
    if (!stable)
        return;
    std::u16string again;
    try {
        again = TwipsToCmText(CmTextToTwips(cm, format), format);
    } catch (const Error& e) {
        Fail("CmTextToTwips rejected a centimetre text of TwipsToCmText", e.message());
    }
    Check(again == cm, "round trip changed the centimetre text", cm + u" -> " + again);
}

std::int32_t IntoStableRange(std::int64_t value)
{
    const std::int64_t span = 2 * kStableLimit + 1;
    return static_cast<std::int32_t>(((value + kStableLimit) % span + span) % span - kStableLimit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text = fuzz::TextFromBytes({reinterpret_cast<const char*>(data), size});

    CheckInteger(text);
    std::optional<std::int32_t> integer;
    try {
        integer = TextToInteger(text);
    } catch (const Error&) {
    }

    // A value taken from the text itself when it reads as one, otherwise from
    // its bytes, so that both ends of the range are reached.
    std::uint64_t seed = 0;
    for (std::size_t i = 0; i < size && i < 8; ++i)
        seed = seed * 257 + data[i];
    const std::int32_t twips = IntoStableRange(integer ? *integer : static_cast<std::int64_t>(seed % 2000000));

    for (const NumberFormat& format : {NumberFormat::Comma(), NumberFormat::Point()}) {
        const std::optional<Extended> real = CheckReal(text, format);
        CheckCentimetres(text, format, real);
        CheckRoundTrip(twips, format);
        if (integer)
            CheckRoundTrip(*integer, format);
        if (real) {
            // Left to the implementer beyond 7 digits, but it must not fail.
            RealToText(*real, RealForm::Number, format);
            RealToText(*real, RealForm::Fixed, format);
        }
    }

    // A locale with unusual separators (a digit, a sign, "e", none) must not
    // crash anything either.
    if (text.size() >= 2) {
        NumberFormat odd{text[0], text[1]};
        if (text[1] == u'\0')
            odd.thousandsSeparator.reset();
        try {
            const Extended v = TextToReal(text.substr(2), odd);
            RealToText(v, RealForm::Number, odd);
        } catch (const Error&) {
        }
        try {
            CmTextToTwips(text.substr(2), odd);
        } catch (const Error&) {
        }
        TwipsToCmText(integer ? *integer : static_cast<std::int32_t>(seed), odd);
    }
    return 0;
}
