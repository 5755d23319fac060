#pragma once
// The orientation choices of the window's list, in the order shown.

#include <string_view>

#include "convert/Translation.h"
#include "page/Page.h"

namespace tavirel {

struct OrientationChoice {
    std::u16string_view shown;  // French, marked for translation
    PageOrientation orientation;
};
inline constexpr OrientationChoice OrientationChoices[] = {
    {TrMark(u"Conserver"), PageOrientation::Keep},
    {TrMark(u"Portrait"), PageOrientation::Portrait},
    {TrMark(u"Paysage"), PageOrientation::Landscape},
};

}  // namespace tavirel
