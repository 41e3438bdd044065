#pragma once

#include "Model/PillStyle.h"

#include <QString>
#include <optional>
#include <vector>

// One rung of the reward ladder: the word total that reaches it, what the pill celebrates, and
// the look parts and abilities it gives. The word count is the rung's identity.
struct Milestone {
    enum class Perk { stacking, customColors };

    int words = 0;
    QString title;
    QString detail;
    std::optional<PillColor> skin;
    std::optional<ThinkingStyle> thinking;
    std::optional<PillEffect> effect;
    std::optional<FaceStyle> face;
    std::optional<PillFinish> finish;
    std::vector<Perk> perks;

    bool operator==(const Milestone&) const = default;

    // The ladder, in ascending word order.
    static const std::vector<Milestone>& all();
};
