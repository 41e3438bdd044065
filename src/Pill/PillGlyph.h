#pragma once

#include <QIcon>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The application's menu-bar icon: a monochrome template of the product's mark, drawn from its
// vector outline at whatever resolution it is shown.
namespace PillGlyph {

// The icon's size in points.
inline constexpr QSizeF appIconSize{15.82, 18};

// The mark as a template image (only its alpha counts; the menu bar tints it), the same object
// on every call.
const QIcon& appIcon();

// Paints the mark black into `rect` of a y-down painter, holes cut by the even-odd rule.
void paint(QPainter& painter, const QRectF& rect);

// The outline `text` (absolute and relative moves, relative cubic runs and closes, in tenths of
// a 1464 x 1666 design box, y up) fitted to `rect` in the same y-up space: each axis scaled on
// its own. An unparsable text gives what was built before the fault.
QPainterPath outlinePath(const QString& text, const QRectF& rect);

// The product's mark in that form.
const QString& outlineText();

} // namespace PillGlyph
