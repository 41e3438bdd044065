#pragma once

#include "Pill/PillInput.h"

#include <QString>
#include <optional>

// What a preview pill acts out when no real dictation drives it: a whole dictation on a loop,
// talking with the key held, talking hands-free, or thinking. Each is a pure function of time.
struct StageMoment {
    enum Case { loop, talking, handsFree, thinking };

    Case value = loop;

    // The stored name: the case's own name.
    QString rawValue() const;
    static std::optional<StageMoment> fromRawValue(const QString& raw);

    // What the pill shows at clock time `at` of a moment that began at `start`.
    PillInput input(double at, double start) const;

    bool operator==(const StageMoment&) const = default;
};
