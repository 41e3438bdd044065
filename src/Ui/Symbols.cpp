/*
 * Draws small named symbols with QPainter, finding the function for a name in a table. draw() sets
 * no pen and a brush of the wanted colour, so a drawing starts out filling shapes. One that needs
 * lines calls stroke(), which moves the colour from the brush to the pen; filled parts in that
 * colour must therefore come first. Positions are shares of the box, from 0 at its top left to 1,
 * so the symbols grow with it.
 */
#include "Ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <map>

namespace Symbols {

namespace {

using Drawing = void (*)(QPainter&, const QRectF&);

// In a box 20 wide starting at 10, an x of 0.35 and a w of 0.3 give a left edge of 17 and a width
// of 6.
QRectF part(const QRectF& b, double x, double y, double w, double h) {
    return {b.x() + x * b.width(), b.y() + y * b.height(), w * b.width(), h * b.height()};
}

QPointF at(const QRectF& b, double x, double y) {
    return {b.x() + x * b.width(), b.y() + y * b.height()};
}

// Call it once per drawing: it reads the colour from the brush and then clears the brush, so a
// second call would lose the colour. The width is a share of the box's width, 0.08 of 50 being 4.
void stroke(QPainter& p, const QRectF& b, double width) {
    QPen pen(p.brush().color(), width * b.width());
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
}

void mic(QPainter& p, const QRectF& b) {
    p.drawRoundedRect(part(b, 0.35, 0.05, 0.3, 0.55), 0.15 * b.width(), 0.15 * b.width());
    stroke(p, b, 0.08);
    // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. Starting at
    // 180 and sweeping 180 gives the lower half, whose lowest point, 0.25 + 0.5 = 0.75, is where
    // the stem begins.
    p.drawArc(part(b, 0.2, 0.25, 0.6, 0.5), 180 * 16, 180 * 16);
    p.drawLine(at(b, 0.5, 0.75), at(b, 0.5, 0.93));
}

// Both corner radii come from the width, so the corners stay circular in a box that is not square.
QPainterPath rounded(const QRectF& b, double x, double y, double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(part(b, x, y, w, h), r * b.width(), r * b.width());
    return path;
}

// The back of a hand seen from above, its index finger pointing down and the other three
// fingers curled under the knuckles, the thumb tucked at its side, the cuff at the top.
void hand(QPainter& p, const QRectF& b) {
    QPainterPath shape = rounded(b, 0.26, 0.2, 0.52, 0.42, 0.13);
    shape = shape.united(rounded(b, 0.27, 0.42, 0.17, 0.54, 0.085)); // the index finger
    // Left edges at 0.445, 0.557 and 0.669 with a width of 0.105 leave slits of 0.007 between the
    // fingers. They end at 0.73, below the palm's 0.62 but well short of the index finger's 0.96.
    for (int knuckle = 0; knuckle < 3; ++knuckle)
        shape = shape.united(rounded(b, 0.445 + 0.112 * knuckle, 0.46, 0.105, 0.27, 0.052));
    shape = shape.united(rounded(b, 0.14, 0.32, 0.22, 0.18, 0.09)); // the thumb
    p.drawPath(shape.simplified());
    p.drawRoundedRect(part(b, 0.3, 0.02, 0.44, 0.12), 0.04 * b.width(), 0.04 * b.width());
}

void cursor(QPainter& p, const QRectF& b) {
    stroke(p, b, 0.09);
    p.drawLine(at(b, 0.5, 0.12), at(b, 0.5, 0.88));
    p.drawLine(at(b, 0.36, 0.12), at(b, 0.64, 0.12));
    p.drawLine(at(b, 0.36, 0.88), at(b, 0.64, 0.88));
}

void dock(QPainter& p, const QRectF& b) {
    stroke(p, b, 0.08);
    p.drawRoundedRect(part(b, 0.08, 0.15, 0.84, 0.7), 0.1 * b.width(), 0.1 * b.width());
    p.drawLine(at(b, 0.22, 0.68), at(b, 0.78, 0.68));
}

void lock(QPainter& p, const QRectF& b) {
    p.drawRoundedRect(part(b, 0.2, 0.45, 0.6, 0.48), 0.08 * b.width(), 0.08 * b.width());
    stroke(p, b, 0.09);
    // A sweep from 0 to 180 degrees is the upper half only, so the shackle's ends stand at the
    // middle of this rectangle, 0.4 of the box's height.
    p.drawArc(part(b, 0.3, 0.1, 0.4, 0.6), 0, 180 * 16);
}

void keyboard(QPainter& p, const QRectF& b) {
    p.drawRoundedRect(part(b, 0.05, 0.22, 0.9, 0.56), 0.08 * b.width(), 0.08 * b.width());
    // fillRect() takes its own colour, so the white keys need no change of brush. The columns
    // start at 0.14 and the last ends at 0.84, inside the body's 0.95.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 5; ++column)
            p.fillRect(part(b, 0.14 + column * 0.15, 0.3 + row * 0.14, 0.1, 0.08), Qt::white);
    p.fillRect(part(b, 0.28, 0.6, 0.44, 0.08), Qt::white);
}

void check(QPainter& p, const QRectF& b) {
    p.drawEllipse(b);
    // Not stroke(), as the tick is white on a disc of the symbol's colour. The pen is set after
    // the ellipse, which would otherwise get a white rim.
    QPen pen(Qt::white, 0.1 * b.width());
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF{at(b, 0.28, 0.52), at(b, 0.44, 0.68), at(b, 0.72, 0.34)});
}

void triangle(QPainter& p, const QRectF& b) {
    QPainterPath path;
    path.moveTo(at(b, 0.5, 0.06));
    path.lineTo(at(b, 0.96, 0.9));
    path.lineTo(at(b, 0.04, 0.9));
    path.closeSubpath();
    p.drawPath(path);
    p.fillRect(part(b, 0.45, 0.34, 0.1, 0.3), Qt::white);
    p.fillRect(part(b, 0.45, 0.72, 0.1, 0.1), Qt::white);
}

void escape(QPainter& p, const QRectF& b) {
    stroke(p, b, 0.08);
    // Runs counterclockwise from 60 degrees round to 360, leaving the gap at the upper right.
    p.drawArc(part(b, 0.15, 0.2, 0.7, 0.7), 60 * 16, 300 * 16);
    p.drawLine(at(b, 0.15, 0.15), at(b, 0.45, 0.15));
    p.drawLine(at(b, 0.15, 0.15), at(b, 0.15, 0.45));
    p.drawLine(at(b, 0.15, 0.15), at(b, 0.48, 0.48));
}

void letters(QPainter& p, const QRectF& b) {
    QFont font;
    font.setPixelSize(int(b.height() * 0.55));
    font.setBold(true);
    p.setFont(font);
    // Text is drawn with the pen, which draw() has turned off, so the colour is taken from the
    // brush.
    p.setPen(p.brush().color());
    p.drawText(b, Qt::AlignCenter, "abc");
}

void wifiSlash(QPainter& p, const QRectF& b) {
    stroke(p, b, 0.08);
    // Both arcs are centred on (0.5, 0.7) and cover 45 to 135 degrees, the top quarter. Their tops
    // lie at 0.28 and 0.42 of the height.
    for (double r : {0.42, 0.28})
        p.drawArc(QRectF(at(b, 0.5 - r, 0.7 - r), QSizeF(2 * r * b.width(), 2 * r * b.height())),
                  45 * 16, 90 * 16);
    // The round cap turns this point into a dot as wide as the pen.
    p.drawPoint(at(b, 0.5, 0.72));
    p.drawLine(at(b, 0.15, 0.1), at(b, 0.85, 0.9));
}

void arrowDown(QPainter& p, const QRectF& b) {
    stroke(p, b, 0.1);
    p.drawLine(at(b, 0.5, 0.1), at(b, 0.5, 0.9));
    p.drawPolyline(QPolygonF{at(b, 0.2, 0.6), at(b, 0.5, 0.9), at(b, 0.8, 0.6)});
}

Drawing drawingFor(const QString& name) {
    // Built on the first call. Names must match exactly; a new symbol needs its entry here to be
    // found.
    static const std::map<QString, Drawing> drawings{{"mic.fill", mic},
                                                     {"hand.point.down.fill", hand},
                                                     {"text.cursor", cursor},
                                                     {"dock.rectangle", dock},
                                                     {"lock.fill", lock},
                                                     {"keyboard.fill", keyboard},
                                                     {"checkmark.circle.fill", check},
                                                     {"exclamationmark.triangle.fill", triangle},
                                                     {"escape", escape},
                                                     {"textformat.abc", letters},
                                                     {"wifi.slash", wifiSlash},
                                                     {"arrow.down", arrowDown}};
    const auto found = drawings.find(name);
    return found == drawings.end() ? nullptr : found->second;
}

} // namespace

void draw(QPainter& painter, const QString& name, const QRectF& box, const QColor& color) {
    // The drawings change the pen, brush and font and do not put them back; the restore() at the
    // end does.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (const auto drawing = drawingFor(name))
        drawing(painter, box);
    else
        painter.drawEllipse(QRectF(box.center() - QPointF(2, 2), QSizeF(4, 4)));
    painter.restore();
}

} // namespace Symbols
