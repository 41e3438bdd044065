#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <stdexcept>

// The application icon drawn from a few shapes, written as an SVG, an icon set of ten bitmaps
// and one 1024-pixel bitmap.
namespace IconExporter {

// A failed export; the description names the file.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString description() const { return QString::fromUtf8(what()); }
};

namespace Face {
// The two eyes in design units, left then right.
inline constexpr std::array<QRectF, 2> eyes{QRectF(394.4, 437.7, 46.2, 96.6),
                                            QRectF(583.4, 437.7, 46.2, 96.6)};
} // namespace Face

QString svg();
// The icon as PNG bytes, `pixels` on a side; nothing when it cannot be rendered.
std::optional<QByteArray> png(int pixels);

using Renderer = std::function<std::optional<QByteArray>(int pixels)>;
// Writes "AppIcon.svg", "AppIcon.iconset" and "AppIcon-1024.png" into `folder`, making it and
// its parents. Of an existing icon set only its ten files are replaced; anything else the user
// keeps there stays. Refuses, before writing anything, when one of those paths is a symbolic
// link. Throws Error at the first failure, leaving what was written.
void exportTo(const QString& folder, const Renderer& render = png);

} // namespace IconExporter
