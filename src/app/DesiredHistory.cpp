/*
 * Keeps the states in a list with the index of the one shown. Start must come first: on an empty
 * list Record does nothing, and Undo and Redo return nothing.
 */
#include "app/DesiredHistory.h"

#include <utility>

namespace tavirel {

void DesiredHistory::Start(DesiredState state)
{
    steps_.clear();
    steps_.push_back(std::move(state));
    at_ = 0;
}

void DesiredHistory::Record(DesiredState state)
{
    if (steps_.empty() || state.SameShown(steps_[at_]))
        return;
    // With four steps and at_ = 1, steps 2 and 3 go.
    steps_.resize(at_ + 1);
    steps_.push_back(std::move(state));
    at_ = steps_.size() - 1;
}

std::optional<DesiredState> DesiredHistory::Undo(const DesiredState& shown)
{
    if (steps_.empty())
        return std::nullopt;
    if (shown.SameShown(steps_[at_])) {
        if (at_ == 0)
            return std::nullopt;
        --at_;
    }
    return steps_[at_];
}

std::optional<DesiredState> DesiredHistory::Redo()
{
    if (at_ + 1 >= steps_.size())
        return std::nullopt;
    return steps_[++at_];
}

}  // namespace tavirel
