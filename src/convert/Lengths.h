#pragma once
// Lengths as scripts write them, and the usual paper formats.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavirel {

// Reads a length: twips as a bare whole number ("1418", "-567", or any form
// TextToInteger takes), or a decimal number followed by a unit: "cm", "mm",
// "in" or "pt" ("2,5cm", "2.5cm", "25 mm", "1in", "72pt"), rounded to the
// nearest twip. Blanks (spaces, tabs) before or after the length, or between
// its number and its unit, are ignored: " 2cm", "2cm " and "2 cm" are all
// 1134. The decimal
// separator is a point or a comma whatever the locale, since scripts run
// under LC_ALL=C as often as under the user's own. Centimetres and
// millimetres follow the window's rule, so that a value gives the same twips
// in both front ends; inches are 1440 twips, points 20. Raises
// "'%s' n'est pas une longueur (exemples : 1418, 2,5cm, 25mm, 1in)".
std::int32_t LengthToTwips(std::string_view text);

// A paper format in portrait: width and height in twips.
struct PaperFormat {
    std::string_view name;  // as the user types it: "A4", "Letter"
    std::int32_t widthTwips;
    std::int32_t heightTwips;
};

// One row per format, in the order every list of them follows (the
// window's list, --format, the help, the completion, the manual pages).
inline constexpr std::array PaperFormats{
    PaperFormat{"A3", 16838, 23811},  // 297 x 420 mm
    PaperFormat{"A4", 11906, 16838},  // 210 x 297 mm
    PaperFormat{"A5", 8391, 11906},  // 148 x 210 mm
    PaperFormat{"B5", 9978, 14173},  // 176 x 250 mm (ISO)
    PaperFormat{"Letter", 12240, 15840},  // 8.5 x 11 in
    PaperFormat{"Legal", 12240, 20160},  // 8.5 x 14 in
    PaperFormat{"Executive", 10440, 15120},  // 7.25 x 10.5 in
};

// The format named name, ignoring case ("a4", "letter"); nothing when none is.
std::optional<PaperFormat> FindPaperFormat(std::string_view name);

}  // namespace tavirel
