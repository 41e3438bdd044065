#pragma once

#include <QColor>
#include <QList>

// How far colours stand apart, for strokes, symbols and rings that must be seen on any ground.
namespace Contrast {

// The contrast ratio of two opaque colours by their relative luminance: 1 to 21.
double contrast(const QColor& a, const QColor& b);
// `top` laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom);
// `ink` made darker (on light grounds) or lighter (on dark ones), hue kept, until it stands out
// at least 3 to 1 from every ground.
QColor legible(const QColor& ink, const QList<QColor>& grounds);
QList<QColor> legible(const QList<QColor>& inks, const QList<QColor>& grounds);

} // namespace Contrast
