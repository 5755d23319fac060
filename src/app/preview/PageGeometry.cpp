#include "app/preview/PageGeometry.h"

#include <utility>

#include "convert/Conversions.h"
#include "convert/Error.h"
#include "engine/MarginValues.h"

namespace tavirel {

namespace {

// The value taken where neither the section nor the document sets one.
struct PageSide {
    std::string_view documentKey;
    std::string_view sectionKey;  // empty: the section has no value of its own
    std::int32_t assumed;
};

std::int32_t Resolve(const PageValues& values, const PageSide& side)
{
    if (!side.sectionKey.empty()) {
        if (const auto& section = values[MarginKeywordIndex(side.sectionKey)])
            return *section;
    }
    return values[MarginKeywordIndex(side.documentKey)].value_or(side.assumed);
}

// Sets makesPage from the page's numbers.
PageDescription Checked(PageDescription page);

}  // namespace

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

PageValues ReadPageValues(const PageTexts& texts)
{
    PageValues values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        values[i] = TwipsValue(texts[i]);
    return values;
}

PageValues ValuesAfterApply(const PageValues& desired, const PageValues& current)
{
    PageValues applied;
    for (std::size_t i = 0; i < MarginCount; ++i)
        applied[i] = ValueAfterApply(current[i], desired[i]);
    return applied;
}

PageDescription DescribePage(const PageValues& values)
{
    PageDescription page;
    page.width = Resolve(values, {"paperw", "pgwsxn", AssumedPage.width});
    page.height = Resolve(values, {"paperh", "pghsxn", AssumedPage.height});
    page.left = Resolve(values, {"margl", "marglsxn", AssumedPage.left});
    page.right = Resolve(values, {"margr", "margrsxn", AssumedPage.right});
    page.top = Resolve(values, {"margt", "margtsxn", AssumedPage.top});
    page.bottom = Resolve(values, {"margb", "margbsxn", AssumedPage.bottom});
    page.header = Resolve(values, {"headery", {}, AssumedPage.header});
    page.footer = Resolve(values, {"footery", {}, AssumedPage.footer});
    return Checked(page);
}

PageDescription CompletedPage(
    const PageValues& desired, const PageValues& current, bool currentLandscape, PageOrientation orientation)
{
    PageValues values;
    for (std::size_t i = 0; i < MarginCount; ++i)
        values[i] = desired[i] ? desired[i] : current[i];
    PageDescription page = DescribePage(values);
    const PageDescription own = DescribePage(current);
    const bool landscape = orientation == PageOrientation::Landscape ||
        (orientation == PageOrientation::Keep && (currentLandscape || own.width > own.height));
    if (landscape != (page.width > page.height) && page.width != page.height)
        std::swap(page.width, page.height);
    return Checked(page);
}

namespace {

PageDescription Checked(PageDescription page)
{
    // In 64 bits: two margins near the 32-bit limit must not wrap around.
    const std::int64_t across = std::int64_t{page.left} + page.right;
    const std::int64_t down = std::int64_t{page.top} + page.bottom;
    page.makesPage = page.width > 0 && page.height > 0 && page.left >= 0 && page.right >= 0 && page.top >= 0 &&
        page.bottom >= 0 && across < page.width && down < page.height && page.header >= 0 &&
        page.header <= page.height && page.footer >= 0 && page.footer <= page.height;
    return page;
}

}  // namespace

}  // namespace tavirel
