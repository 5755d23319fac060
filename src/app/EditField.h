#pragma once
// A single-line edit field whose change notification behaves as the window's
// handlers need: it runs synchronously inside the operation that changed the
// text (so handlers nest), for the user's edits and the program's writes
// alike, and only when the text really changed. Qt's own textChanged fires for
// a setText that changes nothing, and setText moves the caret even then, so
// the notification is ours: user edits arrive through textEdited, program
// writes go through SetText.

#include <functional>
#include <string>
#include <string_view>

#include <QLineEdit>
#include <QString>

#include "app/Dialogs.h"

namespace tavirel {

class EditField : public QLineEdit {
    Q_OBJECT

public:
    using ChangeHandler = std::function<void(EditField* Sender)>;

    // Errors raised by the handler during a user edit are shown by dialogs.
    EditField(Dialogs& dialogs, QWidget* parent);

    std::u16string Text() const;
    // Writes the text and, when it differs from the current one, runs the
    // change handler before returning. Errors of the handler reach the caller.
    void SetText(std::u16string_view text);
    void SetText(const QString& text);

    // The start of the selection, which is the caret when nothing is selected,
    // in UTF-16 code units.
    int SelStart() const;
    // Places the caret with nothing selected; past the end means at the end.
    void PlaceCaret(std::size_t position);

    void SetOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }

private:
    void UserEdited(const QString& text);

    Dialogs& dialogs_;
    ChangeHandler onChange_;
    // The text as last notified: an edit that gives the same text back
    // (retyping a selected character, pasting the same text) is no change.
    QString text_;
};

}  // namespace tavirel
