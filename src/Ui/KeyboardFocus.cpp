#include "Ui/KeyboardFocus.h"

#include "Ui/Contrast.h"
#include "Ui/ScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

namespace {

bool isReturn(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           !(key.modifiers() & ~Qt::KeypadModifier);
}

// A modifier held alone, as a talk key is, is no sign of someone going through the window by
// keyboard.
bool modifierAlone(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyboardFocus::KeyboardFocus(QWidget* window, std::function<QAbstractButton*()> fallback)
    : QObject(window), window(window), fallback(std::move(fallback)) {
    QApplication::instance()->installEventFilter(this);
}

KeyboardFocus* KeyboardFocus::attach(QWidget* window, std::function<QAbstractButton*()> fallback) {
    auto* made = new KeyboardFocus(window, std::move(fallback));
    // Kept from a window already on its way to the screen, which shows no more.
    if (window->isVisible())
        showRing(window, true);
    return made;
}

void KeyboardFocus::showRing(QWidget* window, bool shown) {
    if (window->testAttribute(Qt::WA_KeyboardFocusChange) == shown)
        return;
    window->setAttribute(Qt::WA_KeyboardFocusChange, shown);
    if (QWidget* focused = window->focusWidget())
        focused->update();
}

QColor KeyboardFocus::ringColor(const QWidget& widget) {
    return ringColor(widget.palette());
}

QColor KeyboardFocus::ringColor(const QPalette& palette) {
    return Contrast::legible(palette.color(QPalette::Highlight),
                             {palette.color(QPalette::Window), palette.color(QPalette::Base)});
}

// A button a key event reaches first is the one with the keys. The window itself has it first
// only where no control has the keys, or where the control that has them left Return alone; a
// control that takes Return itself (a text box, a key recorder) keeps it.
QAbstractButton* KeyboardFocus::returnTarget(QObject* watched, const QKeyEvent& key) const {
    if (!isReturn(key))
        return nullptr;
    if (auto* button = qobject_cast<QAbstractButton*>(watched))
        return button;
    if (watched == window && fallback)
        return fallback();
    return nullptr;
}

// A view shows the control the keys move to. Where they come back with the window the view stays
// where the user left it, but not when the window has just opened: it opens showing where they
// are, once its size on the screen is settled.
void KeyboardFocus::keysArrived(QWidget* widget, Qt::FocusReason reason) {
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::PopupFocusReason:
        return;
    case Qt::ActiveWindowFocusReason:
        if (!std::exchange(opening, false))
            return;
        QMetaObject::invokeMethod(
            this,
            [arrived = QPointer<QWidget>(widget)] {
                if (arrived && arrived->hasFocus())
                    ScreenFit::bringIntoView(arrived);
            },
            Qt::QueuedConnection);
        return;
    default:
        ScreenFit::bringIntoView(widget);
    }
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !window || widget->window() != window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Opened, also again after a click hid the ring, the window shows where the keys are.
        if (widget == window) {
            showRing(window, true);
            opening = true;
        }
        return false;
    case QEvent::MouseButtonPress:
        showRing(window, false);
        opening = false;
        return false;
    case QEvent::FocusIn:
        keysArrived(widget, static_cast<QFocusEvent*>(event)->reason());
        return false;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (!modifierAlone(key))
            showRing(window, true);
        QAbstractButton* target = returnTarget(watched, key);
        if (!target)
            return false;
        // Taken before any shortcut of the window, such as a default button's, can act on it.
        event->accept();
        // Held down, the key would press the button over and over.
        if (event->type() == QEvent::KeyPress && !key.isAutoRepeat() && target->isVisible() &&
            target->isEnabled())
            target->click();
        return true;
    }
    default:
        return false;
    }
}
