#pragma once
// Reading the current values as readers take them, as a lexer visitor, so
// that a writer may read them in the same reading as it writes. Internal to
// the engine.

#include <algorithm>
#include <cstddef>

#include "engine/RtfLexer.h"
#include "engine/TokenValue.h"
#include "engine/ValueReader.h"

namespace tavirel {

// Reads the values as readers take them (see PageValue). Each keyword's
// parameter is kept as written, and its value built once at the end.
template <class Unit>
class PageReader : public IgnoredLexerEvents<Unit> {
public:
    bool DocumentClosed() { return Stop(); }  // nothing after it is read
    void End(std::size_t) { SettleAll(); }

    bool Keyword(const KeywordToken<Unit>& token)
    {
        if (token.afterDocument)
            return Stop();  // nothing after the document's closing brace is read
        if (token.keyword >= MarginCount) {
            if (token.keyword == WordSect && !token.inIgnorableDestination && !firstSectionEnded_) {
                firstSectionEnded_ = true;
                if (std::all_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.firstSection; }))
                    return Stop();
            }
            return true;
        }
        if (token.digits.empty())  // no value
            return true;
        Slot& slot = slots_[token.keyword];
        if (token.inIgnorableDestination) {
            if (!slot.inDestination) {
                slot.inDestination = true;
                slot.inDestinationValue.Keep(token);
            }
        } else if (!firstSectionEnded_) {
            slot.firstSection = true;
            slot.firstSectionValue.Keep(token);
        } else if (!slot.later) {
            slot.later = true;
            slot.laterValue.Keep(token);
        }
        return true;
    }

    void Fill(ScanResult& result) const
    {
        for (std::size_t i = 0; i < MarginCount; ++i) {
            const Slot& slot = slots_[i];
            result.onlyInDestination[i] = !slot.firstSection && !slot.later && slot.inDestination;
            const KeptParameter<Unit>* kept = slot.firstSection ? &slot.firstSectionValue
                : slot.later                                    ? &slot.laterValue
                : slot.inDestination                            ? &slot.inDestinationValue
                                                                : nullptr;
            if (kept == nullptr)
                continue;
            const PageValue value = *kept->Value();
            result.values[i] = value;
            result.digits[i] = value.cut ? value.digits + "..." : value.digits;
        }
    }

private:
    // The units noted are copied before the piece goes.
    void SettleAll()
    {
        for (Slot& slot : slots_) {
            slot.firstSectionValue.Settle();
            slot.laterValue.Settle();
            slot.inDestinationValue.Settle();
        }
    }
    bool Stop()
    {
        SettleAll();
        return false;
    }

    struct Slot {
        bool firstSection = false;
        bool later = false;
        bool inDestination = false;
        KeptParameter<Unit> firstSectionValue;  // the last one
        KeptParameter<Unit> laterValue;  // the first one
        KeptParameter<Unit> inDestinationValue;  // the first one
    };
    PerKeyword<Slot> slots_;
    bool firstSectionEnded_ = false;
};

}  // namespace tavirel
