#pragma once

#include "Model/PillStyle.h"
#include "Pill/PillDrawing.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <limits>
#include <optional>
#include <vector>

class QPainter;

// The inner effects drawn inside the pill, every frame, into a canvas the size of the pill:
// core, gradient, pixels, equalizer, face and comet, in that order.
struct PillEffectsLayer {
    // How the pixels effect draws its cells: in palette colours, as a white mask, or outlined.
    enum class PixelStyle { lit, mask, edges };

    PillEffects effects;
    PillColor skin = PillColor::glass;
    double level = 0;
    double t = 0;
    bool latched = false;
    FaceStyle face = FaceStyle::classic;
    bool faceColored = false;
    GlassesStyle glasses = GlassesStyle::visor;
    // Seconds since listening started.
    double age = std::numeric_limits<double>::infinity();
    bool celebrate = false;
    bool cheeks = false;
    bool glassy = false;
    PixelStyle pixelStyle = PixelStyle::lit;
    double faceSpread = 0.2;
    bool stillFace = false;
    std::optional<double> bend;
    // Face features on light bodies; none means white.
    std::optional<RGB> ink;

    // Draws into the canvas (0, 0, size). Moves the comet's process-wide state.
    void draw(QPainter& painter, QSizeF size) const;

    // The comet keeps the distance the voice earned it across frames and pills. Main thread.
    static std::optional<double> cometLast;
    static double cometExtra;

    // How far inside a W x H capsule the square of half side `halfSide` centred at (dx, dy) from
    // the pill's centre lies: the smallest clearance of its four corners, positive only when
    // every corner is strictly inside. The pixels effect draws a cell only where this is
    // positive.
    static double cellClearance(double dx, double dy, double halfSide, double width, double height);

    // The point at share `p` of the way clockwise round the capsule of `size` inset by `inset`,
    // starting at the left end of its top edge.
    static QPointF rimPoint(double p, QSizeF size, double inset);

    // The dot form of the first of pixels, equalizer, face and gradient that `effects` holds,
    // relative to the area's centre; empty when it holds none of them.
    static std::vector<PillPart> parts(const PillEffects& effects, QSizeF size, PillColor skin,
                                       double t, bool latched, bool faceColored, bool glassy,
                                       std::optional<RGB> ink, FaceStyle face, GlassesStyle glasses,
                                       double faceSpread, std::optional<double> bend);

    // The pieces of one frame, in drawing order, for the layer and its tests.
    struct Cell {
        int i = 0;
        int j = 0;
        QPointF centre;
        double alpha = 0;
        RGB color;
    };
    static std::vector<Cell> pixelCells(QSizeF size, PillColor skin, double t, bool latched,
                                        bool glassy);
    struct Bar {
        QRectF rect;
        RGB color;
        double opacity = 0;
    };
    static std::vector<Bar> equalizerBars(QSizeF size, PillColor skin, double level, double t);
    struct CometDot {
        QPointF centre;
        double radius = 0;
        RGB color;
        double opacity = 0;
    };
    // Advances the comet's state to `t`.
    static std::vector<CometDot> cometDots(QSizeF size, PillColor skin, double level, double t);
    // The first stop and the stop farthest from it.
    static std::pair<RGB, RGB> gradientEnds(const std::vector<RGB>& stops);
    // The core's glow: half width and half height, and its opacity.
    struct Core {
        QSizeF halfSize;
        double opacity = 0;
    };
    static Core core(QSizeF size, double level);
};

// The sign-keeping remainder of division by 1.
double fracKeepingSign(double x);
// A colour mixed toward white by `m`.
RGB towardWhite(const RGB& c, double m);
