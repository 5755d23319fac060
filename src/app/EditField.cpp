#include "app/EditField.h"

#include <QSignalBlocker>

#include "app/EntryPoint.h"
#include "app/QtText.h"

namespace tavirel {

EditField::EditField(Dialogs& dialogs, QWidget* parent) : QLineEdit(parent), dialogs_(dialogs)
{
    connect(this, &QLineEdit::textEdited, this, &EditField::UserEdited);
}

std::u16string EditField::Text() const { return ToU16(text()); }

void EditField::SetText(std::u16string_view text) { SetText(ToQString(text)); }

void EditField::SetText(const QString& text)
{
    if (text == QLineEdit::text())
        return;
    {
        // Nobody else learns of the change through Qt's signals.
        const QSignalBlocker blocker(this);
        setText(text);
    }
    text_ = QLineEdit::text();
    if (onChange_)
        onChange_(this);
}

int EditField::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }

void EditField::PlaceCaret(std::size_t position)
{
    const auto length = static_cast<std::size_t>(QLineEdit::text().size());
    deselect();
    setCursorPosition(static_cast<int>(std::min(position, length)));
}

void EditField::UserEdited(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    if (onChange_)
        RunEntryPoint(dialogs_, [this] { onChange_(this); });
}

}  // namespace tavirel
