#pragma once

#include <QString>
#include <optional>

// A short message for the pill, shown while the phase is `unlocked`.
struct PillNotice {
    enum class Action { review };

    QString title;
    QString hint;
    std::optional<Action> action;

    bool operator==(const PillNotice&) const = default;
};
