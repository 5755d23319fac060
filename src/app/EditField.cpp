#include "app/EditField.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyle>

#include "app/QtText.h"

namespace tavirel {

namespace {

const QColor kInvalidFrame(204, 0, 0);

}  // namespace

EditField::EditField(QWidget* parent) : QLineEdit(parent)
{
    // A file dropped on the window opens it, wherever it lands.
    setAcceptDrops(false);
    connect(this, &QLineEdit::textEdited, this, &EditField::UserEdited);
}

std::u16string EditField::Text() const { return ToU16(text()); }

void EditField::SetText(std::u16string_view text) { SetText(ToQString(text)); }

void EditField::SetText(const QString& text)
{
    if (text == QLineEdit::text())
        return;
    ShowFollowing(text);
    if (onWrite_)
        onWrite_();
}

void EditField::ShowFollowing(const QString& text)
{
    if (text == QLineEdit::text())
        return;
    unsettled_ = false;
    // Nobody else learns of the change through Qt's signals.
    const QSignalBlocker blocker(this);
    setText(text);
    text_ = QLineEdit::text();
}

int EditField::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void EditField::PlaceCaret(std::size_t position)
{
    const auto length = static_cast<std::size_t>(QLineEdit::text().size());
    deselect();
    setCursorPosition(static_cast<int>(std::min(position, length)));
}

bool EditField::TakeUnsettledEdit() { return std::exchange(unsettled_, false); }

void EditField::SetKept(bool kept)
{
    if (kept == kept_)
        return;
    kept_ = kept;
    QPalette shown = palette();
    shown.setColor(
        QPalette::Text, QApplication::palette(this).color(kept ? QPalette::PlaceholderText : QPalette::Text));
    setPalette(shown);
    setProperty("kept", kept);
    style()->unpolish(this);
    style()->polish(this);
}

void EditField::MarkInvalid(const QString& message)
{
    if (message == invalidMessage_)
        return;
    invalidMessage_ = message;
    setToolTip(message);
    update();
}

void EditField::UserEdited(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    unsettled_ = true;
    emit Edited();
}

void EditField::FinishEditing()
{
    if (TakeUnsettledEdit())
        emit EditingDone();
}

namespace {

bool IsUndoOrRedo(const QKeyEvent& event)
{
    return event.matches(QKeySequence::Undo) || event.matches(QKeySequence::Redo);
}

}  // namespace

bool EditField::event(QEvent* event)
{
    // Not taken over here, the keys reach the window's shortcuts.
    if (undoToWindow_ && event->type() == QEvent::ShortcutOverride && IsUndoOrRedo(*static_cast<QKeyEvent*>(event))) {
        event->ignore();
        return false;
    }
    return QLineEdit::event(event);
}

void EditField::keyPressEvent(QKeyEvent* event)
{
    if (undoToWindow_ && IsUndoOrRedo(*event)) {
        event->ignore();
        return;
    }
    QLineEdit::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        FinishEditing();
}

void EditField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Qt has already moved the focus: another control of this window means
    // the user is done here. The settle waits until the focus has arrived,
    // so that a message it raises does not interrupt the move.
    const QWidget* next = QApplication::focusWidget();
    if (unsettled_ && event->reason() != Qt::PopupFocusReason && next && next != this && next->window() == window())
        QMetaObject::invokeMethod(this, &EditField::FinishEditing, Qt::QueuedConnection);
}

void EditField::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    if (invalidMessage_.isEmpty())
        return;
    QPainter painter(this);
    painter.setPen(kInvalidFrame);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tavirel
