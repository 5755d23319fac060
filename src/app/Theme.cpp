/*
 * Dresses the whole application in one of the themes built into the program and loads its icon.
 * StartTheme passes a name to ApplyTheme, which searches kThemes, reads the theme's style sheet
 * from the resources, then sets style, palette and sheet. When that fails, StartTheme reports it
 * through Dialogs.
 */
#include "app/Theme.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyleFactory>

#include "app/Dialogs.h"
#include "app/QtText.h"
#include "convert/Error.h"
#include "convert/Translation.h"

namespace tavirel {

namespace {

// Warm light surfaces, dark brown text, copper for buttons and highlights.
QPalette CopperPalette()
{
    const QColor window(0xF4, 0xEC, 0xE4);
    const QColor text(0x2B, 0x1D, 0x14);
    const QColor button(0xE2, 0xB0, 0x8A);
    const QColor copper(0xB8, 0x73, 0x33);

    // This constructor derives the shades of borders and shadows from the two colours; the roles
    // below then replace what it chose for text, fields and highlights.
    QPalette palette(button, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF8, 0xF1, 0xEA));
    palette.setColor(QPalette::Highlight, copper);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xF6, 0xEC));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, QColor(0x8C, 0x4F, 0x24));
    palette.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x84, 0x74));
    // The disabled colours must come after the calls above: without a group, setColor writes to
    // every group, disabled included.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9A, 0x8C, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9A, 0x8C, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9A, 0x8C, 0x80));
    return palette;
}

// The themes compiled in; each has its style sheet at :/themes/<name>.qss.
struct Theme {
    const char* name;
    QPalette (*palette)();
};

constexpr Theme kThemes[] = {
    {"Copper", CopperPalette},
};

}  // namespace

bool ApplyTheme(QApplication& application, const QString& name)
{
    for (const Theme& theme : kThemes) {
        if (name != QLatin1String(theme.name))
            continue;
        QFile sheet(QStringLiteral(":/themes/") + name + QStringLiteral(".qss"));
        // The sheet is opened before anything is set, so a missing one leaves the look as it was.
        if (!sheet.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        application.setPalette(theme.palette());
        application.setStyleSheet(QString::fromUtf8(sheet.readAll()));
        return true;
    }
    return false;
}

void StartTheme(QApplication& application, const QString& name, Dialogs& dialogs)
{
    if (!ApplyTheme(application, name))
        dialogs.ShowStyleNotFound(FormatMessage(Tr(u"Style '%s' non trouvé"), ToU16(name)));
}

QIcon ApplicationIcon()
{
    QIcon icon;
    // %1 appears twice in the path, so size 16 reads :/icons/16x16/tavirel.png.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/tavirel.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace tavirel
