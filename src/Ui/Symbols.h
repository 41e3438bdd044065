#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// Our own drawings of the system symbols the set-up names ("mic.fill", "text.cursor", …),
// filled in `color` within `box`. An unknown name draws a dot.
namespace Symbols {

void draw(QPainter& painter, const QString& name, const QRectF& box, const QColor& color);

} // namespace Symbols
