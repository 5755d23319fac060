#include "app/preview/PageGeometry.h"

#include <utility>

#include "convert/Conversions.h"
#include "convert/Error.h"

namespace tavirel {

namespace {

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
    return RewrittenPage(current, desired);
}

PageDescription Described(const LaidOutPage& page)
{
    return Checked(
        {page.size.width, page.size.height, page.left, page.right, page.top, page.bottom, page.header, page.footer});
}

PageDescription DescribePage(const PageValues& values) { return Described(LayOut(values)); }

PageDescription CompletedPage(
    const PageValues& desired, const PageValues& current, bool currentLandscape, PageOrientation orientation)
{
    // The window asks every value at once: what it leaves empty keeps the document's.
    const SectionPage own{current, currentLandscape, currentLandscape};
    const WrittenPage written = CompletedPage(own, WithoutGutter(PageRequest{desired, orientation, {}, {}, {}}));
    return DescribePage(written.twips);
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
