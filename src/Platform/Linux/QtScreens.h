#pragma once

#include "Platform/Screens.h"
#include "Runtime/Visibility.h"

class QRect;
class QWidget;

namespace Platform::Linux {

// Screens and the pointer from Qt (QScreen, QCursor), flipped into bottom-left coordinates.
class TAVRIN_EXPORT QtScreens : public Screens {
public:
    std::vector<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;
    Point mouseLocation() const override;
};

// Converts between Qt's top-left global coordinates and the product's bottom-left ones.
Rect fromQt(const QRect& rect);
Point fromQtPoint(int x, int y);
double flippedTop(const Rect& rect);

// The window of a Qt top-level widget, moved and shown through Qt.
TAVRIN_EXPORT std::unique_ptr<Window> widgetWindow(QWidget* widget);

} // namespace Platform::Linux
