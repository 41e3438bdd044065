#include "Pill/ListeningGlow.h"

#include "Pill/PillLayer.h"

#include <QConicalGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Colours run clockwise on screen from the turn; Qt's conical gradient runs the other way.
QConicalGradient turningGradient(PillColor color, QPointF centre, double turnDegrees) {
    const QList<QColor> colors = PillPalette::gradient(color);
    QConicalGradient gradient(centre, -turnDegrees);
    const qsizetype last = colors.size() - 1;
    for (qsizetype i = 0; i <= last; ++i)
        gradient.setColorAt(1.0 - double(i) / double(std::max<qsizetype>(last, 1)), colors[i]);
    return gradient;
}

QPen borderPen(const QBrush& brush, double width) {
    QPen pen(brush, width);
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

void ListeningGlow::draw(QPainter& painter, QSizeF size) const {
    draw(painter, size, true);
}

void ListeningGlow::drawBand(QPainter& painter, QSizeF size) const {
    draw(painter, size, false);
}

void ListeningGlow::draw(QPainter& painter, QSizeF size, bool rim) const {
    const QRectF rect(QPointF(0, 0), size);
    if (rect.isEmpty())
        return;
    const double l = clampedLevel();
    const double w = bandWidth(size.height());
    const QBrush shading(turningGradient(color, rect.center(), turnDegrees()));

    PillLayer band(painter, rect);
    band.paint([&](QPainter& p) {
        p.strokePath(outline.inset(1.3 * w / 2).path(rect), borderPen(shading, 1.3 * w));
    });
    band.blur(0.55 * w);

    PillLayer stack(painter, rect);
    stack.paint([&](QPainter& p) {
        p.setOpacity(0.3 + 0.5 * l);
        p.drawImage(band.area().topLeft(), band.image());
        if (rim) {
            p.setOpacity(0.8);
            p.strokePath(outline.inset(0.5).path(rect), borderPen(shading, 1));
        }
    });
    stack.maskWith(outline.path(rect));
    stack.drawInto(painter);
}
