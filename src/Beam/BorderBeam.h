#pragma once

#include "Beam/BeamTuning.h"
#include "Beam/BeamTypes.h"
#include "Beam/LineBeamLayers.h"
#include "Beam/PulseBeamLayers.h"
#include "Beam/RotateBeamLayers.h"

#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

struct BorderBeamOptions {
    BeamSize size = BeamSize::md;
    BeamColorVariant colorVariant = BeamColorVariant::colorful;
    BeamTheme theme = BeamTheme::dark;
    bool staticColors = false;
    // Seconds of one cycle; none (or one not above 0) takes the document's default.
    std::optional<double> duration;
    bool active = true;
    std::optional<double> borderRadius;
    std::optional<double> brightness;
    std::optional<double> saturation;
    double hueRange = 30;
    // Used clamped to 0...1.
    double strength = 1;
    BeamTuning tuning;
    // After a fade-in, and after a fade-out, that ran its course.
    std::function<void()> onActivate;
    std::function<void()> onDeactivate;
};

// An animated beam along an element's rounded outline that fades in when activated and out when
// deactivated. It draws behind the element (the outside pulse's glow) and over it. Fades end
// through the platform scheduler; the clock is the animation clock unless a frozen time is given,
// which also draws at full strength.
class BorderBeam {
public:
    explicit BorderBeam(BorderBeamOptions options);

    // New options for the same beam: its fade and layers stay; a change of `active` fades.
    void update(BorderBeamOptions options);
    // The element comes on screen: an active beam fades in.
    void appear();
    // Starts a fade from the level reached toward shown or hidden and schedules its end; only
    // the end of the newest fade acts.
    void setActive(bool on);

    const BorderBeamOptions& options() const { return state->options; }
    const BeamFade& fade() const { return state->fade; }
    // While false no beam layer exists.
    bool mounted() const { return state->mounted; }
    // Counts the calls of setActive.
    std::uint64_t generation() const { return state->generation; }

    // "dark" or "light"; automatic follows the application palette's window colour.
    QString resolvedTheme() const;
    // The renderer settings; none without a document or a usable duration.
    std::optional<RotateBeamConfig> rotateConfig() const;
    std::optional<LineBeamConfig> lineConfig() const;
    std::optional<PulseBeamConfig> pulseConfig() const;

    void drawBehind(QPainter& painter, const QRectF& element,
                    std::optional<double> frozenTime = std::nullopt) const;
    void drawOver(QPainter& painter, const QRectF& element,
                  std::optional<double> frozenTime = std::nullopt) const;

private:
    struct State {
        BorderBeamOptions options;
        BeamFade fade = BeamFade::hidden;
        bool mounted = false;
        std::uint64_t generation = 0;
    };

    std::optional<double> duration(double fallback) const;
    bool staticColors() const;
    double strength() const;

    std::shared_ptr<State> state;
};
