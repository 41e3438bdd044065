/*
 * Scales fonts and designed sizes by the application font's pixel size over 13, so that text and
 * the room made for it grow together.
 */
#include "Ui/TextStyles.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace TextStyles {

namespace {

constexpr double bodyPixels = 13;

} // namespace

double scale() {
    // Never shrinks: a 26-pixel font gives 2, a 10-pixel one still 1.
    return std::max(1.0, QFontInfo(QGuiApplication::font()).pixelSize() / bodyPixels);
}

QFont sized(double pixels, QFont::Weight weight) {
    QFont chosen;
    // Qt refuses a pixel size of zero, hence the least of 1.
    chosen.setPixelSize(std::max(1, int(std::lround(pixels * scale()))));
    chosen.setWeight(weight);
    return chosen;
}

QSize grown(const QSize& designed) {
    const double by = scale();
    return {int(std::lround(designed.width() * by)), int(std::lround(designed.height() * by))};
}

void secondary(QWidget* widget) {
    QPalette palette = widget->palette();
    // Labels take WindowText, buttons ButtonText, so both are dimmed.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

} // namespace TextStyles
