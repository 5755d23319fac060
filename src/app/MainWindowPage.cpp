// The window's page: the page mode controls, the paper formats, the
// section shown, the preview and the undo history of the desired values.

#include "app/MainWindow.h"

#include <algorithm>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/AutoLabel.h"
#include "app/EditField.h"
#include "app/MarginRow.h"
#include "app/OrientationChoices.h"
#include "app/QtText.h"
#include "app/preview/PagePreview.h"
#include "app/rules/FieldRules.h"
#include "convert/Error.h"
#include "convert/Lengths.h"
#include "convert/Translation.h"
#include "keywords/MarginKeywords.h"
#include "ui_MainWindow.h"

namespace tavirel {

namespace {

// Counts a change under way for the scope, however it ends.
class ChangeUnderWay {
public:
    explicit ChangeUnderWay(int& count) : count_(count) { ++count_; }
    ~ChangeUnderWay() { --count_; }
    ChangeUnderWay(const ChangeUnderWay&) = delete;
    ChangeUnderWay& operator=(const ChangeUnderWay&) = delete;

private:
    int& count_;
};

}  // namespace

PageMode MainWindow::ChosenPageMode() const
{
    PageMode mode;
    if (completeBox_->isChecked())
        mode.apply = ApplyMode::Complete;
    const int index = orientationBox_->currentIndex();
    if (index >= 0 && index < static_cast<int>(std::size(OrientationChoices)))
        mode.orientation = OrientationChoices[index].orientation;
    mode.keepTextBlock = keepBlockBox_->isChecked();
    if (mirrorBox_->checkState() != Qt::PartiallyChecked)
        mode.mirror = mirrorBox_->checkState() == Qt::Checked;
    return mode;
}

void MainWindow::ShowPageMode()
{
    const PageMode mode = ChosenPageMode();
    const bool complete = mode.apply == ApplyMode::Complete;
    // In complete mode one set of margins is entered for the page and its
    // sections: the section margins show the page's and cannot be typed in.
    for (const auto& [page, section] : SectionMarginPairs) {
        rows_.at(MarginKeywordIndex(section))->SetEnabled(!complete);
        if (complete)
            FollowPageMargin(MarginKeywordIndex(page));
    }
    // The controls that only complete mode writes cannot be used without it,
    // and say why.
    const QString onlyComplete = ToQString(Tr(u"Avec « Compléter la mise en page » seulement."));
    const std::pair<QWidget*, QString> onlyInComplete[] = {
        {orientationBox_, {}},
        {keepBlockBox_, ToQString(Tr(u"Garde la zone de texte de chaque section : les marges en découlent."))},
        {mirrorBox_, ToQString(Tr(u"Cochée : marges en miroir ; vide : aucune ; grisée : celles du document"))},
    };
    for (const auto& [control, tip] : onlyInComplete) {
        control->setEnabled(complete);
        control->setToolTip(complete ? tip : onlyComplete);
    }
    ShowDesiredPage();
}

void MainWindow::RowChanged(std::size_t index)
{
    {
        const ChangeUnderWay change(changesUnderWay_);
        if (completeBox_ && completeBox_->isChecked())
            FollowPageMargin(index);
        ShowDesiredPage();
    }
    RecordStep();
}

DesiredState MainWindow::CurrentState() const { return {DesiredTwipsTexts(), Chosen(), formatBox_->currentIndex()}; }

void MainWindow::RecordStep()
{
    if (changesUnderWay_ > 0)
        return;
    // Typing is one step once the field settles.
    for (const auto& row : rows_)
        if (row->HasUnsettledEdit())
            return;
    history_.Record(CurrentState());
}

void MainWindow::Undo()
{
    if (const std::optional<DesiredState> step = history_.Undo(CurrentState()))
        RestoreState(*step);
}

void MainWindow::Redo()
{
    if (const std::optional<DesiredState> step = history_.Redo())
        RestoreState(*step);
}

void MainWindow::RestoreState(const DesiredState& state)
{
    std::optional<Error> failure;
    {
        const ChangeUnderWay change(changesUnderWay_);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            // Each row is restored, whatever another's text raises.
            try {
                rows_[i]->WriteDesiredTwips(state.texts[i]);
            } catch (const Error& error) {
                if (!failure)
                    failure = error;
            }
            rows_[i]->SetChosen(state.chosen[i]);
        }
        formatBox_->setCurrentIndex(state.format);
    }
    ShowDesiredPage();
    if (failure)
        throw *failure;
}

void MainWindow::FollowPageMargin(std::size_t index)
{
    for (const auto& [page, section] : SectionMarginPairs) {
        if (MarginKeywordIndex(page) != index)
            continue;
        const std::u16string text = rows_.at(index)->DesiredTwipsText();
        // A text still being typed that is no value leaves the section's as it was.
        if (TwipsProblem(text, regional_.number).empty())
            rows_.at(MarginKeywordIndex(section))->WriteDesiredTwips(text);
    }
}

ChosenRows MainWindow::Chosen() const
{
    ChosenRows chosen{};
    for (std::size_t i = 0; i < rows_.size(); ++i)
        chosen[i] = rows_[i]->chosen();
    return chosen;
}

DesiredTexts MainWindow::WrittenTexts() const
{
    const DesiredTexts typed = DesiredTwipsTexts();
    return ChosenPageMode().apply == ApplyMode::Complete ? CompleteModeValues(typed, Chosen()) : typed;
}

void MainWindow::FillPaperFormat(int index)
{
    if (index < 0 || index >= static_cast<int>(PaperFormats.size()))
        return;
    SettleUnsettledEdit();
    const PaperFormat& format = PaperFormats[static_cast<std::size_t>(index)];
    std::int32_t width = format.widthTwips;
    std::int32_t height = format.heightTwips;
    const PageMode mode = ChosenPageMode();
    if (mode.apply == ApplyMode::Complete && mode.orientation == PageOrientation::Landscape)
        std::swap(width, height);
    // The four sizes are one step of the undo history.
    {
        const ChangeUnderWay change(changesUnderWay_);
        for (const WordScope scope : {WordScope::Document, WordScope::Section}) {
            rows_.at(KeywordOf(PageSide::Width, scope))->WriteExactTwips(width);
            rows_.at(KeywordOf(PageSide::Height, scope))->WriteExactTwips(height);
        }
    }
    RecordStep();
}

void MainWindow::ShowDesiredPage()
{
    // Before the page controls are built, the rows' first writes show nothing.
    if (!completeBox_ || !orientationBox_ || !mirrorBox_)
        return;
    const DesiredTexts written = WrittenTexts();
    const PageMode mode = ChosenPageMode();
    const bool opened = session_ && session_->pages().sectionCount > 0;
    const std::size_t section = opened ? shownSection_ : 0;
    const CopyPage copy = session_ ? session_->PageOfCopy(section, ReadPageValues(written), mode) : CopyPage{};
    // Keeping the text block, the margins are the block's: shown read-only.
    const bool keep = mode.apply == ApplyMode::Complete && mode.keepTextBlock && copy.keptMargins;
    for (const WordScope scope : {WordScope::Document, WordScope::Section}) {
        const auto show = [&](PageSide side, std::int32_t twips) {
            rows_.at(KeywordOf(side, scope))->ShowWritten(keep ? std::optional(twips) : std::nullopt);
        };
        const SectionMargins margins = copy.keptMargins.value_or(SectionMargins{});
        show(PageSide::Left, margins.left);
        show(PageSide::Right, margins.right);
        show(PageSide::Top, margins.top);
        show(PageSide::Bottom, margins.bottom);
    }
    const bool fits = !(mode.apply == ApplyMode::Complete && mode.keepTextBlock && opened && !copy.keptMargins);
    ui_->pagePreview->SetShownPage(copy.page, copy.faults.empty() && fits);
    // A row whose value the copy does not receive shows it greyed.
    const DesiredTexts typed = DesiredTwipsTexts();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->SetKept(written[i].empty() && !typed[i].empty());
}

void MainWindow::ShowSection(std::size_t number)
{
    const DocumentPages& pages = session_->pages();
    shownSection_ = std::clamp<std::size_t>(number, 1, std::max<std::size_t>(pages.sectionCount, 1));
    if (pages.sections.empty()) {
        // One section: the document's values as read, as show prints them.
        for (std::size_t i = 0; i < MarginCount && i < openedValues_.size(); ++i) {
            const CurrentValue& value = openedValues_[i];
            rows_.at(i)->ShowCurrentValue(value.shown, value.damage, value.onlyInDestination);
        }
    } else {
        // Each section its own values in force, as show prints its sections.
        const SectionReport& section = pages.sections[shownSection_ - 1];
        for (std::size_t i = 0; i < MarginCount; ++i)
            rows_.at(i)->ShowCurrentValue(section.shown[i], section.damage[i], false);
    }
    ui_->pagePreview->SetCurrentPage(session_->PageOfCopy(shownSection_, {}, {}).page);
    ui_->pagePreview->SetSections(pages.sectionCount, shownSection_);
    ShowDesiredPage();
}

}  // namespace tavirel
