#pragma once

#include <QKeyEvent>

// X keycodes of the test keyboard (evdev + 8).
constexpr quint32 xRightControl = 105;
constexpr quint32 xLetterD = 40;

// A key event as Qt delivers it from the X server.
inline QKeyEvent qtKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                       quint32 scanCode) {
    return QKeyEvent(type, key, modifiers, scanCode, 0, 0);
}
