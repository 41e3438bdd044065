#include "Pill/ListeningGlow.h"

#include "Beam/BeamResources.h"
#include "Beam/BorderBeam.h"
#include "Pill/SoftCapsule.h"
#include "Ui/FastAtan.h"
#include "Ui/OffscreenLayer.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int lookupSize = 1024;

// The turn of the point (dx, dy) from the centre, clockwise on screen from the right, as a
// fraction of 2^16.
std::uint16_t turnAt(double dy, double dx) {
    double turns = fastAtan2(dy, dx) / (2 * std::numbers::pi);
    turns -= std::floor(turns);
    return std::uint16_t(std::min(turns * 65536, 65535.0));
}

std::array<QRgb, lookupSize> turnTable(PillColor color) {
    const QList<QColor> colors = PillPalette::gradient(color);
    const qsizetype last = colors.size() - 1;
    std::array<QRgb, lookupSize> table{};
    for (int i = 0; i < lookupSize; ++i) {
        const double at = double(i) / lookupSize * double(last);
        const auto k = std::min<qsizetype>(qsizetype(at), last - 1);
        const double f = at - double(k);
        const QColor& a = colors[k];
        const QColor& b = colors[k + 1];
        auto mix = [f](double from, double to) {
            return int(std::lround(255 * (from + f * (to - from))));
        };
        table[i] =
            qRgb(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()));
    }
    return table;
}

// The turn of every pixel of a layer about its centre, as a fraction of 2^16; it depends on the
// layer's size alone, so the pills of one size in a frame share it. Several are kept: a scene
// draws pills of a few sizes in turn.
const std::vector<std::uint16_t>& turnMap(const QImage& image, QPointF centre) {
    struct Map {
        QSize size;
        double ratio = 0;
        QPointF centre;
        std::vector<std::uint16_t> turns;
    };
    thread_local std::array<Map, 4> maps;
    thread_local std::size_t next = 0;
    const double ratio = image.devicePixelRatio();
    for (const Map& map : maps)
        if (map.size == image.size() && map.ratio == ratio && map.centre == centre)
            return map.turns;
    Map& map = maps[next++ % maps.size()];
    map = {image.size(), ratio, centre, {}};
    map.turns.resize(std::size_t(image.width()) * std::size_t(image.height()));
    std::size_t i = 0;
    for (int y = 0; y < image.height(); ++y) {
        const double dy = (y + 0.5) / ratio - centre.y();
        for (int x = 0; x < image.width(); ++x)
            map.turns[i++] = turnAt(dy, (x + 0.5) / ratio - centre.x());
    }
    return map.turns;
}

// Where the colour table starts for a turn of `turnDegrees`, as a fraction of 2^16.
std::uint16_t turnOffset(double turnDegrees) {
    double start = turnDegrees / 360;
    start -= std::floor(start);
    return std::uint16_t(std::min(start * 65536, 65535.0));
}

constexpr int turnShift = 16 - 10; // 2^16 turn steps onto the 1024-entry table
static_assert(lookupSize == 1 << 10);

// Colours the layer's ink with the colours evenly spaced round one clockwise turn on screen,
// starting at `turnDegrees`. Qt's conical gradient turns the other way and hands its spans to
// other threads, which costs more than the whole glow.
void paintTurning(OffscreenLayer& layer, const std::array<QRgb, lookupSize>& table, QPointF centre,
                  double turnDegrees) {
    QImage& image = layer.image();
    const auto& turns = turnMap(image, centre - layer.area().topLeft());
    const std::uint16_t offset = turnOffset(turnDegrees);
    std::size_t i = 0;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, ++i) {
            const std::uint32_t alpha = qAlpha(row[x]);
            if (alpha == 0)
                continue;
            const QRgb c = table[std::uint16_t(turns[i] - offset) >> turnShift];
            auto scaled = [alpha](std::uint32_t v) {
                return (v * alpha * 257 + 32768) >> 16;
            };
            row[x] = qRgba(int(scaled(qRed(c))), int(scaled(qGreen(c))), int(scaled(qBlue(c))),
                           int(alpha));
        }
    }
}

// How much of a pixel `pixel` wide at `inside` the rim line covers: one point wide, lying just
// inside the outline.
double rimCoverage(double inside, double pixel) {
    const double half = pixel / 2;
    return std::clamp((std::min(inside + half, 1.0) - std::max(inside - half, 0.0)) / pixel, 0.0,
                      1.0);
}

QPen borderPen(double width) {
    QPen pen(Qt::white, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

double ListeningGlow::clampedLevel() const {
    return level > 0 ? std::min(level, 1.0) : 0;
}

double ListeningGlow::turnDegrees() const {
    const double turns = t / 16;
    return (turns - std::trunc(turns)) * 360;
}

double ListeningGlow::bandWidth(double height) const {
    return (0.07 + 0.13 * clampedLevel()) * std::min(height, 30.0);
}

bool ListeningGlow::usesBeam() const {
    return color == PillColor::rainbow && BeamResources::available() && !outline.tavrin;
}

BorderBeamOptions ListeningGlow::beamOptions(double height) const {
    BorderBeamOptions options;
    options.size = BeamSize::pulseInner;
    options.colorVariant = BeamColorVariant::colorful;
    options.theme = BeamTheme::dark;
    options.active = true;
    options.borderRadius = height / 2;
    options.brightness = 1.4;
    options.saturation = 1.4;
    options.hueRange = 30;
    options.tuning.strokeOpacity = 1.2 + 0.4 * clampedLevel();
    options.tuning.innerOpacity = 0;
    options.tuning.bloomOpacity = 0;
    return options;
}

void ListeningGlow::draw(QPainter& painter, QSizeF size) const {
    draw(painter, size, true);
}

void ListeningGlow::draw(QPainter& painter, QSizeF size, BorderBeam& beam) const {
    if (!usesBeam()) {
        draw(painter, size, true);
        return;
    }
    draw(painter, size, false);
    const QRectF rect(QPointF(0, 0), size);
    if (rect.isEmpty())
        return;
    beam.update(beamOptions(size.height()));
    OffscreenLayer layer(painter, rect);
    // The pill's own clock drives the beam, at a quarter of its pace.
    layer.paint([&](QPainter& p) { beam.drawOver(p, rect, t * 0.25); });
    layer.maskWith(outline.path(rect));
    layer.drawInto(painter);
}

void ListeningGlow::drawBand(QPainter& painter, QSizeF size) const {
    draw(painter, size, false);
}

void ListeningGlow::draw(QPainter& painter, QSizeF size, bool rim) const {
    const QRectF rect(QPointF(0, 0), size);
    if (rect.isEmpty())
        return;
    if (!outline.tavrin) {
        drawCapsule(painter, size, rim);
        return;
    }
    const double w = bandWidth(size.height());
    const auto table = turnTable(color);

    // The band is blurred as a mask and coloured afterwards; the colours change too slowly
    // round the pill for the order to show.
    OffscreenLayer band(painter, rect);
    band.paint([&](QPainter& p) {
        p.strokePath(outline.inset(1.3 * w / 2).path(rect), borderPen(1.3 * w));
    });
    band.blur(0.55 * w);
    // The clip keeps the blur from spreading outward past the outline.
    band.maskWith(outline.path(rect));
    paintTurning(band, table, rect.center(), turnDegrees());
    band.drawInto(painter, 0.3 + 0.5 * clampedLevel());
    if (!rim)
        return;
    // The rim line lies wholly inside the outline already.
    OffscreenLayer line(painter, rect);
    line.paint([&](QPainter& p) { p.strokePath(outline.inset(0.5).path(rect), borderPen(1)); });
    paintTurning(line, table, rect.center(), turnDegrees());
    line.drawInto(painter, 0.8);
}

void ListeningGlow::drawCapsule(QPainter& painter, QSizeF size, bool rim) const {
    const QRectF rect(QPointF(0, 0), size);
    const QRectF capsule = rect.adjusted(outline.insetAmount, outline.insetAmount,
                                         -outline.insetAmount, -outline.insetAmount);
    if (capsule.isEmpty())
        return;
    const double w = bandWidth(size.height());
    const double bandOpacity = 0.3 + 0.5 * clampedLevel();
    const auto table = turnTable(color);
    OffscreenLayer glow(painter, rect);
    const double pixel = 1 / glow.image().devicePixelRatio();
    // The pill's centre from the image's first pixel centre, in points.
    const QPointF centre = rect.center() - glow.area().topLeft() - QPointF(pixel, pixel) / 2;
    const std::uint16_t offset = turnOffset(turnDegrees());
    // The band as the blurred stroke cut off at the outline, the rim line over it, both in the
    // colour of their turn round the pill.
    const double reach = 1.3 * w + SoftCapsule::Detail::reach * 0.55 * w;
    const auto profile = SoftCapsule::Profile<>::of(
        [&](double inside) {
            const double band = bandOpacity * SoftCapsule::band(inside, 1.3 * w, 0.55 * w, pixel);
            const double line = rim ? 0.8 * rimCoverage(inside, pixel) : 0;
            return SoftCapsule::alpha255(1 - (1 - band) * (1 - line));
        },
        -pixel / 2, reach, pixel);
    // The turn is worked out as the pixels are lit, once for each block of two by two: the size
    // changes with every frame, so a map of the turns would be made afresh for every frame too,
    // and neighbouring pixels differ by less than a step of the colours.
    std::vector<std::int32_t> blockTurns(std::size_t(glow.image().width() / 2 + 1));
    int blockRow = -1;
    SoftCapsule::fill(glow, capsule, profile, [&](std::uint8_t alpha, int x, int y) {
        if (y / 2 != blockRow) {
            blockRow = y / 2;
            std::fill(blockTurns.begin(), blockTurns.end(), -1);
        }
        std::int32_t& turn = blockTurns[std::size_t(x / 2)];
        if (turn < 0)
            turn = turnAt((blockRow * 2 + 0.5) * pixel - centre.y(),
                          ((x / 2) * 2 + 0.5) * pixel - centre.x());
        return SoftCapsule::premultiplied(
            table[std::uint16_t(std::uint16_t(turn) - offset) >> turnShift], alpha);
    });
    glow.drawInto(painter);
}
