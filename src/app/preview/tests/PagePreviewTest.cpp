// The page preview as the window shows it, on Qt's offscreen platform: where
// the sheet and its margin frame stand, the section values winning, the
// warning colour of impossible pages, and the opened document's outline.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "app/preview/PageGeometry.h"
#include "app/preview/PagePreview.h"

namespace tavirel {
namespace {

PageTexts Texts(std::initializer_list<std::pair<std::string_view, std::u16string_view>> set)
{
    PageTexts texts;
    for (const auto& [key, text] : set)
        texts.at(MarginKeywordIndex(key)) = text;
    return texts;
}

// A section's page with the values of texts.
SectionPage Page(const PageTexts& texts)
{
    SectionPage page;
    page.twips = ReadPageValues(texts);
    return page;
}

bool IsWhite(QRgb pixel) { return (pixel & 0xFFFFFF) == 0xFFFFFF; }

// Red clearly above green and blue: neither white, nor the window's light
// warm grey, nor the copper lines.
bool IsWarning(QRgb pixel) { return qRed(pixel) - qGreen(pixel) >= 30 && qRed(pixel) - qBlue(pixel) >= 30; }

QImage Render(PagePreview& preview) { return preview.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The sheet's outer edges (its border included), found from its white inside
// along the middle row and column.
struct Sheet {
    int left = -1, top = -1, right = -1, bottom = -1;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

Sheet FindSheet(const QImage& image)
{
    Sheet sheet;
    const int midY = image.height() / 2;
    const int midX = image.width() / 2;
    for (int x = 0; x < image.width(); ++x) {
        if (IsWhite(image.pixel(x, midY))) {
            if (sheet.left < 0)
                sheet.left = x - 1;
            sheet.right = x + 1;
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        if (IsWhite(image.pixel(midX, y))) {
            if (sheet.top < 0)
                sheet.top = y - 1;
            sheet.bottom = y + 1;
        }
    }
    return sheet;
}

// The columns (or rows) inside the sheet that are mostly drawn over: the
// vertical (or horizontal) lines; neighbours count once, by the first.
std::vector<int> LinesAcross(const QImage& image, const Sheet& sheet, bool columns)
{
    std::vector<int> lines;
    bool inLine = false;
    const int from = columns ? sheet.left + 1 : sheet.top + 1;
    const int to = columns ? sheet.right - 1 : sheet.bottom - 1;
    const int spanFrom = columns ? sheet.top + 1 : sheet.left + 1;
    const int spanTo = columns ? sheet.bottom - 1 : sheet.right - 1;
    for (int at = from; at <= to; ++at) {
        int drawn = 0;
        for (int along = spanFrom; along <= spanTo; ++along)
            drawn += IsWhite(columns ? image.pixel(at, along) : image.pixel(along, at)) ? 0 : 1;
        const bool drawnOver = drawn * 10 >= (spanTo - spanFrom + 1) * 4;
        if (drawnOver && !inLine)
            lines.push_back(at);
        inLine = drawnOver;
    }
    return lines;
}

class PagePreviewTest : public ::testing::Test {
protected:
    PagePreview preview;

    void SetUp() override { preview.resize(PagePreview::PlaceInWindow.size()); }
};

TEST_F(PagePreviewTest, SheetAndMarginFrameStandToScale)
{
    struct Case {
        const char* what;
        QSize widget;
        PageTexts desired;
        // The page expected, in twips: width, height, left, right, top, bottom, header, footer.
        double width, height, left, right, top, bottom, header, footer;
    };
    const PageTexts a4 = Texts({{"paperw", u"11906"}, {"paperh", u"16838"}, {"margl", u"1418"}, {"margr", u"1134"},
        {"margt", u"851"}, {"margb", u"794"}, {"headery", u"400"}, {"footery", u"400"}});
    // A portrait document page turned landscape by its section.
    PageTexts landscape = a4;
    for (const auto& [key, text] :
        {std::pair<std::string_view, std::u16string_view>{"pgwsxn", u"16838"}, {"pghsxn", u"11906"},
            {"marglsxn", u"2835"}, {"margrsxn", u"1134"}, {"margtsxn", u"1701"}, {"margbsxn", u"1134"}})
        landscape.at(MarginKeywordIndex(key)) = text;
    const Case cases[] = {
        {"A4 in the window's place", PagePreview::PlaceInWindow.size(), a4, 11906, 16838, 1418, 1134, 851, 794, 400,
            400},
        {"landscape in the window's place", PagePreview::PlaceInWindow.size(), landscape, 16838, 11906, 2835, 1134,
            1701, 1134, 400, 400},
        {"A4 in a wide widget", QSize(300, 130), a4, 11906, 16838, 1418, 1134, 851, 794, 400, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        preview.resize(c.widget);
        preview.SetShownPage(Page(c.desired), true);
        const QImage image = Render(preview);
        const Sheet sheet = FindSheet(image);
        ASSERT_GE(sheet.left, 0);

        // Fitted: the limiting side fills the widget but for a small inset,
        // the page is centred, and its sides keep their ratio.
        const int spareX = c.widget.width() - sheet.width();
        const int spareY = c.widget.height() - sheet.height();
        EXPECT_LE(std::min(spareX, spareY), 6);
        EXPECT_NEAR(sheet.left, c.widget.width() - 1 - sheet.right, 1);
        EXPECT_NEAR(sheet.top, c.widget.height() - 1 - sheet.bottom, 1);
        // Measured along the longer side, where a pixel of rounding weighs least.
        const double scale = std::max(sheet.width(), sheet.height()) / std::max(c.width, c.height);
        EXPECT_NEAR(sheet.width(), c.width * scale, 1);
        EXPECT_NEAR(sheet.height(), c.height * scale, 1);

        // Each line stands on the pixel just inside the edge it marks.
        const std::vector<int> columns = LinesAcross(image, sheet, true);
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_NEAR(columns[0], sheet.left + c.left * scale, 1);
        EXPECT_NEAR(columns[1], sheet.right - c.right * scale, 1);

        // Header, top margin, bottom margin, footer, from top to bottom.
        const std::vector<int> rows = LinesAcross(image, sheet, false);
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_NEAR(rows[0], sheet.top + c.header * scale, 1);
        EXPECT_NEAR(rows[1], sheet.top + c.top * scale, 1);
        EXPECT_NEAR(rows[2], sheet.bottom - c.bottom * scale, 1);
        EXPECT_NEAR(rows[3], sheet.bottom - c.footer * scale, 1);

        EXPECT_TRUE(IsWhite(image.pixel(c.widget.width() / 2, c.widget.height() / 2)));
    }
    // What a screen reader reads for the last page: A4 in centimetres.
    EXPECT_TRUE(preview.accessibleDescription().startsWith(QStringLiteral("Page souhaitée : 21,00 × 29,70 cm")))
        << preview.accessibleDescription().toStdString();
    EXPECT_FALSE(preview.accessibleName().isEmpty());
}

// The gutter widens the margin of the side it binds, drawn as a band; with
// mirror margins an even page stands under the odd one, its inside margin
// and gutter on the right.
TEST_F(PagePreviewTest, GutterAndMirrorPagesShowTheInsideMargin)
{
    SectionPage page = Page(Texts({{"paperw", u"11906"}, {"paperh", u"16838"}, {"margl", u"1134"}, {"margr", u"1701"},
        {"margt", u"1134"}, {"margb", u"1134"}, {"gutter", u"1134"}}));
    const QRgb band = qRgb(0xEE, 0xE0, 0xD2);
    // Where the gutter band stands on a row: left or right of the middle.
    const auto bandSides = [&](const QImage& image, int y) {
        std::pair<bool, bool> sides{false, false};
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == band)
                (x < image.width() / 2 ? sides.first : sides.second) = true;
        return sides;
    };
    preview.SetShownPage(page, true);
    EXPECT_EQ(preview.ShownPage().left, 2268);
    EXPECT_EQ(preview.ShownPage().right, 1701);
    EXPECT_FALSE(preview.ShowsMirrorPages());
    const QImage single = Render(preview);
    EXPECT_EQ(bandSides(single, single.height() / 2), std::make_pair(true, false));

    page.documentMirror = true;
    preview.SetShownPage(page, true);
    EXPECT_TRUE(preview.ShowsMirrorPages());
    const QImage pair = Render(preview);
    EXPECT_EQ(bandSides(pair, pair.height() / 4), std::make_pair(true, false));  // odd page
    EXPECT_EQ(bandSides(pair, pair.height() * 3 / 4), std::make_pair(false, true));  // even page
    EXPECT_TRUE(preview.accessibleDescription().contains(
        QStringLiteral("Pages paires en miroir : gauche 3,00, droite 4,00 cm")))
        << preview.accessibleDescription().toStdString();
}

TEST_F(PagePreviewTest, ImpossiblePagesShowTheSheetInTheWarningColour)
{
    struct Case {
        const char* what;
        PageTexts desired;
    };
    const Case cases[] = {
        {"margins wider than the paper", Texts({{"paperw", u"11906"}, {"margl", u"7000"}, {"margr", u"6000"}})},
        {"zero height", Texts({{"paperw", u"11906"}, {"paperh", u"0"}})},
        {"negative section width", Texts({{"paperw", u"11906"}, {"pgwsxn", u"-100"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        preview.SetShownPage(Page(c.desired), false);
        const QImage image = Render(preview);
        EXPECT_TRUE(IsWarning(image.pixel(image.width() / 2, image.height() / 2)));
        EXPECT_TRUE(preview.accessibleDescription().startsWith(QStringLiteral("Page souhaitée impossible")));
    }

    // Mended, the sheet is white again.
    preview.SetShownPage(Page(Texts({{"paperw", u"11906"}, {"paperh", u"16838"}})), true);
    const QImage image = Render(preview);
    EXPECT_TRUE(IsWhite(image.pixel(image.width() / 2, image.height() / 2)));
}

TEST_F(PagePreviewTest, TheOpenedDocumentsPageIsOutlinedBehindUntilCleared)
{
    const PageTexts a4 = Texts({{"paperw", u"11906"}, {"paperh", u"16838"}, {"margl", u"1418"}, {"margr", u"1134"},
        {"margt", u"851"}, {"margb", u"794"}});
    // A US Letter document: wider and shorter than A4. Its numbers stand where
    // the desired values are empty, so that the desired page stays A4.
    const PageTexts letter = Texts({{"paperw", u"12240"}, {"paperh", u"15840"}, {"margl", u"1800"}, {"margr", u"1800"},
        {"margt", u"1440"}, {"margb", u"1440"}});
    preview.SetShownPage(Page(a4), true);
    const QImage alone = Render(preview);

    preview.SetCurrentPage(Page(letter));
    const QImage behind = Render(preview);
    const Sheet sheet = FindSheet(behind);
    ASSERT_GE(sheet.left, 0);
    const double scale = sheet.width() / 11906.0;
    // One scale for both: the letter's right edge stands beyond the A4 sheet,
    // its bottom edge across it.
    const QRgb background = behind.pixel(0, 0);
    const int letterRight = static_cast<int>(std::lround(sheet.left + 12240 * scale)) - 1;
    const int letterBottom = static_cast<int>(std::lround(sheet.top + 15840 * scale)) - 1;
    ASSERT_GT(letterRight, sheet.right);
    // The larger page is the one fitted, centred with the shared left edge.
    EXPECT_NEAR(letterRight, preview.width() - 1 - sheet.left, 1);
    int outlined = 0;
    for (int y = sheet.top; y < letterBottom; ++y) {
        for (int x = letterRight - 1; x <= letterRight + 1; ++x) {
            if (behind.pixel(x, y) != background) {
                ++outlined;
                break;
            }
        }
    }
    EXPECT_GE(outlined, (letterBottom - sheet.top) * 9 / 10);
    int across = 0;
    for (int x = sheet.left + 1; x < sheet.right; ++x) {
        for (int y = letterBottom - 1; y <= letterBottom + 1; ++y) {
            if (!IsWhite(behind.pixel(x, y))) {
                ++across;
                break;
            }
        }
    }
    EXPECT_GE(across, (sheet.width() - 2) * 9 / 10);
    // Behind: where both pages share an edge, the desired sheet's border is drawn.
    const QRgb border = behind.pixel(sheet.right, (sheet.top + sheet.bottom) / 2);
    EXPECT_EQ(behind.pixel(sheet.left, (sheet.top + sheet.bottom) / 2), border);
    EXPECT_EQ(behind.pixel((sheet.left + sheet.right) / 2, sheet.top), border);
    EXPECT_TRUE(preview.accessibleDescription().contains(QStringLiteral("Page actuelle : 21,59 × 27,94 cm")))
        << preview.accessibleDescription().toStdString();

    preview.SetCurrentPage(std::nullopt);
    EXPECT_EQ(Render(preview), alone);
    EXPECT_FALSE(preview.accessibleDescription().contains(QStringLiteral("Page actuelle")));
}

}  // namespace
}  // namespace tavirel
