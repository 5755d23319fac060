#pragma once
// Dialogs that answer from a script and record what the window showed.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/Dialogs.h"

namespace tavirel::testing {

class ScriptedDialogs : public Dialogs {
public:
    // Answers, used in order; a dialog with no answer left is a test failure
    // and is cancelled.
    std::deque<std::optional<std::u16string>> openAnswers;
    std::deque<std::optional<std::u16string>> saveAnswers;
    std::deque<ConfirmAnswer> confirmAnswers;
    // Runs while the save dialog is up, before it answers.
    std::function<void()> duringSave;

    // What was shown.
    std::vector<FileDialogSettings> openShown;
    std::vector<FileDialogSettings> saveShown;
    struct Question {
        std::u16string caption;
        std::u16string message;
    };
    std::vector<Question> questions;
    std::vector<std::u16string> errors;
    std::vector<std::u16string> styleNotices;

    std::optional<std::u16string> OpenFile(const FileDialogSettings& settings) override
    {
        openShown.push_back(settings);
        return Next(openAnswers, "open");
    }

    std::optional<std::u16string> SaveFile(const FileDialogSettings& settings) override
    {
        saveShown.push_back(settings);
        if (duringSave)
            duringSave();
        return Next(saveAnswers, "save");
    }

    ConfirmAnswer Confirm(std::u16string_view caption, std::u16string_view message) override
    {
        questions.push_back({std::u16string(caption), std::u16string(message)});
        if (confirmAnswers.empty()) {
            ADD_FAILURE() << "unexpected confirmation";
            return ConfirmAnswer::Other;
        }
        const ConfirmAnswer answer = confirmAnswers.front();
        confirmAnswers.pop_front();
        return answer;
    }

    void ShowError(std::u16string_view message) override { errors.emplace_back(message); }
    void ShowStyleNotFound(std::u16string_view message) override { styleNotices.emplace_back(message); }

private:
    static std::optional<std::u16string> Next(std::deque<std::optional<std::u16string>>& answers, const char* what)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected " << what << " dialog";
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace tavirel::testing
