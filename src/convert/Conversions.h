#pragma once
// Conversions between twips and centimetre texts, at 567 twips per centimetre
// with a 0.0005 cm offset, and the number-text rules beneath them. All
// arithmetic runs in the x87 80-bit extended format (long double on x86-64).
// The user's number settings are passed in; nothing here reads the C locale.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavirel {

using Extended = long double;

struct NumberFormat {
    char16_t decimalSeparator = u'.';
    // Empty when the locale groups no digits.
    std::optional<char16_t> thousandsSeparator = u',';

    static NumberFormat Point() { return {u'.', u','}; }
    static NumberFormat Comma() { return {u',', u'\u00A0'}; }
};

enum class RealForm {
    Number,  // integer part grouped by thousands
    Fixed,  // no grouping
};

// Reads a decimal number in the user's format. Raises
// "'%s' n'est pas une valeur en virgule flottante correcte" on anything else.
Extended TextToReal(std::u16string_view text, const NumberFormat& format);

// 7 significant digits, 2 decimals, ties rounded away from zero. The value is
// first taken to 18 significant digits, so 9.995 gives 10,00. A value that
// rounds to zero loses its sign.
std::u16string RealToText(Extended value, RealForm form, const NumberFormat& format);

// Number form: 1 000,00 from 566998 twips up, which TextToReal rejects.
std::u16string TwipsToCmText(std::int32_t twips, const NumberFormat& format);

// Rounds the product to the nearest integer, ties to even. Raises the
// floating-point error of TextToReal, also when the product falls outside the
// signed 32-bit range.
std::int32_t CmTextToTwips(std::u16string_view text, const NumberFormat& format);

// Parses a twips text into a signed 32-bit integer: leading blanks, one sign,
// decimal or hexadecimal ("$", "x", "0x"). Raises
// "'%s' n'est pas une valeur entière correcte".
std::int32_t TextToInteger(std::u16string_view text);

// Plain decimal text of a twips value: optional "-", digits, no grouping.
std::u16string TwipsText(std::int64_t twips);

}  // namespace tavirel
