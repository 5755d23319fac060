// Draws the window's picture as a palette PNG:
//   tavirel_draw_art PICTURE.png
// A white page with a folded top-right corner, dotted margin guides and the
// letters RTF in teal, 50 x 62 in 16 colours. Drawn pixel by pixel (no fonts)
// so that the build gives the same image everywhere.

#include <cstdio>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QVector>

namespace {

// 5 x 7 glyphs of the three letters.
constexpr const char* kGlyphR[7] = {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"};
constexpr const char* kGlyphT[7] = {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."};
constexpr const char* kGlyphF[7] = {"#####", "#....", "#....", "####.", "#....", "#....", "#...."};

void DrawGlyph(QPainter& painter, const char* const (&glyph)[7], int left, int top, int scale, const QColor& colour)
{
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            if (glyph[y][x] == '#')
                painter.fillRect(left + x * scale, top + y * scale, scale, scale, colour);
}

void DrawRtf(QPainter& painter, int left, int top, int scale, int gap, const QColor& colour)
{
    const int step = 5 * scale + gap;
    DrawGlyph(painter, kGlyphR, left, top, scale, colour);
    DrawGlyph(painter, kGlyphT, left + step, top, scale, colour);
    DrawGlyph(painter, kGlyphF, left + 2 * step, top, scale, colour);
}

// A page filling the rectangle, with its top-right corner folded down.
void DrawPage(
    QPainter& painter, const QRect& page, int fold, const QColor& paper, const QColor& outline, const QColor& flap)
{
    const int l = page.left(), t = page.top(), r = page.right(), b = page.bottom();
    const QPolygon sheet({QPoint(l, t), QPoint(r - fold, t), QPoint(r, t + fold), QPoint(r, b), QPoint(l, b)});
    painter.setPen(Qt::NoPen);
    painter.setBrush(paper);
    painter.drawPolygon(sheet);
    const QPolygon corner({QPoint(r - fold, t), QPoint(r - fold, t + fold), QPoint(r, t + fold)});
    painter.setBrush(flap);
    painter.drawPolygon(corner);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(outline);
    painter.drawPolygon(sheet);
    painter.drawPolyline(corner);
}

void DottedLine(QPainter& painter, QPoint from, QPoint to, const QColor& colour)
{
    const bool horizontal = from.y() == to.y();
    const int length = horizontal ? to.x() - from.x() : to.y() - from.y();
    for (int i = 0; i <= length; i += 2)
        painter.fillRect(
            horizontal ? QRect(from.x() + i, from.y(), 1, 1) : QRect(from.x(), from.y() + i, 1, 1), colour);
}

void DottedFrame(QPainter& painter, const QRect& frame, const QColor& colour)
{
    DottedLine(painter, frame.topLeft(), frame.topRight(), colour);
    DottedLine(painter, frame.bottomLeft(), frame.bottomRight(), colour);
    DottedLine(painter, frame.topLeft(), frame.bottomLeft(), colour);
    DottedLine(painter, frame.topRight(), frame.bottomRight(), colour);
}

QImage ToPalette(const QImage& image, const QVector<QRgb>& colours)
{
    return image.convertToFormat(QImage::Format_Indexed8, colours, Qt::ThresholdDither | Qt::AvoidDither);
}

QImage Picture()
{
    // The window colour of the Copper theme around the page.
    const QColor background(0xF4, 0xEC, 0xE4);
    const QColor grey(128, 128, 128), silver(192, 192, 192), teal(0, 128, 128);
    QImage image(50, 62, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    DrawPage(painter, QRect(1, 0, 47, 61), 10, Qt::white, Qt::black, silver);
    DottedFrame(painter, QRect(6, 13, 35, 25), grey);
    // A few lines of text inside the margins.
    for (int y = 17; y <= 32; y += 5)
        painter.fillRect(9, y, y == 32 ? 17 : 29, 2, silver);
    DrawRtf(painter, 8, 44, 2, 2, teal);
    painter.end();
    return ToPalette(image,
        {background.rgb(), QColor(Qt::white).rgb(), QColor(Qt::black).rgb(), grey.rgb(), silver.rgb(), teal.rgb()});
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tavirel_draw_art PICTURE.png\n");
        return 2;
    }
    if (!Picture().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "tavirel_draw_art: cannot write the picture\n");
        return 1;
    }
    return 0;
}
