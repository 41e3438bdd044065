#include "Pill/StageBackdrop.h"

#include "Ui/OffscreenLayer.h"

#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const std::array<QString, 3> rawValues{"dark", "light", "colorful"};
const std::array<QString, 3> symbols{"moon.fill", "sun.max.fill", "photo.fill"};

QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}

void diagonal(QPainter& painter, const QRectF& rect, const QColor& from, const QColor& to) {
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(rect, gradient);
}

constexpr double circleBlur = 30;

// A circle as wide as fits a frame `frameWidth` wide and as tall as the stage, with the frame
// centred on the stage and then moved by `offset`.
QRectF circleIn(QSizeF stage, double frameWidth, QPointF offset) {
    const double diameter = std::min(frameWidth, stage.height());
    const QPointF centre = QPointF(stage.width() / 2, stage.height() / 2) + offset;
    return {centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter};
}

// The two blurred circles over a stage of `size` at `ratio`, in the stage's own points. The
// blur is the costly part and depends only on the stage's size, so the last one is kept.
const OffscreenLayer& blurredCircles(QSizeF size, double ratio) {
    struct Key {
        QSizeF size;
        double ratio;
        bool operator==(const Key&) const = default;
    };
    static std::optional<std::pair<Key, OffscreenLayer>> cache;
    const Key key{size, ratio};
    if (cache && cache->first == key)
        return cache->second;
    // The margin leaves the blur room to fade, so a circle running off the stage stays full
    // up to the stage's edge.
    const double margin = 3 * circleBlur;
    OffscreenLayer layer(QRectF(QPointF(0, 0), size).adjusted(-margin, -margin, margin, margin),
                         ratio);
    layer.paint([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(rgb(0.20, 0.80, 0.75));
        p.drawEllipse(circleIn(size, 160, {-120, 30}));
        p.setBrush(rgb(1.00, 0.85, 0.30));
        p.drawEllipse(circleIn(size, 140, {140, -30}));
    });
    layer.blur(circleBlur);
    cache.emplace(key, std::move(layer));
    return cache->second;
}

double ratioOf(const QPainter& painter) {
    const double device = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double scale = std::hypot(painter.transform().m11(), painter.transform().m12());
    return device * (scale > 0 ? scale : 1.0);
}

void bars(QPainter& painter, const QRectF& rect) {
    constexpr int count = 30;
    constexpr double width = 2;
    constexpr double gap = 22;
    const double total = count * width + (count - 1) * gap;
    double x = rect.center().x() - total / 2;
    QColor white(Qt::white);
    white.setAlphaF(0.35f);
    for (int i = 0; i < count; ++i, x += width + gap)
        painter.fillRect(QRectF(x, rect.top(), width, rect.height()), white);
}

void paintColorful(QPainter& painter, const QRectF& rect) {
    QLinearGradient sweep(rect.topLeft(), rect.topRight());
    sweep.setColorAt(0, rgb(0.98, 0.55, 0.35));
    sweep.setColorAt(1, rgb(0.45, 0.30, 0.85));
    painter.fillRect(rect, sweep);
    painter.save();
    painter.translate(rect.topLeft());
    blurredCircles(rect.size(), ratioOf(painter)).drawInto(painter);
    painter.restore();
    bars(painter, rect);
}

} // namespace

QString StageBackdrop::rawValue() const {
    return rawValues[value];
}

std::optional<StageBackdrop> StageBackdrop::fromRawValue(const QString& raw) {
    for (Case backdrop : all)
        if (rawValues[backdrop] == raw)
            return StageBackdrop{backdrop};
    return std::nullopt;
}

QString StageBackdrop::symbol() const {
    return symbols[value];
}

QString StageBackdrop::helpText() const {
    const QString raw = rawValue();
    return raw.left(1).toUpper() + raw.mid(1);
}

void StageBackdrop::view(QPainter& painter, const QRectF& rect) const {
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (value) {
    case dark:
        diagonal(painter, rect, rgb(0.22, 0.25, 0.36), rgb(0.12, 0.13, 0.19));
        break;
    case light:
        diagonal(painter, rect, rgb(0.93, 0.94, 0.97), rgb(0.80, 0.84, 0.91));
        break;
    case colorful:
        paintColorful(painter, rect);
        break;
    }
    painter.restore();
}
