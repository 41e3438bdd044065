#pragma once

#include <QProxyStyle>

// How the app's controls look, in the desktop's own style, with what some styles and palettes
// leave alike told apart: the control with the keys wears a solid ring in the colour that stands
// out on its window, where some styles draw a faint dotted box or the very outline of the default
// button; the default button is filled with the highlight; a placeholder is fainter than typed
// text; a field and a check box keep a frame that stands out from the window and the field, as
// on a palette whose field and window are both black.
class ControlLook : public QProxyStyle {
public:
    explicit ControlLook(QStyle* desktop);

    // Wraps the application's style, once; windows that bring a style of their own keep it.
    static void install();
    // A placeholder of `palette` that stands apart from its typed text and is still read.
    static QColor placeholder(const QPalette& palette);
    // The frame of a field or a check box on `palette`.
    static QColor fieldEdge(const QPalette& palette);

    void polish(QPalette& palette) override;
    using QProxyStyle::polish;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
