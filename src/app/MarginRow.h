#pragma once
// One margin keyword's row of the window: its description, its keyword, its
// current value, and its desired value twice, in twips and in centimetres.
//
// Whatever the program writes into either field (the settings at start-up, a
// settled value) runs the row's change chain. Twips written stay exactly
// that number, in plain decimal, the centimetres showing it rounded;
// centimetres written settle on the twips of their rounded text.
//
// What the user types is never rewritten under their fingers: the other field
// follows at each keystroke, and a text that is not a usable number is only
// marked. Once the user is done with the field, it settles as a program write
// would settle it, and a text still unusable raises its message then.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/Dialogs.h"
#include "convert/Conversions.h"

class QWidget;

namespace tavirel {

class AutoLabel;
class EditField;
struct SettlePlan;

// A field whose text is not a value, and the message settling it raises.
struct FieldProblem {
    EditField* field;
    std::u16string message;
};

// Where a row stands and what sets it apart from the others.
struct MarginRowDesign {
    std::size_t index = 0;  // in MarginKeywords
    std::u16string_view description;
    int top = 0;  // of its labels; the fields stand 5 pixels higher
    int keywordTop = 0;
    int currentLeft = 0;
    // Once a program write has settled, the twips field's caret goes to the end.
    bool twipsCaretToEndAfterWrite = false;
};

class MarginRow {
public:
    // Told after every change of either field, once the marks are up to date.
    using ChangeListener = std::function<void()>;

    // The row's controls are children of window. numbers is read at each
    // change, so that a locale change applies at once.
    MarginRow(QWidget& window, const MarginRowDesign& design, const NumberFormat& numbers, Dialogs& dialogs,
        ChangeListener onChange);
    MarginRow(const MarginRow&) = delete;
    MarginRow& operator=(const MarginRow&) = delete;

    EditField& TwipsField() const { return *twips_; }
    EditField& CmField() const { return *cm_; }

    // The current value as the document writes it (see ShowOne).
    void ShowCurrentValue(std::u16string_view shown);
    // The same with what else the reading says: a damaged value shows its
    // message, a value found only where no reader uses it is marked so. The
    // label stays clear of the desired fields; the whole text is its tooltip.
    void ShowCurrentValue(std::u16string_view shown, std::u16string_view damage, bool onlyInDestination);

    std::u16string DesiredTwipsText() const;
    // A program write into the twips field: the chain runs, and its errors
    // reach the caller.
    void WriteDesiredTwips(std::u16string_view text);
    // A program write of a desired value: its twips, or nothing for the empty text.
    void WriteDesiredValue(std::optional<std::int32_t> twips);
    // A program write of a twips value (a paper format's size).
    void WriteExactTwips(std::int32_t twips);

    // Whether the user typed in either field, or a paper format filled it,
    // since ForgetChosen.
    bool chosen() const { return chosen_; }
    void ForgetChosen() { chosen_ = false; }
    void SetChosen(bool chosen) { chosen_ = chosen; }
    // Whether either field holds typing not settled yet.
    bool HasUnsettledEdit() const;
    // Both fields usable, or shown but not typed in nor reached by Tab.
    void SetEnabled(bool enabled);
    // Both fields greyed: the copy keeps the document's value (EditField::SetKept).
    void SetKept(bool kept);
    // Shows twips read-only in both fields, out of the tab order, as the
    // value a copy will write instead of the one typed; nothing gives the
    // typed value back, editable. While shown, the desired text stays the
    // one typed (program writes go to it), and no change is told.
    void ShowWritten(std::optional<std::int32_t> twips);
    bool showsWritten() const { return typedWhileShown_.has_value(); }

    // The first of the row's fields, twips then centimetres, whose text is
    // not a value; nothing when both are values or empty.
    std::optional<FieldProblem> Problem() const;

    // Settles the field the user was typing in, if any; raises its message
    // when its text is still not a usable number.
    void SettleUnsettledEdit();

private:
    // The change chain of program writes.
    void TwipsWritten();
    void CmWritten();
    // The user's keystrokes.
    void TwipsEdited();
    void CmEdited();
    // The user is done with a field.
    void SettleTwips();
    void SettleCm();
    // Writes the plan's steps in order, then raises its failure.
    void Apply(const SettlePlan& plan);
    // Marks each field whose text cannot settle, and tells the listener.
    void ChangeEnded() noexcept;

    const NumberFormat& numbers_;
    Dialogs& dialogs_;
    ChangeListener onChange_;
    bool twipsCaretToEndAfterWrite_;
    bool chosen_ = false;
    // The twips text typed, while ShowWritten shows another value.
    std::optional<std::u16string> typedWhileShown_;
    bool quiet_ = false;  // a change that is not told
    // Children of the window.
    AutoLabel* current_;
    EditField* twips_;
    EditField* cm_;
};

}  // namespace tavirel
