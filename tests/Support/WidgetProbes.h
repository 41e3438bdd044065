#pragma once

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>
#include <cstdlib>

// What the settings widgets' tests read from a drawn widget, and a pointer that comes and goes.

// The application's palette as a desktop's dark theme gives it: windows, fields and buttons on
// `ground`, their words white.
inline QPalette darkPalette(const QColor& ground) {
    QPalette dark = QApplication::palette();
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
        dark.setColor(role, ground);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, Qt::white);
    return dark;
}

inline QImage grabbed(QWidget& widget) {
    widget.resize(widget.sizeHint());
    return widget.grab().toImage();
}

// How far a pixel's colour is from `color`, summed over the channels.
inline int distance(const QColor& pixel, const QColor& color) {
    return std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green()) +
           std::abs(pixel.blue() - color.blue());
}

inline QColor pixelAt(const QImage& image, QPointF point) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(int(point.x() * ratio), int(point.y() * ratio));
}

// The pointer arrives and moves on the widget, as a real pointer does.
inline void pointerOn(QWidget* widget) {
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &enter);
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), widget->mapToGlobal(QPointF(3, 3)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

inline void pointerOff(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}
