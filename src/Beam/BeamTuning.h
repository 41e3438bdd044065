#pragma once

#include <optional>

// Per-use factors of a beam; only the pulse beam reads them.
struct BeamTuning {
    double glowBoost = 1;
    double strokeOpacity = 1;
    double innerOpacity = 1;
    double bloomOpacity = 1;
    std::optional<double> coreBlur;
    std::optional<double> bloomBlur;
    std::optional<double> glowBrightness;
    std::optional<double> glowSaturate;
    double innerSizeScale = 1;

    // The neutral tuning.
    static const BeamTuning none;

    bool operator==(const BeamTuning&) const = default;
};

inline const BeamTuning BeamTuning::none{};
