#pragma once
// A single-line edit field that tells the user's typing apart from the
// program's writes.
//
// A program write (SetText) runs the write handler synchronously, inside the
// write, and only when the text really changed: handlers nest, and their
// errors reach the writer. Qt's own textChanged fires for a setText that
// changes nothing, and setText moves the caret even then, so this
// notification is ours.
//
// The user's typing emits Edited at each keystroke that changed the text. The
// field then holds an unsettled edit until the user is done with it: Enter, or
// the focus moving to another control of the window, emits EditingDone. The
// focus leaving the window (for another application or a dialog) or a popup
// menu settles nothing.

#include <functional>
#include <string>
#include <string_view>

#include <QLineEdit>
#include <QString>

namespace tavirel {

class EditField : public QLineEdit {
    Q_OBJECT

public:
    using WriteHandler = std::function<void()>;

    explicit EditField(QWidget* parent = nullptr);

    std::u16string Text() const;

    // Writes the text and, when it differs from the current one, runs the
    // write handler before returning. Errors of the handler reach the caller.
    // Drops any unsettled edit: the user's text is gone.
    void SetText(std::u16string_view text);
    void SetText(const QString& text);
    void SetOnWrite(WriteHandler handler) { onWrite_ = std::move(handler); }

    // Shows the text without running any handler: the field that follows the
    // one the user types in.
    void ShowFollowing(const QString& text);

    // The start of the selection, which is the caret when nothing is selected,
    // in UTF-16 code units.
    int SelStart() const;
    // Places the caret with nothing selected; past the end means at the end.
    void PlaceCaret(std::size_t position);

    // Whether the user typed in the field since it was last settled or written.
    bool HasUnsettledEdit() const { return unsettled_; }
    // Forgets the unsettled edit; true when there was one, which the caller
    // then settles.
    bool TakeUnsettledEdit();

    // Greyed text: a value the copy does not receive until the user types in
    // the field. The theme's "kept" property says the same to a style sheet.
    void SetKept(bool kept);
    bool IsKept() const { return kept_; }

    // Leaves Ctrl+Z and its redo keys to the window, whose undo covers every
    // field, instead of undoing this field's own typing.
    void LeaveUndoToWindow() { undoToWindow_ = true; }

    // A red frame, with the message as tooltip; the empty message clears it.
    void MarkInvalid(const QString& message);
    bool IsMarkedInvalid() const { return !invalidMessage_.isEmpty(); }

signals:
    // The user changed the text (a keystroke, a paste, a deletion).
    void Edited();
    // The user is done with an edit: it is to be settled.
    void EditingDone();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UserEdited(const QString& text);
    void FinishEditing();

    WriteHandler onWrite_;
    // The text as last notified: an edit that gives the same text back
    // (retyping a selected character, pasting the same text) is no change.
    QString text_;
    bool unsettled_ = false;
    QString invalidMessage_;
    bool kept_ = false;
    bool undoToWindow_ = false;
};

}  // namespace tavirel
