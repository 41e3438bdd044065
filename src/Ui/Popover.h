#pragma once

#include <QRect>
#include <QWidget>

// A small window that opens next to a control with an arrow pointing at it: below the control,
// or above it when the screen has no room below. It is never taller than the screen's free
// area (its content then gets less height and scrolls) and is kept on the screen sideways.
// A click elsewhere or Esc closes it.
class Popover : public QWidget {
public:
    static constexpr int arrowHeight = 9;
    static constexpr int arrowWidth = 20;
    static constexpr int cornerRadius = 10;

    struct Placement {
        // The window's frame, arrow included.
        QRect frame;
        // Opened above the control, the arrow on its lower edge.
        bool above = false;
        // Where the arrow's tip stands, from the frame's left edge.
        int arrowX = 0;

        bool operator==(const Placement&) const = default;
    };

    // Where a popover whose content wants `content` opens next to `anchor` within `area`, all
    // in screen coordinates.
    static Placement place(QSize content, const QRect& anchor, const QRect& area);

    // Takes `content`, which keeps its width and asks for its height by its size hint.
    Popover(QWidget* content, QWidget* parent);

    // Opens next to `anchor` on the free area of its screen, and within `bounds` (in screen
    // coordinates) when given, so that it stays over its own window.
    void popUp(QWidget* anchor, const QRect& bounds = {});
    const Placement& placement() const { return where; }
    QWidget* content() const { return inside; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPainterPath outline() const;

    QWidget* inside;
    Placement where;
};
