/*
 * Checks a size in pixels before an image of it is made and words the refusal, or returns nothing
 * when the size fits. Both checks first drop fractions, so what is tested is also what the message
 * names.
 */
#include "Ui/ImageBounds.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace ImageBounds {

namespace {

QString shown(double pixels) {
    const double whole = std::floor(pixels);
    // Above this the number is shortened, 3e15 to "3e+15", which also keeps the cast within
    // qint64's range.
    return whole < 1e12 ? QString::number(qint64(whole)) : QString::number(whole, 'g', 3);
}

// Whole pixels, as an image of that size is made.
QSizeF whole(QSizeF pixels) {
    return {std::max(std::floor(pixels.width()), 0.0), std::max(std::floor(pixels.height()), 0.0)};
}

QString named(const QString& what, QSizeF pixels) {
    return what + " of " + shown(pixels.width()) + " × " + shown(pixels.height()) + " pixels";
}

} // namespace

std::optional<QString> tooLarge(const QString& what, QSizeF pixels) {
    // Both limits count: 16384 × 8192 takes exactly 512 MB and passes, while 16384 × 16384 keeps
    // to the side limit but needs twice the memory.
    const QSizeF size = whole(pixels);
    // Not a number fails every comparison, so only sizes known to fit pass.
    if (size.width() <= maxSide && size.height() <= maxSide &&
        size.width() * size.height() * 4 <= double(maxBytes))
        return std::nullopt;
    return named(what, size) + " is too large: at most " + QString::number(maxSide) +
           " pixels a side and " + QString::number(maxBytes >> 20) + " MB an image";
}

std::optional<QString> refusal(const QString& what, QSizeF pixels) {
    const QSizeF size = whole(pixels);
    // Negated so that a size that is not a number is refused too.
    if (!(size.width() >= 1 && size.height() >= 1))
        return named(what, size) + " holds nothing to draw";
    return tooLarge(what, pixels);
}

QSizeF windowPixels(QSizeF points) {
    return points * qGuiApp->devicePixelRatio();
}

} // namespace ImageBounds
