// Renders the scalable application icon at the sizes of the hicolor theme:
//   tavirel_render_icon ICON.svg OUT_DIR SIZE...
// writes OUT_DIR/SIZExSIZE/tavirel.png for each SIZE.

#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

// Draws the vector icon afresh at each requested size, so no picture is scaled from another. Sizes
// are handled in order: a bad one ends the run with status 2 after the icons before it are
// written, while an unreadable icon or a failed write gives 1.
int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: tavirel_render_icon ICON.svg OUT_DIR SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "tavirel_render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[2]));
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "tavirel_render_icon: not a size: %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before drawing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        // arg() replaces both "%1" marks at once: 48 gives "48x48".
        const QString folder = QStringLiteral("%1x%1").arg(size);
        if (!out.mkpath(folder) ||
            !image.convertToFormat(QImage::Format_ARGB32).save(out.filePath(folder + "/tavirel.png"), "PNG")) {
            std::fprintf(stderr, "tavirel_render_icon: cannot write the %d px icon\n", size);
            return 1;
        }
    }
    return 0;
}
