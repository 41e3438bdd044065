/*
 * Turns a clock reading into a painted frame. frameTime maps the clock to animation time, draw
 * asks the engine for the state's dots and lines and paints them, and render runs the two in that
 * order on a fresh image. The tuning is looked up at each use, from the given preset or else from
 * state and size. Painting leaves the view unchanged; only frameTime writes the held time.
 */
#include "Orb/OrbView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// An alpha outside 0 to 1 would make fromRgbF return an invalid colour, so both inputs are
// clamped.
QColor grey(double g, double alpha) {
    const float v = float(std::clamp(g, 0.0, 1.0));
    return QColor::fromRgbF(v, v, v, float(std::clamp(alpha, 0.0, 1.0)));
}

} // namespace

OrbView::OrbView(OrbState state, double size, double energy, bool paused,
                 std::optional<OrbPreset> preset)
    : state(state), size(size), energy(energy), paused(paused), preset(std::move(preset)) {}

OrbPreset OrbView::presetInForce() const {
    return preset ? *preset : OrbPreset::resolve(state, size);
}

QString OrbView::accessibilityLabel() const {
    switch (state) {
    case OrbState::connecting:
        return QStringLiteral("Connecting…");
    case OrbState::listening:
        return QStringLiteral("Listening…");
    case OrbState::working:
        return QStringLiteral("Working…");
    case OrbState::composing:
        return QStringLiteral("Composing…");
    case OrbState::breathing:
        break;
    }
    return QStringLiteral("Thinking…");
}

double OrbView::frameTime(double clock) {
    if (reduceMotion)
        return 0.6;
    // A view paused from the start has nothing to hold, so its first call still takes the clock.
    // With speed 2, clock 3 gives 6, and a paused call at clock 5 still returns 6.
    if (!paused || !shown)
        shown = presetInForce().speed * clock;
    return *shown;
}

void OrbView::draw(QPainter& painter, double t) const {
    const OrbPreset tuning = presetInForce();
    OrbFrame frame;
    switch (state) {
    case OrbState::connecting:
        frame = OrbEngine::web(size, t, tuning);
        break;
    case OrbState::listening:
        frame.dots = OrbEngine::wave(size, t, tuning, energy);
        break;
    case OrbState::working:
        frame.dots = OrbEngine::orbits(size, t, tuning);
        break;
    case OrbState::composing:
    case OrbState::breathing:
        frame.dots = OrbEngine::ribbon(size, t, tuning);
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Lines go first so that dots cover their ends.
    for (const auto& line : frame.lines) {
        // A line's grey is used as it comes; only a colour's own range limits it.
        const double g = dark ? 1 - line.white : line.white;
        painter.setPen(QPen(grey(g, line.a), line.w));
        painter.drawLine(QPointF(line.x1, line.y1), QPointF(line.x2, line.y2));
    }
    painter.setPen(Qt::NoPen);
    for (const auto& dot : frame.dots) {
        const double w = std::clamp(dot.white, 0.0, 1.0);
        painter.setBrush(grey(dark ? 1 - w : w, dot.a));
        painter.drawEllipse(QRectF(dot.x - dot.r, dot.y - dot.r, 2 * dot.r, 2 * dot.r));
    }
    painter.restore();
}

QImage OrbView::render(double ratio, double clock) {
    QImage image(int(std::ceil(size * ratio)), int(std::ceil(size * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    // With the ratio set before the painter opens, draw can work in points.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    const double t = frameTime(clock);
    QPainter painter(&image);
    draw(painter, t);
    return image;
}
