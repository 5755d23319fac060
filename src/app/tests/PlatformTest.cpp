// The platform layer: regional settings, Qt's French texts, Tahoma and the
// window's font everywhere, the theme, the pictures, the labels and the error
// display.

#include <new>
#include <set>
#include <stdexcept>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QToolTip>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/AutoLabel.h"
#include "app/EntryPoint.h"
#include "app/Platform.h"
#include "app/QtDialogs.h"
#include "app/Theme.h"
#include "app/tests/QtPrinters.h"
#include "app/tests/ScriptedDialogs.h"
#include "convert/Error.h"

namespace tavirel {
namespace {

using testing::ScriptedDialogs;

// Each locale's settings are built from an explicit QLocale, so the results don't depend on the
// language of the machine that runs the tests.
TEST(RegionalSettingsTest, ReadFromTheLocale)
{
    const RegionalSettings french = RegionalSettingsOf(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(french.number.decimalSeparator, u',');
    // The next line dereferences this optional, so the test must stop here if no thousands
    // separator was found.
    ASSERT_TRUE(french.number.thousandsSeparator.has_value());
    // Qt's locale data has used both the no-break space and the narrow one for French grouping,
    // depending on its version, so either passes.
    EXPECT_TRUE(*french.number.thousandsSeparator == u'\u00A0' || *french.number.thousandsSeparator == u'\u202F');
    EXPECT_EQ(french.dateSeparator, u'/');
    EXPECT_EQ(french.timeSeparator, u':');

    const RegionalSettings american = RegionalSettingsOf(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(american.number.decimalSeparator, u'.');
    EXPECT_EQ(american.number.thousandsSeparator, u',');

    const RegionalSettings german = RegionalSettingsOf(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(german.number.decimalSeparator, u',');
    EXPECT_EQ(german.number.thousandsSeparator, u'.');
    EXPECT_EQ(german.dateSeparator, u'.');

    const RegionalSettings c = RegionalSettingsOf(QLocale::c());
    EXPECT_EQ(c.number.decimalSeparator, u'.');
    EXPECT_EQ(c.number.thousandsSeparator, u',');
}

TEST(FrenchTextsTest, QtStandardButtonsReadInFrench)
{
    // The test environment installs the translations as the program does.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Oui"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
}

TEST(TahomaTest, LoadedFromWineFontsOrMissing)
{
    // Without the font Qt would quietly substitute another family, and the checks below would say
    // nothing about Tahoma.
    ASSERT_TRUE(LoadTahoma()) << "fonts-wine is not installed";
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
    // Tahoma is already loaded by now, yet a folder without it must still give false: the result
    // tells about the folder passed in, not about whether the family is available.
    EXPECT_FALSE(LoadTahoma(QStringLiteral("/nonexistent")));
}

TEST(TahomaTest, ItsThinBoldIsToldApartFromARealBold)
{
    ASSERT_TRUE(LoadTahoma());
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    EXPECT_TRUE(BoldLooksRegular(tahoma));
    QFont dejaVu(QStringLiteral("DejaVu Sans"));
    dejaVu.setPixelSize(11);
    // Confirms that the family really resolved. With a substitute in its place, the next check
    // would judge some other font's bold.
    EXPECT_EQ(QFontInfo(dejaVu).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(BoldLooksRegular(dejaVu));
}

TEST(ThemeTest, CopperIsAppliedByNameAndAMissingNameIsAnnounced)
{
    auto& application = *qobject_cast<QApplication*>(QCoreApplication::instance());
    ScriptedDialogs dialogs;

    // Starts from an empty style sheet, so the isEmpty check after the unknown name holds whatever
    // an earlier test applied.
    application.setStyleSheet({});
    StartTheme(application, QStringLiteral("Bronze"), dialogs);
    EXPECT_EQ(dialogs.styleNotices, std::vector<std::u16string>{u"Style 'Bronze' non trouvé"});
    EXPECT_TRUE(application.styleSheet().isEmpty());

    StartTheme(application, QStringLiteral("Copper"), dialogs);
    // The count is still the one notice from "Bronze", so a theme that is found announces nothing.
    EXPECT_EQ(dialogs.styleNotices.size(), 1u);
    EXPECT_FALSE(application.styleSheet().isEmpty());
    // The style sheet alone isn't enough: the application palette must carry the theme's highlight
    // colour as well.
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(0xB8, 0x73, 0x33));
    EXPECT_TRUE(dialogs.errors.empty());
}

TEST(PicturesTest, CompiledInWithTheirSizesAndColours)
{
    const struct {
        const char* path;
        QSize size;
        int maxColours;
    } pictures[] = {
        {":/images/Image1.png", QSize(50, 62), 16},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.path);
        const QImage image(QString::fromLatin1(picture.path));
        // A null image would have no pixels to count, so the size and colour checks need a loaded
        // one.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), picture.size);
        // Collects the distinct colours actually drawn, so unused entries in the file's colour
        // table don't count.
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        EXPECT_LE(static_cast<int>(colours.size()), picture.maxColours);
        EXPECT_GE(colours.size(), 4u);  // a page, its outline, the guides, the letters
    }
}

TEST(PicturesTest, TheApplicationIconComesAtEveryThemeSize)
{
    const QIcon icon = ApplicationIcon();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
        // A single arg call replaces both %1 marks, so 16 gives ":/icons/16x16/tavirel.png".
        const QImage image(QStringLiteral(":/icons/%1x%1/tavirel.png").arg(size));
        // Must hold before pixels are read, since the centre coordinates below are computed from
        // the expected size, for example (128, 128) for 256.
        ASSERT_EQ(image.size(), QSize(size, size));
        // A shape on a transparent ground, not a filled square.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

TEST(AutoLabelTest, SizesItselfToItsLines)
{
    QWidget window;
    AutoLabel label(&window);
    label.SetText(u"Créé :\r\n01/02/2026 10:11:12\r\nTaille :");
    const QFontMetrics metrics(label.font());
    EXPECT_EQ(label.Lines(),
        (QStringList{QStringLiteral("Créé :"), QStringLiteral("01/02/2026 10:11:12"), QStringLiteral("Taille :")}));
    // Three lines come from two CR LF pairs, so the height is three font heights with no extra
    // leading or margin.
    EXPECT_EQ(label.height(), 3 * metrics.height());
    // The widest line sets the width, here the date, while text() below still returns the original
    // string with its line ends.
    EXPECT_EQ(label.width(), metrics.horizontalAdvance(QStringLiteral("01/02/2026 10:11:12")));
    EXPECT_EQ(label.text(), QStringLiteral("Créé :\r\n01/02/2026 10:11:12\r\nTaille :"));
}

TEST(AutoLabelTest, AMaximumLineWidthElidesTheMiddleOfALongText)
{
    QWidget window;
    AutoLabel label(&window);
    label.SetMaximumLineWidth(200);
    const QFontMetrics metrics(label.font());
    label.SetText(u"...");
    // Text that fits is left alone. These are three separate full stops, not the ellipsis
    // character that shortening inserts.
    EXPECT_EQ(label.Lines(), QStringList{QStringLiteral("...")});
    EXPECT_EQ(label.width(), metrics.horizontalAdvance(QStringLiteral("...")));

    const QString path = QStringLiteral("Engr.:/home/moi/mes documents/un dossier aux noms bien longs/lettre-type.rtf");
    label.SetText(path);
    // Guards constFirst, which must not be called on an empty list.
    ASSERT_EQ(label.Lines().size(), 1);
    const QString shown = label.Lines().constFirst();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Engr.:/home"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("lettre-type.rtf"))) << shown.toStdString();
    // U+2026 marks the cut. With the start and the file name both kept, it has to fall in the
    // middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_LE(label.width(), 200);
    EXPECT_EQ(label.height(), metrics.height());
    // Shortening affects what is drawn, not what is stored: the full path can still be read back.
    EXPECT_EQ(label.text(), path);
}

TEST(AutoLabelTest, ABoldTahomaIsDrawnOnePixelWider)
{
    ASSERT_TRUE(LoadTahoma());
    QWidget window;
    window.setFont(WindowFont());
    AutoLabel label(&window);
    label.SetText(u"Actuel :");
    const int regular = label.width();
    QFont bold = label.font();
    bold.setBold(true);
    // The text isn't set again after this, so the label has to measure itself anew when its font
    // changes.
    label.setFont(bold);
    // The extra pixel is added to the width Qt reports for the bold font, so a label sized from
    // the metrics alone would be one pixel short.
    EXPECT_EQ(label.width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("Actuel :")) + 1);
    EXPECT_GT(label.width(), regular);
}

TEST(WindowFontTest, DialogsMessageBoxesAndTooltipsUseIt)
{
    ASSERT_TRUE(LoadTahoma());
    UseWindowFontEverywhere();
    // Qt can hold a separate font for a widget class, which wins over the general one, so each
    // class is asked for by name.
    for (const QFont& font : {QApplication::font(), QApplication::font("QMessageBoxLabel"), QToolTip::font(),
             QApplication::font("QFileDialog"), QApplication::font("QTipLabel")}) {
        // pixelSize returns -1 for a font set in points, so this also proves that the size was
        // given in pixels.
        EXPECT_EQ(font.pixelSize(), 11);
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
    }
}

TEST(FileDialogFilterTest, WrittenAsQtNameFilters)
{
    EXPECT_EQ(QtNameFilters(u"Fichier RTF|*.rtf"), QStringLiteral("Fichier RTF (*.rtf)"));
    // Descriptions and patterns alternate between the bars. Semicolons inside a pattern become
    // spaces, and the resulting filters are joined with ";;".
    EXPECT_EQ(QtNameFilters(u"Texte|*.txt;*.text|Tout|*"), QStringLiteral("Texte (*.txt *.text);;Tout (*)"));
}

TEST(EntryPointTest, ShowsErrorsWithTheFinalPeriodRuleAndStopsThere)
{
    ScriptedDialogs dialogs;
    bool after = false;
    // The throw leaves the lambda at once, so the flag stays false, and RunEntryPoint must catch
    // the error itself for the test to go on.
    RunEntryPoint(dialogs, [&] {
        throw Error(u"'abc' n'est pas une valeur entière correcte");
        after = true;
    });
    RunEntryPoint(dialogs, [] { throw Error(u"Impossible d'ouvrir le fichier \"/x\". Absent."); });
    RunEntryPoint(dialogs, [] { throw Error(u"Attention !"); });
    RunEntryPoint(dialogs, [] { throw std::runtime_error("raté"); });
    RunEntryPoint(dialogs, [] { throw std::bad_alloc(); });
    RunEntryPoint(dialogs, [] {});
    EXPECT_FALSE(after);
    // Six runs leave five messages, as the last one throws nothing. A period is added after
    // "correcte" and "raté", but not after a text already ending in a period or an exclamation
    // mark. The bad_alloc gets a message of its own instead of its what() text.
    EXPECT_EQ(dialogs.errors,
        (std::vector<std::u16string>{
            u"'abc' n'est pas une valeur entière correcte.",
            u"Impossible d'ouvrir le fichier \"/x\". Absent.",
            u"Attention !",
            u"raté.",
            u"Mémoire insuffisante.",
        }));
}

}  // namespace
}  // namespace tavirel
