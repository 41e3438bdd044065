#pragma once

#include "Beam/BorderBeam.h"
#include "Model/PillStyle.h"
#include "Orb/OrbEngine.h"
#include "Pill/ListeningGlow.h"
#include "Pill/PillDots.h"
#include "Pill/PillEffects.h"
#include "Pill/PillInput.h"
#include "Pill/PillSprings.h"
#include "Ui/OffscreenLayer.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

// The layers of one pill frame, back to front.
enum class PillLayerKind {
    surface,        // the shadow and the body's material
    galaxySurface,  // the star field under the glass finish
    depth,          // the marshmallow's painted depth
    glow,           // the listening glow along the outline
    voiceLight,     // the glass finish's voice light
    effects,        // the inner effects and face
    slottedEffects, // the effects in the circular slot beside the text
    dots,           // the thinking dots
    content,        // icon and text
    handsFreeDot,
    handsFreeRing,
    sparkles // the celebration burst over the pill
};

struct PillFrameLayer {
    PillLayerKind kind;
    double opacity = 1;

    bool operator==(const PillFrameLayer&) const = default;
};

// How a pill coming in or going out is drawn at presence `a` (0...1).
struct PillPresence {
    double scale = 1;
    double opacity = 1;
    // Points the pill stands below its place.
    double drop = 0;
};
PillPresence pillPresence(double a, bool presented, double sizeFactor);

// The opacity of the text-mode words on a pill `width` wide whose content measured
// `contentWidth`: they fade in over the last 15 % of the pill's growth.
double contentFade(double width, double contentWidth);

// Our own stand-in for the platform's glass under the glass finish.
enum class PillGlass { none, identity, clear, tinted };

// Everything one frame draws, decided from the clock, the springs and the view's state.
struct PillFrame {
    double t = 0;
    QSizeF size;
    // Morph progress from the listening shape to the thinking shape.
    double p = 1;
    // The presence, clamped to 0...1.
    double presence = 0;
    double scale = 1;
    double opacity = 1;
    double yOffset = 0;
    PillGlass glass = PillGlass::none;
    // The tint over the glass, with its opacity.
    QColor tint;
    bool live = false;
    double voice = 0;
    double faceLevel = 0;
    double ringFade = 1;
    double glowAlpha = 1;
    // How far the thinking dots and glow show during the presence animation.
    double colour = 1;
    double body = 1;
    // The inner effects: the look's effects minus the slotted ones.
    PillEffects inner;
    std::optional<OrbState> orb;
    OrbPreset preset;
    std::vector<PillFrameLayer> layers;

    bool has(PillLayerKind kind) const;
    double opacityOf(PillLayerKind kind) const;
};

// The one view that draws the pill anywhere: built from what to show and how it looks, it keeps
// the springs and the presentation state across frames. Every frame is a function of the pill
// clock, so a frame at a given time is reproducible.
class PillView {
public:
    PillView(const PillInput& input, const PillLook& look,
             std::optional<double> frozenAt = std::nullopt, double maxFPS = 60);

    // A new input; a change of phase or presence is recorded at pill-clock time `clock`.
    void setInput(const PillInput& input, double clock);
    void setLook(const PillLook& look);
    void setReduceMotion(bool on) { reduceMotion = on; }
    // Holds every animation at pill-clock time `at`, or lets the clock run again.
    void setFrozenAt(std::optional<double> at) { frozen = at; }

    const PillInput& input() const { return in; }
    const PillLook& look() const { return lk; }
    const PillPresentation& presentation() const { return shown; }
    std::optional<double> frozenAt() const { return frozen; }
    double maxFPS() const { return fps; }
    // The timeline: at most `maxFPS` frames a second, none while the clock stands still.
    double frameInterval() const { return 1 / fps; }
    bool animates() const { return !frozen; }

    // The pill clock now: `frozenAt`, or the animation clock.
    double clock() const;
    QString label() const;
    std::optional<QString> hint() const;
    // The size the text-mode content takes at its ideal size.
    QSizeF contentSize() const;

    // Steps the springs to `t` and decides the frame.
    PillFrame step(double t);
    // Draws a decided frame centred in `area` of the painter's points.
    void paint(QPainter& painter, const QRectF& area, const PillFrame& frame) const;

    // How the thinking dots are coloured and arrive in a decided frame.
    PillDots::Style dotsStyle(const PillFrame& frame) const;

    // One whole frame at pill-clock time `t`, centred in a transparent premultiplied image of
    // `area` points at `ratio` device pixels per point.
    QImage render(QSizeF area, double ratio, double t);

private:
    PillMetrics metrics() const;
    // The body's blurred shadow, kept while the pill's size holds.
    const OffscreenLayer& shadow(const QPainter& p, QSizeF size) const;
    const OffscreenLayer& contentLayer(const QPainter& p) const;
    void drawPill(QPainter& p, const PillFrame& frame) const;
    void drawSurface(QPainter& p, const PillFrame& frame, double opacity) const;
    void drawGalaxy(QPainter& p, const PillFrame& frame, double opacity) const;
    void drawDepth(QPainter& p, const PillFrame& frame, double opacity) const;
    void drawGlow(QPainter& p, const PillFrame& frame, PillLayerKind kind, double opacity) const;
    void drawListeningGlow(QPainter& p, const ListeningGlow& glow, QSizeF size) const;
    void drawEffects(QPainter& p, const PillFrame& frame, double opacity) const;
    void drawSlotted(QPainter& p, const PillFrame& frame, double opacity) const;
    void drawDots(QPainter& p, const PillFrame& frame, double opacity) const;
    void drawContent(QPainter& p, const PillFrame& frame, double opacity) const;
    void drawHandsFree(QPainter& p, const PillFrame& frame, PillLayerKind kind) const;
    void drawGlass(QPainter& p, const PillFrame& frame) const;
    void drawGlassCapsule(QPainter& p, const PillFrame& frame) const;
    void drawSparkles(QPainter& p, const PillFrame& frame) const;
    PillEffectsLayer effectsLayer(const PillEffects& effects, const PillFrame& frame,
                                  std::optional<double> bend) const;
    std::vector<PillPart> effectParts(double w, double h, double t) const;

    PillInput in;
    PillLook lk;
    std::optional<double> frozen;
    double fps;
    bool reduceMotion = false;
    PillPresentation shown;
    PillSprings springs;
    // The text-mode content's size, measured at every step.
    QSizeF measured{0, 0};
    struct ShadowKey {
        QSizeF size;
        std::optional<MarshmallowBuild> tavrin;
        double scale = 1;
        double ratio = 1;

        bool operator==(const ShadowKey&) const = default;
    };
    mutable std::optional<std::pair<ShadowKey, OffscreenLayer>> shadowCache;
    // The icon and words with their shadow, kept while they read the same.
    struct ContentKey {
        QString label;
        std::optional<QString> hint;
        PillIconChoice icon;
        QRgb iconColour = 0;
        double scale = 1;
        double ratio = 1;
        bool glass = false;
        double slot = 0;

        bool operator==(const ContentKey&) const = default;
    };
    mutable std::optional<std::pair<ContentKey, OffscreenLayer>> contentCache;
    // The rainbow glow's beam, made when first drawn.
    mutable std::optional<BorderBeam> glowBeam;
    QImage canvas;
};

// The orange, yellow and soft white of the phase icons.
QColor pillIconColor(PillIconTint tint, const QColor& ink);
