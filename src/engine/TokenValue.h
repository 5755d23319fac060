#pragma once
// The value a keyword token gives, and a token's parameter kept past its
// piece. Internal to the engine.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/RtfLexer.h"
#include "engine/ValueReader.h"

namespace tavirel {

static_assert(DamagedShownUnits <= KeptParameterUnits, "a damaged value shows only what its token keeps");
static_assert(MaxParameterDigits + 1 <= KeptParameterUnits, "a valid value is kept whole");

// The value of a parameter of `size` units ("-"? and digits) of which the
// first min(size, KeptParameterUnits) are at units; continues: more digits
// ran on past the piece. A parameter without units gives none.
template <class Unit>
std::optional<PageValue> ValueOf(const Unit* units, std::size_t size, bool continues)
{
    if (size == 0)
        return std::nullopt;
    const bool negative = units[0] == Unit('-');
    const std::size_t digitCount = size - (negative ? 1 : 0);
    bool valid = !continues && digitCount >= 1 && digitCount <= MaxParameterDigits;
    if (valid) {
        std::int64_t magnitude = 0;
        for (std::size_t k = negative ? 1 : 0; k < size; ++k)
            magnitude = magnitude * 10 + (static_cast<unsigned>(units[k]) - '0');
        valid = magnitude <= (negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1);
    }
    PageValue value;
    if (valid) {
        value.state = PageValue::State::Valid;
        value.digits.assign(units, units + size);  // "-" and digits only
        return value;
    }
    value.state = PageValue::State::Damaged;
    const std::size_t shown = std::min(size, DamagedShownUnits);
    value.digits.assign(units, units + shown);
    value.cut = shown < size || continues;
    return value;
}

template <class Unit>
std::optional<PageValue> ValueOf(const KeywordToken<Unit>& token)
{
    return ValueOf(token.digits.data(), token.digits.size(), token.digitsContinue);
}

// A token's parameter, kept as written (as much of it as ValueOf reads)
// without building its value: a keyword written again and again costs the
// note of where it stands, its units are copied once its piece is done
// (Settle), and its value is built once, when asked for.
template <class Unit>
class KeptParameter {
public:
    // Notes token's parameter; Settle must follow before its piece goes.
    void Keep(const KeywordToken<Unit>& token)
    {
        at_ = token.digits.data();
        size_ = token.digits.size();
        continues_ = token.digitsContinue;
    }
    // Copies the units noted from their piece.
    void Settle()
    {
        if (at_ == nullptr)
            return;
        std::copy_n(at_, std::min(size_, KeptParameterUnits), units_.data());
        at_ = nullptr;
    }
    // The value, once settled.
    std::optional<PageValue> Value() const { return ValueOf(units_.data(), size_, continues_); }

private:
    const Unit* at_ = nullptr;  // in the piece being lexed, until settled
    std::array<Unit, KeptParameterUnits> units_{};
    std::size_t size_ = 0;
    bool continues_ = false;
};

}  // namespace tavirel
