#include "app/preview/PageGeometry.h"

#include "convert/Conversions.h"
#include "convert/Error.h"

namespace tavirel {

std::optional<std::int32_t> TwipsValue(std::u16string_view text)
{
    if (text.empty())
        return std::nullopt;
    // A text being typed is often not a number yet: it simply sets nothing.
    try {
        return TextToInteger(text);
    } catch (const Error&) {
        return std::nullopt;
    }
}

PageTwips ReadPageValues(const PageTexts& texts)
{
    PageTwips values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        values[i] = TwipsValue(texts[i]);
    return values;
}

}  // namespace tavirel
