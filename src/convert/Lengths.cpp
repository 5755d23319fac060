/*
 * Turns a typed length into twips and looks up paper formats by name. LengthToTwips strips blanks
 * and tries each unit suffix: centimetres and millimetres go through CmTextToTwips, inches and
 * points are multiplied here, and text without a unit goes to TextToInteger. Conversion errors are
 * caught and raised again through NotALength, which quotes the text as it was typed.
 */
#include "convert/Lengths.h"

#include <cmath>
#include <limits>
#include <string>

#include "convert/Conversions.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "convert/Utf.h"

namespace tavirel {
namespace {

// Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61) and leaves the digit of "A4" alone, so the
// comparison does not depend on the locale.
bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if ((a[i] | 0x20) != (b[i] | 0x20))
            return false;
    return true;
}

[[noreturn]] void NotALength(std::string_view text)
{
    throw Error(FormatMessage(Tr(u"'%s' n'est pas une longueur (exemples : 1418, 2,5cm, 25mm, 1in)"), FromUtf8(text)));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct Unit {
    std::string_view name;
    int twipsPerUnit;  // 0 for the window's centimetre rule
};

constexpr Unit kUnits[] = {{"cm", 0}, {"mm", 0}, {"in", 1440}, {"pt", 20}};

// The same length in centimetres, exactly: the point moves one digit left.
std::string MillimetresAsCentimetres(std::string_view mm)
{
    // Works on the characters, so no binary rounding creeps in before CmTextToTwips. The separator
    // must already be a point: "25" gives "2.5", "5" gives "0.5", "-25.4" gives "-2.54" and ".5"
    // gives "0.05".
    std::string sign;
    if (mm.starts_with('-')) {
        sign = "-";
        mm.remove_prefix(1);
    }
    const std::size_t point = mm.find('.');
    std::string whole(mm.substr(0, point));
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : mm.substr(point + 1);
    if (whole.empty())
        whole = "0";
    const std::string head = whole.size() > 1 ? whole.substr(0, whole.size() - 1) : "0";
    return sign + head + "." + whole.back() + std::string(fraction);
}

// "-"? digits, at most one "." or "," among or after them, at least one digit.
bool IsDecimal(std::string_view number)
{
    std::size_t i = number.starts_with('-') ? 1 : 0;
    bool digit = false;
    bool separator = false;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c >= '0' && c <= '9')
            digit = true;
        else if ((c == '.' || c == ',') && !separator)
            separator = true;
        else
            return false;
    }
    return digit;
}

}  // namespace

std::int32_t LengthToTwips(std::string_view typed)
{
    std::string_view text = typed;
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    for (const Unit& unit : kUnits) {
        // With <=, a bare "cm" has no number in front, is not taken as a unit and goes on to
        // TextToInteger.
        if (text.size() <= unit.name.size() || !SameLetters(text.substr(text.size() - unit.name.size()), unit.name))
            continue;
        std::string_view number = text.substr(0, text.size() - unit.name.size());
        while (!number.empty() && IsBlank(number.back()))
            number.remove_suffix(1);
        // Checked here because TextToReal takes more than a length should allow, such as "1e" or a
        // lone ",".
        if (!IsDecimal(number))
            NotALength(typed);
        std::string point(number);
        for (char& c : point)
            if (c == ',')
                c = '.';
        try {
            const NumberFormat plain{u'.', std::nullopt};
            if (unit.twipsPerUnit == 0)
                return CmTextToTwips(FromUtf8(unit.name == "mm" ? MillimetresAsCentimetres(point) : point), plain);
            const Extended twips = std::rint(TextToReal(FromUtf8(point), plain) * unit.twipsPerUnit);
            // Written as a negated range test so that a NaN fails too. It must precede the cast,
            // which is undefined for a value that does not fit.
            if (!(twips >= std::numeric_limits<std::int32_t>::min() &&
                    twips <= std::numeric_limits<std::int32_t>::max()))
                NotALength(typed);
            return static_cast<std::int32_t>(twips);
        } catch (const Error&) {
            // The caught error may name a rewritten text, "2.5" for "25mm", so it is replaced by
            // one naming what was typed. A NotALength raised inside the try passes here too and
            // keeps its wording.
            NotALength(typed);
        }
    }
    try {
        return TextToInteger(FromUtf8(text));
    } catch (const Error&) {
        NotALength(typed);
    }
}

std::optional<PaperFormat> FindPaperFormat(std::string_view name)
{
    for (const PaperFormat& format : PaperFormats)
        if (SameLetters(format.name, name))
            return format;
    return std::nullopt;
}

}  // namespace tavirel
