#include "convert/Conversions.h"

#include "convert/Error.h"
#include "convert/Translation.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tavirel {

namespace {

constexpr std::u16string_view kFloatError = TrMark(u"'%s' n'est pas une valeur en virgule flottante correcte");

constexpr Extended kTwipsPerCm = 567.0L;
// The compiler rounds a decimal literal to the nearest long double.
constexpr Extended kOffsetCm = 0.0005L;

// Below this power the scaled value is taken as 0; the exponent reading keeps
// n under 5000, but fraction digits can push it lower without bound.
constexpr long long kZeroPower = -5120;

[[noreturn]] void FailFloat(std::u16string_view text) { throw Error(FormatMessage(Tr(kFloatError), text)); }

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Powers of ten as the nearest 80-bit values. The strings hold no decimal
// point, so strtold's locale does not matter, and glibc rounds them correctly.
struct PowerTables {
    std::array<Extended, 32> units{};  // 10^k, k < 32
    std::array<Extended, 16> thirtyTwos{};  // 10^(32 k), k < 16
    std::array<Extended, 10> fiveTwelves{};  // 10^(512 k), k < 10
};

Extended NearestPowerOfTen(int exponent)
{
    std::array<char, 16> buffer{};
    buffer[0] = '1';
    buffer[1] = 'e';
    const auto result = std::to_chars(buffer.data() + 2, buffer.data() + buffer.size() - 1, exponent);
    *result.ptr = '\0';
    return std::strtold(buffer.data(), nullptr);
}

const PowerTables& Powers()
{
    static const PowerTables tables = [] {
        PowerTables t;
        for (int k = 0; k < 32; ++k)
            t.units[k] = NearestPowerOfTen(k);
        for (int k = 0; k < 16; ++k)
            t.thirtyTwos[k] = NearestPowerOfTen(32 * k);
        for (int k = 0; k < 10; ++k)
            t.fiveTwelves[k] = NearestPowerOfTen(512 * k);
        return t;
    }();
    return tables;
}

// Multiplies or divides by 10^|n| in up to three factors, rounding after each,
// so the result matches the table-driven scaling bit for bit.
Extended ScaleByPowerOfTen(Extended value, long long n)
{
    if (n == 0)
        return value;
    if (n <= kZeroPower)
        return 0.0L;
    const PowerTables& powers = Powers();
    const long long magnitude = n < 0 ? -n : n;
    const bool divide = n < 0;
    auto apply = [&](Extended factor) { value = divide ? value / factor : value * factor; };

    apply(powers.units[magnitude % 32]);
    const long long mid = (magnitude / 32) % 16;
    if (mid != 0)
        apply(powers.thirtyTwos[mid]);
    if (magnitude >= 512)
        apply(powers.fiveTwelves[magnitude / 512]);
    return value;
}

// A number as its significant decimal digits, 0.D1D2... x 10^exponent.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

// The first 18 significant digits of |value|, rounded to nearest with ties to
// even. printf is exact; only its decimal point depends on the locale, so the
// output is read as "digits, anything, e, exponent".
DecimalDigits EighteenDigits(Extended value)
{
    DecimalDigits result;
    if (value == 0.0L)
        return result;
    result.negative = std::signbit(value);
    std::array<char, 64> buffer{};
    const int length = std::snprintf(buffer.data(), buffer.size(), "%.17Le", std::fabs(value));
    const std::string_view printed(buffer.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
    const std::size_t e = printed.rfind('e');
    for (std::size_t i = 0; i < e && i < printed.size(); ++i) {
        if (printed[i] >= '0' && printed[i] <= '9')
            result.digits += printed[i];
    }
    int exponent = 0;
    if (e != std::string_view::npos) {
        std::size_t pos = e + 1;
        // from_chars takes a '-' but not a '+'.
        if (pos < printed.size() && printed[pos] == '+')
            ++pos;
        std::from_chars(printed.data() + pos, printed.data() + printed.size(), exponent);
    }
    // d.ddd x 10^x is 0.dddd x 10^(x + 1).
    result.exponent = exponent + 1;
    return result;
}

// Rounds the digit string to the digits that reach the second decimal, at most
// 7 significant digits, ties away from zero.
void RoundToTwoDecimals(DecimalDigits& number)
{
    if (number.digits.empty())
        return;
    int keep = number.exponent + 2;
    if (keep < 0) {
        number = DecimalDigits{};
        return;
    }
    keep = std::min(keep, 7);
    const bool roundUp = number.digits[keep] >= '5';
    number.digits.resize(keep);
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && number.digits[i] == '9') {
            number.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++number.digits[i];
        } else {
            // Carry out of the first digit, or rounding up with no digit kept.
            number.digits.assign(1, '1');
            ++number.exponent;
        }
    }
    while (!number.digits.empty() && number.digits.back() == '0')
        number.digits.pop_back();
    if (number.digits.empty())
        number = DecimalDigits{};
}

}  // namespace

Extended TextToReal(std::u16string_view text, const NumberFormat& format)
{
    std::size_t i = 0;
    const std::size_t size = text.size();
    auto skipBlanks = [&] {
        while (i < size && text[i] == u' ')
            ++i;
    };

    skipBlanks();
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }

    const std::size_t digitsStart = i;
    while (i < size && IsDigit(text[i]))
        ++i;
    const std::size_t integerEnd = i;
    bool tookSeparator = false;
    std::size_t fractionStart = i;
    if (i < size && text[i] == format.decimalSeparator) {
        tookSeparator = true;
        ++i;
        fractionStart = i;
        while (i < size && IsDigit(text[i]))
            ++i;
    }
    const std::size_t fractionEnd = i;
    if (integerEnd == digitsStart && !tookSeparator)
        FailFloat(text);

    long long exponent = 0;
    if (i < size && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool exponentNegative = false;
        if (i < size && (text[i] == u'+' || text[i] == u'-')) {
            exponentNegative = text[i] == u'-';
            ++i;
        }
        // Stops once the exponent reaches 500, which bounds it below 5000.
        while (i < size && IsDigit(text[i]) && exponent < 500) {
            exponent = exponent * 10 + (text[i] - u'0');
            ++i;
        }
        if (exponentNegative)
            exponent = -exponent;
    }

    skipBlanks();
    if (i != size)
        FailFloat(text);

    Extended value = 0.0L;
    auto addDigits = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            value = value * 10.0L;
            value = value + static_cast<Extended>(text[k] - u'0');
        }
    };
    addDigits(digitsStart, integerEnd);
    addDigits(fractionStart, fractionEnd);
    // Infinity stays infinite through the remaining steps, so checking here
    // and after scaling catches an overflow at any step.
    if (std::isinf(value))
        FailFloat(text);

    const long long fractionDigits = static_cast<long long>(fractionEnd - fractionStart);
    value = ScaleByPowerOfTen(value, exponent - fractionDigits);
    if (std::isinf(value))
        FailFloat(text);

    return negative ? -value : value;
}

std::u16string RealToText(Extended value, RealForm form, const NumberFormat& format)
{
    if (std::isnan(value))
        return u"NAN";
    if (std::isinf(value))
        return value < 0 ? u"-INF" : u"INF";

    DecimalDigits number = EighteenDigits(value);
    RoundToTwoDecimals(number);

    const std::string& digits = number.digits;
    const int e = number.exponent;
    auto digitAt = [&](int index) -> char16_t {
        if (index < 0 || index >= static_cast<int>(digits.size()))
            return u'0';
        return static_cast<char16_t>(digits[index]);
    };

    std::u16string out;
    if (number.negative)
        out += u'-';
    if (e <= 0) {
        out += u'0';
    } else {
        const bool group = form == RealForm::Number && format.thousandsSeparator.has_value();
        for (int k = 0; k < e; ++k) {
            if (group && k > 0 && (e - k) % 3 == 0)
                out += *format.thousandsSeparator;
            out += digitAt(k);
        }
    }
    out += format.decimalSeparator;
    out += digitAt(e);
    out += digitAt(e + 1);
    return out;
}

std::u16string TwipsToCmText(std::int32_t twips, const NumberFormat& format)
{
    const Extended cm = (static_cast<Extended>(twips) + kOffsetCm) / kTwipsPerCm;
    return RealToText(cm, RealForm::Number, format);
}

std::int32_t CmTextToTwips(std::u16string_view text, const NumberFormat& format)
{
    const Extended cm = TextToReal(text, format);
    const Extended product = (cm - kOffsetCm) * kTwipsPerCm;
    // rintl rounds in the default mode: to nearest, ties to even.
    const Extended rounded = std::rint(product);
    if (!(rounded >= static_cast<Extended>(std::numeric_limits<std::int32_t>::min()) &&
            rounded <= static_cast<Extended>(std::numeric_limits<std::int32_t>::max())))
        FailFloat(text);
    return static_cast<std::int32_t>(rounded);
}

std::u16string TwipsText(std::int64_t twips)
{
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), twips);
    return std::u16string(buffer.data(), result.ptr);
}

std::int32_t TextToInteger(std::u16string_view text)
{
    auto fail = [&]() -> std::int32_t {
        throw Error(FormatMessage(Tr(u"'%s' n'est pas une valeur entière correcte"), text));
    };
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const std::u16string_view rest = text.substr(i);
    std::size_t digitsStart = 0;
    bool hex = false;
    if (!rest.empty() && (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X')) {
        hex = true;
        digitsStart = 1;
    } else if (rest.size() >= 2 && rest[0] == u'0' && (rest[1] == u'x' || rest[1] == u'X')) {
        hex = true;
        digitsStart = 2;
    }
    const std::u16string_view digits = rest.substr(digitsStart);
    if (digits.empty())
        return fail();

    std::uint64_t value = 0;
    for (const char16_t c : digits) {
        unsigned digit = 0;
        if (IsDigit(c))
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return fail();
        value = value * (hex ? 16 : 10) + digit;
        if (value > 0xFFFFFFFFull)
            return fail();
    }
    if (hex) {
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        if (negative)
            bits = 0u - bits;  // wraps around
        return static_cast<std::int32_t>(bits);
    }
    const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    if (signedValue < std::numeric_limits<std::int32_t>::min() ||
        signedValue > std::numeric_limits<std::int32_t>::max())
        return fail();
    return static_cast<std::int32_t>(signedValue);
}

}  // namespace tavirel
