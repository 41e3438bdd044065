/*
 * Turns a preview moment and a clock time into the pill's input, and maps moments to and from
 * their stored names.
 */
#include "Pill/StageMoment.h"

#include "Pill/PillRehearsal.h"

#include <array>

namespace {

// Indexed by Case, and fromRawValue() casts the index back, so the order must match the enum's.
const std::array<QString, 4> rawValues{"loop", "talking", "handsFree", "thinking"};

} // namespace

QString StageMoment::rawValue() const {
    return rawValues[value];
}

std::optional<StageMoment> StageMoment::fromRawValue(const QString& raw) {
    for (std::size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] == raw)
            return StageMoment{Case(i)};
    return std::nullopt;
}

PillInput StageMoment::input(double at, double start) const {
    if (value == loop)
        return PillRehearsal::input(at, start);
    PillInput in;
    in.presented = true;
    // Thinking returns before level and latched are set, so both keep PillInput's defaults.
    if (value == thinking) {
        in.phase = AppState::Phase::transcribing;
        return in;
    }
    in.phase = AppState::Phase::listening;
    // The voice runs on time since the start, not clock time.
    in.level = PillRehearsal::voice(at - start);
    in.latched = value == handsFree;
    return in;
}
