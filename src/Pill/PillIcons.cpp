/*
 * Builds the phase icons as filled paths and paints the chosen one in a single colour. Details are
 * cut out as real holes, so what lies behind the icon shows through them. drawPillIcon picks the
 * shape first, then scales its 100-point square to the rect and fills it.
 */
#include "Pill/PillIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Each icon is drawn in a 100-point square (Qt flattens curves for its set operations at a
// fixed tolerance, too coarse for a unit square) and scaled into the largest centred square of
// the rect.
QPainterPath warning() {
    QPainterPath triangle;
    triangle.moveTo(50, 6);
    triangle.lineTo(97, 90);
    triangle.lineTo(3, 90);
    triangle.closeSubpath();
    QPainterPath mark;
    mark.addRoundedRect(QRectF(45.5, 34, 9, 32), 4.5, 4.5);
    mark.addEllipse(QPointF(50, 76), 5.5, 5.5);
    // The exclamation mark is centred on x = 50 like the triangle and becomes a hole in it.
    return triangle.subtracted(mark);
}

QPainterPath clipboard() {
    QPainterPath board;
    board.addRoundedRect(QRectF(16, 12, 68, 84), 10, 10);
    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(27, 30, 46, 56), 5, 5);
    QPainterPath tab;
    tab.addRoundedRect(QRectF(34, 4, 32, 16), 6, 6);
    QPainterPath lines;
    for (double y : {42, 54, 66})
        lines.addRect(QRectF(35, y, 30, 4.5));
    // The order matters: the lines lie inside the sheet's area, so they are added after the sheet
    // is cut out, or they would vanish with it.
    return board.subtracted(sheet).united(tab).united(lines);
}

QPainterPath pauseMark() {
    QPainterPath circle;
    circle.addEllipse(QPointF(50, 50), 47, 47);
    QPainterPath bars;
    bars.addRoundedRect(QRectF(35, 30, 10, 40), 3, 3);
    bars.addRoundedRect(QRectF(55, 30, 10, 40), 3, 3);
    return circle.subtracted(bars);
}

// A four-pointed star whose sides bend inwards, because each control point sits near the centre.
// With r = 38 a side passes 13.7 from the centre on both axes, where a straight edge would pass
// 19.
void addSparkle(QPainterPath& path, QPointF c, double r) {
    const double waist = 0.22 * r;
    path.moveTo(c.x(), c.y() - r);
    path.quadTo(c.x() + waist, c.y() - waist, c.x() + r, c.y());
    path.quadTo(c.x() + waist, c.y() + waist, c.x(), c.y() + r);
    path.quadTo(c.x() - waist, c.y() + waist, c.x() - r, c.y());
    path.quadTo(c.x() - waist, c.y() - waist, c.x(), c.y() - r);
    path.closeSubpath();
}

QPainterPath sparkles() {
    QPainterPath path;
    // The three stars run in the same direction, so under this rule any area they shared would
    // stay filled.
    path.setFillRule(Qt::WindingFill);
    addSparkle(path, {42, 58}, 38);
    addSparkle(path, {80, 20}, 18);
    addSparkle(path, {82, 80}, 12);
    return path;
}

} // namespace

void drawPillIcon(QPainter& painter, PillIcon icon, const QRectF& rect, const QColor& color) {
    QPainterPath shape;
    switch (icon) {
    case PillIcon::warning:
        shape = warning();
        break;
    case PillIcon::clipboard:
        shape = clipboard();
        break;
    case PillIcon::pause:
        shape = pauseMark();
        break;
    case PillIcon::sparkles:
        shape = sparkles();
        break;
    case PillIcon::none:
    case PillIcon::dotsSlot:
    case PillIcon::effectSlot:
        // Returns before the painter is touched.
        return;
    }
    // A 30 x 20 rect gives a side of 20, a scale of 0.2 and a left margin of 5. The shift comes
    // before the scaling, so it is measured in the caller's units.
    const double side = std::min(rect.width(), rect.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center() - QPointF(side / 2, side / 2));
    painter.scale(side / 100, side / 100);
    painter.fillPath(shape, color);
    painter.restore();
}
