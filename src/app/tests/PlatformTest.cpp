// The platform layer: application title, regional settings, Qt's French
// texts, Tahoma, the theme, the pictures and the error display.

#include <set>
#include <stdexcept>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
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

TEST(ApplicationTitleTest, DerivedFromTheExecutableName)
{
    const struct {
        const char16_t* path;
        const char16_t* title;
    } cases[] = {
        {u"/usr/local/bin/tavirel", u"tavirel"},  // the first character is kept as it is
        {u"/usr/local/bin/Tavirel.exe", u"Tavirel"},
        {u"/opt/ABC.DEF.EXE", u"Abc"},
        {u"TAVIREL", u"Tavirel"},
        {u"/home/me/my.tools/Prog.bin", u"Prog"},  // only the name's dot counts
        {u"/x/ÉCRAN.exe", u"Écran"},
        {u"/x/éCRAN", u"écran"},
        {u"/x/.hidden", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.path).toStdString());
        EXPECT_EQ(ApplicationTitle(QString::fromUtf16(c.path)), QString::fromUtf16(c.title));
    }
}

TEST(RegionalSettingsTest, ReadFromTheLocale)
{
    const RegionalSettings french = RegionalSettingsOf(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(french.number.decimalSeparator, u',');
    ASSERT_TRUE(french.number.thousandsSeparator.has_value());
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
    ASSERT_TRUE(LoadTahoma()) << "fonts-wine is not installed";
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Tahoma"));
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
    EXPECT_EQ(QFontInfo(dejaVu).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_FALSE(BoldLooksRegular(dejaVu));
}

TEST(ThemeTest, CopperIsAppliedByNameAndAMissingNameIsAnnounced)
{
    auto& application = *qobject_cast<QApplication*>(QCoreApplication::instance());
    ScriptedDialogs dialogs;

    application.setStyleSheet({});
    StartTheme(application, QStringLiteral("Bronze"), dialogs);
    EXPECT_EQ(dialogs.styleNotices, std::vector<std::u16string>{u"Style 'Bronze' non trouvé"});
    EXPECT_TRUE(application.styleSheet().isEmpty());

    StartTheme(application, QStringLiteral("Copper"), dialogs);
    EXPECT_EQ(dialogs.styleNotices.size(), 1u);
    EXPECT_FALSE(application.styleSheet().isEmpty());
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
        {":/icons/tavirel.png", QSize(72, 72), 256},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.path);
        const QImage image(QString::fromLatin1(picture.path));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), picture.size);
        std::set<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        EXPECT_LE(static_cast<int>(colours.size()), picture.maxColours);
        EXPECT_GE(colours.size(), 4u);  // a page, its outline, the guides, the letters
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
    EXPECT_EQ(label.height(), 3 * metrics.height());
    EXPECT_EQ(label.width(), metrics.horizontalAdvance(QStringLiteral("01/02/2026 10:11:12")));
    EXPECT_EQ(label.text(), QStringLiteral("Créé :\r\n01/02/2026 10:11:12\r\nTaille :"));
}

TEST(AutoLabelTest, WordWrapBreaksAtBlanksOnlyAndWidensToTheLongestWord)
{
    QWidget window;
    AutoLabel label(&window);
    label.SetWordWrapWidth(12);
    label.SetText(u"...");
    EXPECT_EQ(label.width(), 12);
    const QString path = QStringLiteral("Engr.:/home/moi/mes documents/lettre-type.rtf");
    label.SetText(path);
    EXPECT_EQ(label.Lines(),
        (QStringList{QStringLiteral("Engr.:/home/moi/mes"), QStringLiteral("documents/lettre-type.rtf")}));
    EXPECT_EQ(label.width(), QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("documents/lettre-type.rtf")));
}

TEST(FileDialogFilterTest, WrittenAsQtNameFilters)
{
    EXPECT_EQ(QtNameFilters(u"Fichier RTF|*.rtf"), QStringLiteral("Fichier RTF (*.rtf)"));
    EXPECT_EQ(QtNameFilters(u"Texte|*.txt;*.text|Tout|*"), QStringLiteral("Texte (*.txt *.text);;Tout (*)"));
}

TEST(EntryPointTest, ShowsErrorsWithTheFinalPeriodRuleAndStopsThere)
{
    ScriptedDialogs dialogs;
    bool after = false;
    RunEntryPoint(dialogs, [&] {
        throw Error(u"'abc' n'est pas une valeur entière correcte");
        after = true;
    });
    RunEntryPoint(dialogs, [] { throw Error(u"Impossible d'ouvrir le fichier \"/x\". Absent."); });
    RunEntryPoint(dialogs, [] { throw Error(u"Attention !"); });
    RunEntryPoint(dialogs, [] { throw std::runtime_error("raté"); });
    RunEntryPoint(dialogs, [] {});
    EXPECT_FALSE(after);
    EXPECT_EQ(dialogs.errors,
        (std::vector<std::u16string>{
            u"'abc' n'est pas une valeur entière correcte.",
            u"Impossible d'ouvrir le fichier \"/x\". Absent.",
            u"Attention !",
            u"raté.",
        }));
}

}  // namespace
}  // namespace tavirel
