#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

// Windows whole on the screen they open on, whatever its size, its scale and the desktop's font.
namespace ScreenFit {

// A view of `content` that shows it whole where the window has room for it and scrolls it up and
// down where it has not: on a screen smaller than the window, or with a font that makes the
// content taller. The content takes the view's width.
QScrollArea* scrolling(QWidget* content);

// Scrolls every view that holds `widget` until `part` of it is in sight, the innermost view first;
// where a view is smaller than that part, its top is in sight. Without a part, the whole of it and
// the words that go with it, such as a check box's hint, as far as the view holds them.
void bringIntoView(QWidget* widget, const QRect& part = {});

// Where a window may stand on `area`, a screen's free part: `frame`, the window with the
// decorations the window manager adds round its content, as large as it is up to the area's
// size and moved into it.
QRect fitted(const QRect& frame, const QRect& area);

// Keeps `window`, a top-level widget, whole on its screen each time it shows: no larger than
// the screen's free part, decorations included (smaller than the size it was given there, and
// than its minimum size), and moved onto it. A window of a fixed size keeps the size it has now
// wherever the screen has room for it.
void keep(QWidget* window);

} // namespace ScreenFit
