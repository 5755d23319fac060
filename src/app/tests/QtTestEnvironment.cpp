// One QApplication for every test of the executable, set up as the program
// sets itself up (Tahoma everywhere, the texts of the user's language, the Copper theme), on
// Qt's offscreen platform when no other is named.

#include <memory>
#include <vector>

#include <QApplication>
#include <QTranslator>
#include <gtest/gtest.h>

#include "app/Platform.h"
#include "app/Theme.h"
#include "app/Translations.h"

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application_ = std::make_unique<QApplication>(argc_, argv_);
        translators_ = tavirel::InstallTranslations(*application_, tavirel::UserLanguage());
        tavirel::LoadTahoma();
        tavirel::UseWindowFontEverywhere();
        ASSERT_TRUE(tavirel::ApplyTheme(*application_, QStringLiteral("Copper")));
    }

    void TearDown() override
    {
        translators_.clear();
        application_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "tavirel_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
    std::vector<std::unique_ptr<QTranslator>> translators_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace
