/*
 * Lays out one keyword's labels and its two edit fields, and keeps the twips and centimetre texts
 * in step whoever changes them. Program writes enter through SetText and run TwipsWritten or
 * CmWritten; keystrokes run TwipsEdited or CmEdited, which touch only the other field; leaving a
 * field settles it by writing through SetText again. These paths end in ChangeEnded, which
 * refreshes the marks and tells the window. While a computed value is on show, typedWhileShown_
 * holds the user's text and quiet_ silences the change the display itself causes.
 */
#include "app/MarginRow.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include "app/AutoLabel.h"
#include "app/EditField.h"
#include "app/EntryPoint.h"
#include "app/QtText.h"
#include "app/rules/FieldRules.h"
#include "convert/Error.h"
#include "convert/Translation.h"
#include "keywords/MarginKeywords.h"

namespace tavirel {

namespace {

const QColor kDescriptionBlue(0, 128, 192);

// The columns depend on the field width: a 73-pixel field at 512 ends at 585, 7 pixels before its
// unit at 592, and the one at 632 ends at 705, 7 before 712. kTwipsLeft also bounds the current
// value's label in ShowCurrentValue.
constexpr int kDescriptionLeft = 64;
constexpr int kTwipsLeft = 512;
constexpr int kTwipsUnitLeft = 592;
constexpr int kCmLeft = 632;
constexpr int kCmUnitLeft = 712;
constexpr QSize kFieldSize(73, 19);
constexpr int kFieldRaise = 5;

// After a current value found only where no reader uses it.
constexpr std::u16string_view kUnusedValueNote = TrMark(u"(inutilisé)");

AutoLabel* MakeLabel(QWidget& window, const QString& name, QPoint position, std::u16string_view text)
{
    auto* label = new AutoLabel(&window);
    label->setObjectName(name);
    label->move(position);
    label->SetText(text);
    return label;
}

EditField* MakeField(QWidget& window, const QString& name, QPoint position, const QString& accessibleName)
{
    auto* field = new EditField(&window);
    field->setObjectName(name);
    field->setGeometry(QRect(position, kFieldSize));
    field->setAccessibleName(accessibleName);
    return field;
}

// Runs the end of a change however the change ends, an error included.
class AtChangeEnd {
public:
    explicit AtChangeEnd(std::function<void()> end) : end_(std::move(end)) { }
    // This may run while an error unwinds the stack, so the callable must not throw. Declared
    // first in a handler, the guard is destroyed last and sees the handler's final state.
    ~AtChangeEnd() { end_(); }
    AtChangeEnd(const AtChangeEnd&) = delete;
    AtChangeEnd& operator=(const AtChangeEnd&) = delete;

private:
    std::function<void()> end_;
};

}  // namespace

// numbers and dialogs are kept by reference and must outlive the row. The controls belong to
// window, but their handlers capture this, so the row must still exist whenever one of its fields
// reports a change.
MarginRow::MarginRow(QWidget& window, const MarginRowDesign& design, const NumberFormat& numbers, Dialogs& dialogs,
    ChangeListener onChange)
    : numbers_(numbers), dialogs_(dialogs), onChange_(std::move(onChange)),
      twipsCaretToEndAfterWrite_(design.twipsCaretToEndAfterWrite)
{
    const QString key = QString::fromLatin1(MarginKeywords.at(design.index).key);
    // The first row, with its labels at 117, has its fields at 112.
    const int fieldTop = design.top - kFieldRaise;

    AutoLabel* description = MakeLabel(
        window, key + QStringLiteral("DescriptionLabel"), {kDescriptionLeft, design.top}, Tr(design.description));
    QPalette palette = description->palette();
    palette.setColor(QPalette::WindowText, kDescriptionBlue);
    description->setPalette(palette);
    MakeLabel(
        window, key + QStringLiteral("KeywordLabel"), {320, design.keywordTop}, ToU16(key + QStringLiteral(" :")));
    current_ = MakeLabel(window, key + QStringLiteral("CurrentLabel"), {design.currentLeft, design.top}, u"...");
    twips_ = MakeField(window, key + QStringLiteral("TwipsEdit"), {kTwipsLeft, fieldTop},
        ToQString(FormatMessage(Tr(u"%s souhaité (twips)"), ToU16(key))));
    MakeLabel(window, key + QStringLiteral("TwipsUnitLabel"), {kTwipsUnitLeft, design.top}, u"Twips");
    cm_ = MakeField(window, key + QStringLiteral("CmEdit"), {kCmLeft, fieldTop},
        ToQString(FormatMessage(Tr(u"%s souhaité (cm)"), ToU16(key))));
    MakeLabel(window, key + QStringLiteral("CmUnitLabel"), {kCmUnitLeft, design.top}, u"cm");

    // An empty field keeps the document's value.
    twips_->setPlaceholderText(ToQString(Tr(u"conserver")));
    twips_->SetOnWrite([this] { TwipsWritten(); });
    twips_->LeaveUndoToWindow();
    cm_->LeaveUndoToWindow();
    cm_->SetOnWrite([this] { CmWritten(); });
    // Errors of the write handlers above go back to whoever called SetText. These signals start in
    // Qt's event handling, which no exception may cross, so they go through RunEntryPoint.
    QObject::connect(
        twips_, &EditField::Edited, twips_, [this] { RunEntryPoint(dialogs_, [this] { TwipsEdited(); }); });
    QObject::connect(cm_, &EditField::Edited, cm_, [this] { RunEntryPoint(dialogs_, [this] { CmEdited(); }); });
    QObject::connect(
        twips_, &EditField::EditingDone, twips_, [this] { RunEntryPoint(dialogs_, [this] { SettleTwips(); }); });
    QObject::connect(cm_, &EditField::EditingDone, cm_, [this] { RunEntryPoint(dialogs_, [this] { SettleCm(); }); });
}

void MarginRow::ShowCurrentValue(std::u16string_view shown) { ShowCurrentValue(shown, {}, false); }

void MarginRow::ShowCurrentValue(std::u16string_view shown, std::u16string_view damage, bool onlyInDestination)
{
    std::u16string text(damage.empty() ? shown : damage);
    if (onlyInDestination && !text.empty())
        text += u" " + Tr(kUnusedValueNote);
    // A label at x 368 gets 512 - 6 - 368 = 138 pixels, and one at 376 gets 130. An ordinary value
    // passes 0 and has no tooltip.
    const bool longText = !damage.empty() || (onlyInDestination && !text.empty());
    // Up to the desired fields, with a few pixels between.
    current_->SetMaximumLineWidth(longText ? kTwipsLeft - 6 - current_->x() : 0);
    current_->SetText(text);
    current_->setToolTip(longText ? ToQString(text) : QString());
}

std::u16string MarginRow::DesiredTwipsText() const { return typedWhileShown_.value_or(twips_->Text()); }

// While another value is shown, only the stored text changes: no chain runs, so an unusable text
// raises nothing here.
void MarginRow::WriteDesiredTwips(std::u16string_view text)
{
    if (typedWhileShown_)
        typedWhileShown_ = std::u16string(text);
    else
        twips_->SetText(text);
}

void MarginRow::ShowWritten(std::optional<std::int32_t> twips)
{
    if (!twips && !typedWhileShown_)
        return;
    // Taken before the reset below, which would destroy the typed text. With "1134" typed, showing
    // 1417 stores "1134", showing 1500 next leaves that stored text alone, and passing nothing
    // writes "1134" back.
    const std::u16string text = twips ? TwipsText(*twips) : *typedWhileShown_;
    if (twips && !typedWhileShown_)
        typedWhileShown_ = twips_->Text();
    else if (!twips)
        typedWhileShown_.reset();
    for (EditField* field : {twips_, cm_}) {
        field->setReadOnly(twips.has_value());
        field->setFocusPolicy(twips ? Qt::NoFocus : Qt::StrongFocus);
    }
    if (twips_->Text() == text)
        return;
    // The window's listener calls ShowDesiredPage, which calls ShowWritten: telling it of this
    // write would re-enter that path and could record an undo step the user never made.
    quiet_ = true;
    const AtChangeEnd end([this] { quiet_ = false; });
    try {
        twips_->SetText(text);
    } catch (const Error&) {
        // A typed text that is no value comes back as it was, marked.
    }
}

void MarginRow::WriteDesiredValue(std::optional<std::int32_t> twips)
{
    WriteDesiredTwips(twips ? TwipsText(*twips) : std::u16string());
}

void MarginRow::WriteExactTwips(std::int32_t twips)
{
    // Set before the write, because the listener runs during it and reads chosen() to work out the
    // page.
    chosen_ = true;
    WriteDesiredTwips(TwipsText(twips));
}

bool MarginRow::HasUnsettledEdit() const { return twips_->HasUnsettledEdit() || cm_->HasUnsettledEdit(); }

void MarginRow::SetKept(bool kept)
{
    twips_->SetKept(kept);
    cm_->SetKept(kept);
}

void MarginRow::SetEnabled(bool enabled)
{
    twips_->setEnabled(enabled);
    cm_->setEnabled(enabled);
}

void MarginRow::SettleUnsettledEdit()
{
    // Typing in one field takes the other's pending edit, so normally only one of these branches
    // settles.
    if (twips_->TakeUnsettledEdit())
        SettleTwips();
    if (cm_->TakeUnsettledEdit())
        SettleCm();
}

void MarginRow::TwipsWritten()
{
    const AtChangeEnd end([this] { ChangeEnded(); });
    const std::u16string text = twips_->Text();
    if (!text.empty()) {
        // The twips stay exactly the value written, in plain decimal; the
        // centimetres show it rounded and must read back.
        const std::int32_t twips = TextToInteger(text);
        // ShowFollowing rather than SetText, which would start this same chain again.
        twips_->ShowFollowing(ToQString(TwipsText(twips)));
        const std::u16string cm = TwipsToCmText(twips, numbers_);
        cm_->ShowFollowing(ToQString(cm));
        // The result is dropped on purpose: the call is there to raise an error if the centimetres
        // shown cannot be read back.
        CmTextToTwips(cm, numbers_);
    }
    if (twipsCaretToEndAfterWrite_)
        twips_->PlaceCaret(twips_->Text().size());
}

void MarginRow::CmWritten()
{
    const AtChangeEnd end([this] { ChangeEnded(); });
    const std::u16string text = cm_->Text();
    if (text.empty())
        return;
    // Read before the text is replaced below, since that can move the caret.
    const int caret = cm_->SelStart();
    // Centimetres settle on the twips of their rounded text.
    const std::int32_t twips = CmTextToTwipsEitherSeparator(text, numbers_);
    const std::u16string cm = TwipsToCmText(twips, numbers_);
    cm_->ShowFollowing(ToQString(cm));
    twips_->ShowFollowing(ToQString(TwipsText(twips)));
    // This second write is the one that stays, so the twips match the rounded centimetres. If
    // reading them back raises an error, the twips written just before remain.
    twips_->ShowFollowing(ToQString(TwipsText(CmTextToTwips(cm, numbers_))));
    cm_->PlaceCaret(static_cast<std::size_t>(caret));
}

// Checks the texts in the fields, so while ShowWritten is active it judges the value shown, not
// the typed one.
std::optional<FieldProblem> MarginRow::Problem() const
{
    if (std::u16string message = TwipsProblem(twips_->Text(), numbers_); !message.empty())
        return FieldProblem{twips_, std::move(message)};
    if (std::u16string message = CmProblem(cm_->Text(), numbers_); !message.empty())
        return FieldProblem{cm_, std::move(message)};
    return std::nullopt;
}

void MarginRow::TwipsEdited()
{
    const AtChangeEnd end([this] { ChangeEnded(); });
    chosen_ = true;
    // The user's typing here takes over the row from an edit left in the
    // other field that has not been settled yet.
    cm_->TakeUnsettledEdit();
    if (const auto cm = CmFollowing(twips_->Text(), numbers_))
        cm_->ShowFollowing(ToQString(*cm));  // otherwise the centimetres keep their last value
}

void MarginRow::CmEdited()
{
    const AtChangeEnd end([this] { ChangeEnded(); });
    chosen_ = true;
    twips_->TakeUnsettledEdit();
    if (const auto twips = TwipsFollowing(cm_->Text(), numbers_))
        twips_->ShowFollowing(ToQString(*twips));  // otherwise the twips keep their last value
}

void MarginRow::SettleTwips()
{
    const AtChangeEnd end([this] { ChangeEnded(); });
    // The qualifier is needed: the member function of the same name hides the free one that makes
    // the plan.
    Apply(tavirel::SettleTwips(twips_->Text(), numbers_));
}

void MarginRow::SettleCm()
{
    const AtChangeEnd end([this] { ChangeEnded(); });
    // Apply rewrites the field, so the caret is saved first; when Apply throws, it is not put
    // back.
    const int caret = cm_->SelStart();
    Apply(tavirel::SettleCm(cm_->Text(), numbers_));
    cm_->PlaceCaret(static_cast<std::size_t>(caret));
}

// Steps already written stay when the failure is raised. Each SetText ends in its own ChangeEnded,
// so one settle can tell the listener several times.
void MarginRow::Apply(const SettlePlan& plan)
{
    // Each write runs the row's chain, whose errors stop the settle there.
    for (const SettleStep& step : plan.steps)
        (step.field == SettleStep::Field::Twips ? twips_ : cm_)->SetText(step.text);
    if (plan.failure)
        throw *plan.failure;
}

// Called from AtChangeEnd's destructor, where an escaping exception would end the program;
// whatever the listener throws therefore stops here too. quiet_ holds back only the listener: the
// marks are still refreshed.
void MarginRow::ChangeEnded() noexcept
{
    try {
        twips_->MarkInvalid(ToQString(TwipsProblem(twips_->Text(), numbers_)));
        cm_->MarkInvalid(ToQString(CmProblem(cm_->Text(), numbers_)));
        if (onChange_ && !quiet_)
            onChange_();
    } catch (...) {
        // Out of memory while marking: the marks wait for the next change.
    }
}

}  // namespace tavirel
