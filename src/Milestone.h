#pragma once

#include "Pill/PillStyle.h"

#include <QString>
#include <optional>

// One rung of the reward ladder: the word count that reaches it and what the pill celebrates.
struct Milestone {
    int words = 0;
    QString title;
    // The look rewards the rung unlocks, which the pill wears while it celebrates.
    std::optional<PillColor> skin;
    std::optional<PillEffect> effect;
    std::optional<FaceStyle> face;
    std::optional<PillFinish> finish;

    bool operator==(const Milestone&) const = default;
};
