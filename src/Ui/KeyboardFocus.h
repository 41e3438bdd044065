#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <functional>

class QAbstractButton;
class QKeyEvent;
class QPalette;
class QWidget;

// How a window of the app answers the keyboard, the same in every one of them. Return and Enter
// press the button the keys are on, as Space does, never a default button in its place. The ring
// shows where the keys are from the moment the window shows until a click, and again at the next
// key. A view that scrolls brings the control the keys move to into sight, and a window opens
// with the control that has them in sight.
class KeyboardFocus : public QObject {
public:
    // Keeps these rules in `window`, a top-level widget, for as long as it lives. With the keys on
    // no control, Return presses what `fallback` names, when it names a button.
    static KeyboardFocus* attach(QWidget* window, std::function<QAbstractButton*()> fallback = {});
    // Shows the ring where the keys are in `window`, or hides it.
    static void showRing(QWidget* window, bool shown);
    // The colour a focus ring is drawn in on `widget`: its palette's highlight, made lighter or
    // darker until it stands out from the window's and the fields' background.
    static QColor ringColor(const QWidget& widget);
    static QColor ringColor(const QPalette& palette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardFocus(QWidget* window, std::function<QAbstractButton*()> fallback);
    // The button Return acts on when `watched` has it first; none where it goes on as it would.
    QAbstractButton* returnTarget(QObject* watched, const QKeyEvent& key) const;
    void keysArrived(QWidget* widget, Qt::FocusReason reason);

    QPointer<QWidget> window;
    std::function<QAbstractButton*()> fallback;
    // Shown and not yet given the keys by the window manager, nor clicked.
    bool opening = false;
};
