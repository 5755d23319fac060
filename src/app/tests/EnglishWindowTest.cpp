// The window for an English user (LANG=en_US.UTF-8, no LC_MESSAGES, see
// CMakeLists.txt): the form's texts, the rows and the tooltips come from
// po/en.po, and the fixed layout holds the English texts.

#include <QAbstractButton>
#include <QLabel>

#include "app/WindowKeys.h"
#include "app/tests/WindowFixture.h"
#include "convert/Translation.h"

namespace tavirel {
namespace {

// Starts the window for an English user and checks that it speaks English and that the fixed
// layout has room for these texts. The first test compares captions, tooltips, accessible names
// and the short help with literals, without showing the window. The second shows the window and
// measures the geometry of its buttons and labels. Both start their own window and reach the
// controls by object name through the fixture.
class EnglishWindowTest : public testing::WindowFixture { };

TEST_F(EnglishWindowTest, TheWindowSpeaksEnglish)
{
    // Stops the test at once under another language, where the literals below would fail without
    // telling anything about the English texts.
    ASSERT_EQ(UserLanguage(), Language::English);
    StartWindow();
    EXPECT_EQ(Button("applyButton").text(), QStringLiteral("&Apply"));
    EXPECT_EQ(Button("closeButton").text(), QStringLiteral("&Close"));
    EXPECT_EQ(Button("browseButton").toolTip(), QStringLiteral("Open an RTF file (Ctrl+O)"));
    // No document is open yet, so the tooltip says what has to be done before applying.
    EXPECT_EQ(Button("applyButton").toolTip(), QStringLiteral("Open an RTF document with \"...\" first (Ctrl+O)"));
    const struct {
        const char* name;
        const char* text;
    } labels[] = {
        {"titleLabel", "Margin update..."},
        {"companionLabel", "Ostrevi add-in"},
        {"pathCaptionLabel", "RTF file:"},
        {"currentHeadingLabel", "Current:"},
        {"desiredHeadingLabel", "Desired:"},
        {"stateHeadingLabel", "State:"},
        {"stateLabel", "Not loaded"},
        {"paperwDescriptionLabel", "Paper width in TWIPS (default: 12240)."},
        {"deftabDescriptionLabel", "Default tab width (720) in TWIPS"},
    };
    for (const auto& label : labels)
        EXPECT_EQ(Label(label.name).text(), QString::fromUtf8(label.text)) << label.name;
    EXPECT_EQ(PathField().accessibleName(), QStringLiteral("RTF file"));
    EXPECT_EQ(Twips("margl").accessibleName(), QStringLiteral("margl desired (twips)"));
    EXPECT_EQ(Cm("margl").accessibleName(), QStringLiteral("margl desired (cm)"));
    EXPECT_TRUE(ShortHelpText().startsWith(QStringLiteral("Keyboard shortcuts:\n"))) << ShortHelpText().toStdString();
    EXPECT_TRUE(ShortHelpText().contains(QStringLiteral("\"Complete the layout\" gives every section")));
}

TEST_F(EnglishWindowTest, TheFixedLayoutHoldsTheEnglishTexts)
{
    StartWindow();
    // A widget counts as visible only once its window is shown; without this the loop below would
    // skip the labels it has to measure.
    ShowAndActivate();
    // Each button's text fits the button the form gives it.
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->objectName().toStdString();
    // Each label keeps clear of every other control, as the French ones do.
    const QWidget& content = *Find<QWidget>(QStringLiteral("pageContent"));
    // Direct children share one parent, so their geometries are in the same coordinates and can be
    // intersected.
    const QList<QWidget*> controls = content.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    int labels = 0;
    for (const QWidget* label : controls) {
        if (!qobject_cast<const QLabel*>(label) || !label->isVisible() || label->objectName() == "pictureLabel")
            continue;
        ++labels;
        EXPECT_LE(label->geometry().right(), content.width()) << label->objectName().toStdString();
        for (const QWidget* other : controls) {
            if (other != label && other->isVisible()) {
                EXPECT_FALSE(label->geometry().intersects(other->geometry()))
                    << label->objectName().toStdString() << " runs into " << other->objectName().toStdString();
            }
        }
    }
    // Guards against a loop that passes because it measured nothing: more than five labels per
    // keyword must have been checked.
    EXPECT_GT(labels, 5 * static_cast<int>(MarginCount));
    for (const MarginKeyword& keyword : MarginKeywords)
        EXPECT_LT(Find<QWidget>(Name(keyword.key, "DescriptionLabel"))->geometry().right(), 320) << keyword.key;
}

}  // namespace
}  // namespace tavirel
