#pragma once
// The dialogs of the real window: Qt's own file dialog (the GTK one the
// platform theme may offer would ignore our options) and message boxes, modal
// over the active window.

#include <QString>

#include "app/Dialogs.h"

namespace tavirel {

class QtDialogs : public Dialogs {
public:
    // title: the application title, the caption of the error display.
    explicit QtDialogs(QString title) : title_(std::move(title)) { }

    std::optional<std::u16string> OpenFile(const FileDialogSettings& settings) override;
    std::optional<std::u16string> SaveFile(const FileDialogSettings& settings) override;
    ConfirmAnswer Confirm(std::u16string_view caption, std::u16string_view message) override;
    void ShowError(std::u16string_view message) override;
    void ShowStyleNotFound(std::u16string_view message) override;

private:
    QString title_;
};

// "Fichier RTF|*.rtf" as Qt writes a name filter: "Fichier RTF (*.rtf)".
QString QtNameFilters(std::u16string_view filter);

}  // namespace tavirel
