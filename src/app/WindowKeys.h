#pragma once
// The window's keyboard shortcuts and the small helpers of the open and apply
// commands that need no widget of their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

class QAbstractButton;
class QWidget;

namespace tavirel {

// Ctrl+O clicks open, Ctrl+S and Ctrl+Entrée (either Enter key) click apply,
// Ctrl+Q clicks close, F1 runs help; Échap presses nothing, so that it never
// closes the window and loses what was typed. A shortcut clicks its button as
// the mouse would: nothing happens while the button is disabled.
void InstallShortcuts(
    QWidget& window, QAbstractButton& open, QAbstractButton& apply, QAbstractButton& close, std::function<void()> help);

// Ctrl+Z runs undo; Ctrl+Maj+Z and Ctrl+Y run redo.
void InstallUndoShortcuts(QWidget& window, const std::function<void()>& undo, const std::function<void()>& redo);

// Enables apply when a document is open; its tooltip says what it does, or
// why it cannot yet.
void ShowApplyAvailable(QAbstractButton& apply, bool documentOpen);

// The short help F1 shows: the shortcuts, then the command line's usage.
QString ShortHelpText();
// Shows the short help in a message box over the window, without waiting
// for it to close.
void ShowShortHelp(QWidget& window);

// The name the save dialog proposes for the copy of the document at path:
// beside it, its name followed by the paper the desired width and height
// (twips; nothing where none is desired) make ("-A4", "-Letter-paysage"),
// or "-copie" for another paper.
std::u16string ProposedCopyName(
    std::u16string_view documentPath, std::optional<std::int32_t> paperw, std::optional<std::int32_t> paperh);

// Whether two paths name the same existing file (through links and "..").
bool IsSameFile(const QString& first, const QString& second);

}  // namespace tavirel
