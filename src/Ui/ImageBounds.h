#pragma once

#include <QSizeF>
#include <QString>
#include <QtGlobal>
#include <optional>

// How large an image the modes may draw: a window, a snapshot or a recorded frame. Larger asks
// are refused before anything is drawn, since each one is held whole in memory at 4 bytes a
// pixel.
namespace ImageBounds {

inline constexpr int maxSide = 16384;
inline constexpr qint64 maxBytes = qint64(512) << 20;

// Why an image of `pixels` (width by height, fractions dropped) is too large to draw, naming it
// as `what` ("the window"): nothing when it is not.
std::optional<QString> tooLarge(const QString& what, QSizeF pixels);
// The same, and for an image with no pixel at all, which would draw nothing ("a frame").
std::optional<QString> refusal(const QString& what, QSizeF pixels);

// The pixels a window of `points` takes on this display.
QSizeF windowPixels(QSizeF points);

} // namespace ImageBounds
