#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegion>
#include <sys/types.h>
#include <vector>

class QWidget;

// The test desktop's screen and windows as other X clients read them: a screenshot tool, a
// screen-sharing program, a compositing manager.
namespace ScreenCapture {

// The windows of process `pid` that the X server shows now, the window manager's frames left
// out.
std::vector<unsigned long> shownWindows(pid_t pid);

// Where `window` lies on the screen; empty when it is gone.
QRect frameOf(unsigned long window);

// The part of the window's rectangle that its shape leaves on screen, in its own coordinates; with
// `input`, the part that takes the pointer's clicks.
QRegion shapeOf(unsigned long window, bool input = false);

// The window's own pixels, read from the window alone (`xwd -id`).
QImage ownImage(unsigned long window);

// The screen as `xwd -root` captures it, cut to `area`. The tool rebuilds the screen window by
// window from each one's visual and colour map, as capture tools of the X desktop do, so a
// window whose attributes mislead them comes out wrong here.
QImage screenImage(const QRect& area);

// The screen in `area` once it has come to rest: two captures in a row alike inside `shape` (in
// the area's own coordinates); a null image if it never did in time.
QImage stillImage(const QRect& area, const QRegion& shape, int milliseconds = 10000);

// The share of the pixels inside `shape` that look the same in both images (each channel within
// a small step).
double alike(const QImage& first, const QImage& second, const QRegion& shape);

// How the screen, captured as `xwd -root` does, shows a widget of this process: the share of its
// pixels that look as its window draws them there, and how many of them are ink (far from the
// window's background), so that an empty line does not pass for a drawn one.
struct Seen {
    double alike = 0;
    int ink = 0;
};
Seen seen(QWidget& widget);

// Whether a compositing manager owns the screen's compositing selection.
bool compositing();

// Starts xcompmgr in `compositor` and answers whether it came to composite the screen.
bool startCompositor(QProcess& compositor);

} // namespace ScreenCapture
