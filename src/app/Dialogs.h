#pragma once
// The modal dialogs the window puts up, behind one small interface: the real
// window uses Qt's dialogs, the tests answer from a script.

#include <optional>
#include <string>
#include <string_view>

namespace tavirel {

// One open or save dialog of the window, with the name it offers first.
struct FileDialogSettings {
    std::u16string title;
    std::u16string filter;  // "Description|*.ext"
    std::u16string defaultExtension;  // added to a name typed without any
    std::u16string fileName;  // initial name, empty for none
    std::u16string folder;  // where the dialog starts when no name is given; empty for the current folder
};

enum class ConfirmAnswer {
    Yes,
    No,
    Other,  // closed without choosing
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // The full path chosen, or nothing when the user cancels. The open dialog
    // accepts the name of a file that does not exist.
    virtual std::optional<std::u16string> OpenFile(const FileDialogSettings& settings) = 0;
    // The dialog itself never asks before an existing file is replaced.
    virtual std::optional<std::u16string> SaveFile(const FileDialogSettings& settings) = 0;

    // Information icon, "&Oui" (the default) and "&Non"; Escape answers no.
    virtual ConfirmAnswer Confirm(std::u16string_view caption, std::u16string_view message) = 0;

    // The default error display: error icon, one OK button, the application
    // title as caption. The message is shown as given (final period included).
    virtual void ShowError(std::u16string_view message) = 0;

    // The start-up notice of a missing theme, with a single close button.
    virtual void ShowStyleNotFound(std::u16string_view message) = 0;
};

}  // namespace tavirel
