#pragma once
// The real main window on Qt's offscreen platform, with scripted dialogs and
// a settings file of its own, and the ways a test reaches its controls: by
// their object names, as a screen reader or a user would find them by what
// they are.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/AutoLabel.h"
#include "app/EditField.h"
#include "app/MainWindow.h"
#include "app/tests/QtPrinters.h"
#include "app/tests/ScriptedDialogs.h"
#include "keywords/MarginKeywords.h"
#include "testsupport/TestSupport.h"

namespace tavirel::testing {

// The twips and centimetre texts of a row.
using Texts = std::pair<std::u16string, std::u16string>;

inline RegionalSettings CommaLocale() { return {NumberFormat::Comma(), u'/', u':'}; }
inline RegionalSettings PointLocale() { return {NumberFormat::Point(), u'.', u':'}; }

class WindowFixture : public ::testing::Test {
public:
    TempDir folder;
    ScriptedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    std::string settingsPath = folder / "OSTREVITAVIREL.ini";

    void StartWindow(std::function<RegionalSettings()> regional = CommaLocale)
    {
        window.reset();
        MainWindowOptions options(dialogs);
        options.regionalSettings = std::move(regional);
        options.settingsPath = settingsPath;
        window = std::make_unique<MainWindow>(options);
    }

    // Shown and active, so that the keyboard focus moves as for a user.
    void ShowAndActivate()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    template <typename Widget>
    Widget* Find(const QString& name) const
    {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    EditField& Twips(std::string_view key) const { return *Find<EditField>(Name(key, "TwipsEdit")); }
    EditField& Cm(std::string_view key) const { return *Find<EditField>(Name(key, "CmEdit")); }
    AutoLabel& Current(std::string_view key) const { return *Find<AutoLabel>(Name(key, "CurrentLabel")); }
    AutoLabel& Label(const char* name) const { return *Find<AutoLabel>(QLatin1String(name)); }
    EditField& PathField() const { return *Find<EditField>(QStringLiteral("pathEdit")); }
    QPushButton& Button(const char* name) const { return *Find<QPushButton>(QLatin1String(name)); }

    Texts Row(std::string_view key) const { return {Twips(key).Text(), Cm(key).Text()}; }

    std::vector<QString> CurrentLabels() const
    {
        std::vector<QString> texts;
        for (const MarginKeyword& keyword : MarginKeywords)
            texts.push_back(Current(keyword.key).text());
        return texts;
    }

    std::vector<std::u16string> DesiredTwips() const
    {
        std::vector<std::u16string> texts;
        for (const MarginKeyword& keyword : MarginKeywords)
            texts.push_back(Twips(keyword.key).Text());
        return texts;
    }

    // Lets the window finish what it left for after the current event: the
    // settle of a field the focus has left, the opening of a dropped file.
    static void FinishPendingWork() { QCoreApplication::sendPostedEvents(); }

    static QString Name(std::string_view key, const char* control)
    {
        return QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())) + QLatin1String(control);
    }

    std::vector<std::u16string> TakeErrors() { return std::exchange(dialogs.errors, {}); }
};

}  // namespace tavirel::testing
