#pragma once
// The dialogs of the real window: Qt's own file dialog (the GTK one the
// platform theme may offer would ignore our options) and message boxes, modal
// over the active window, or over the main window while none is active yet.

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/Dialogs.h"

namespace tavirel {

class QtDialogs : public Dialogs {
public:
    // title: the caption of the error display.
    explicit QtDialogs(QString title = QStringLiteral("Tavirel")) : title_(std::move(title)) { }

    // The window the dialogs stand over when no window is active.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }

    std::optional<std::u16string> OpenFile(const FileDialogSettings& settings) override;
    std::optional<std::u16string> SaveFile(const FileDialogSettings& settings) override;
    ConfirmAnswer Confirm(std::u16string_view caption, std::u16string_view message) override;
    void ShowError(std::u16string_view message) override;
    void ShowStyleNotFound(std::u16string_view message) override;

private:
    QWidget* Parent() const;

    QString title_;
    QPointer<QWidget> mainWindow_;
};

// "Fichier RTF|*.rtf" as Qt writes a name filter: "Fichier RTF (*.rtf)".
QString QtNameFilters(std::u16string_view filter);

}  // namespace tavirel
