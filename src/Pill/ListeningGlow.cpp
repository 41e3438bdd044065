#include "Pill/ListeningGlow.h"

#include "DevidiDuzeRez/BeamResources.h"
#include "DevidiDuzeRez/BorderBeam.h"
#include "Pill/PillLayer.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

constexpr int lookupSize = 1024;

// atan2 within about 0.01 degrees, without the library call per pixel.
double fastAtan2(double y, double x) {
    const double ax = std::abs(x), ay = std::abs(y);
    if (ax == 0 && ay == 0)
        return 0;
    const double a = std::min(ax, ay) / std::max(ax, ay);
    const double s = a * a;
    double r = ((-0.0464964749 * s + 0.15931422) * s - 0.327622764) * s * a + a;
    if (ay > ax)
        r = std::numbers::pi / 2 - r;
    if (x < 0)
        r = std::numbers::pi - r;
    return y < 0 ? -r : r;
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
// layer's size alone, so consecutive frames of one pill share it.
const std::vector<std::uint16_t>& turnMap(const QImage& image, QPointF centre) {
    struct Map {
        QSize size;
        double ratio = 0;
        QPointF centre;
        std::vector<std::uint16_t> turns;
    };
    thread_local Map map;
    const double ratio = image.devicePixelRatio();
    if (map.size == image.size() && map.ratio == ratio && map.centre == centre)
        return map.turns;
    map = {image.size(), ratio, centre, {}};
    map.turns.resize(std::size_t(image.width()) * std::size_t(image.height()));
    std::size_t i = 0;
    for (int y = 0; y < image.height(); ++y) {
        const double dy = (y + 0.5) / ratio - centre.y();
        for (int x = 0; x < image.width(); ++x) {
            double turns = fastAtan2(dy, (x + 0.5) / ratio - centre.x()) / (2 * std::numbers::pi);
            turns -= std::floor(turns);
            map.turns[i++] = std::uint16_t(std::min(turns * 65536, 65535.0));
        }
    }
    return map.turns;
}

// Colours the layer's ink with the colours evenly spaced round one clockwise turn on screen,
// starting at `turnDegrees`. Qt's conical gradient turns the other way and hands its spans to
// other threads, which costs more than the whole glow.
void paintTurning(PillLayer& layer, const std::array<QRgb, lookupSize>& table, QPointF centre,
                  double turnDegrees) {
    QImage& image = layer.image();
    const auto& turns = turnMap(image, centre - layer.area().topLeft());
    double start = turnDegrees / 360;
    start -= std::floor(start);
    const auto offset = std::uint16_t(std::min(start * 65536, 65535.0));
    constexpr int shift = 16 - 10; // 2^16 turn steps onto the 1024-entry table
    static_assert(lookupSize == 1 << 10);
    std::size_t i = 0;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, ++i) {
            const std::uint32_t alpha = qAlpha(row[x]);
            if (alpha == 0)
                continue;
            const QRgb c = table[std::uint16_t(turns[i] - offset) >> shift];
            auto scaled = [alpha](std::uint32_t v) {
                return (v * alpha * 257 + 32768) >> 16;
            };
            row[x] = qRgba(int(scaled(qRed(c))), int(scaled(qGreen(c))), int(scaled(qBlue(c))),
                           int(alpha));
        }
    }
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
    PillLayer layer(painter, rect);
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
    const double w = bandWidth(size.height());
    const auto table = turnTable(color);

    // The band is blurred as a mask and coloured afterwards; the colours change too slowly
    // round the pill for the order to show.
    PillLayer band(painter, rect);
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
    PillLayer line(painter, rect);
    line.paint([&](QPainter& p) { p.strokePath(outline.inset(0.5).path(rect), borderPen(1)); });
    paintTurning(line, table, rect.center(), turnDegrees());
    line.drawInto(painter, 0.8);
}
