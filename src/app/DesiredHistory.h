#pragma once
// The undo history of the window's desired values: one step per settled
// change, a whole paper format choice being one. Plain values, no Qt.

#include <cstddef>
#include <optional>
#include <vector>

#include "session/DesiredValues.h"

namespace tavirel {

// What a step restores: every control an undo touches.
struct DesiredState {
    DesiredTexts texts;
    ChosenRows chosen{};
    int format = -1;  // the paper format shown in the list, -1 for none
    // Steps differ by what is shown: the chosen flags follow the texts.
    bool SameShown(const DesiredState& other) const { return texts == other.texts && format == other.format; }
};

class DesiredHistory {
public:
    // Forgets every step: state is the first.
    void Start(DesiredState state);
    bool started() const { return !steps_.empty(); }

    // Adds state as the step after the one shown, dropping those that were
    // undone, unless it shows what that step shows.
    void Record(DesiredState state);

    // The step an undo shows, from what is shown now: the step shown when
    // shown differs from it (typing not recorded yet is undone first), else
    // the one before it; nothing at the first step.
    std::optional<DesiredState> Undo(const DesiredState& shown);
    // The step after the one shown; nothing at the last.
    std::optional<DesiredState> Redo();

private:
    std::vector<DesiredState> steps_;
    std::size_t at_ = 0;  // the step the fields show
};

}  // namespace tavirel
