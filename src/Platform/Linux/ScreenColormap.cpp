/*
 * Gives X windows of the screen's default visual its default colour map, both those that exist at
 * install time and those made later. An event filter on the application catches each new native
 * window as its surface is created, and a single pass handles the ones already there.
 */
#include "Platform/Linux/ScreenColormap.h"

#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <X11/Xlib.h>

namespace Platform::Linux::ScreenColormap {

namespace {

// Qt's own connection: the change is queued behind the request that made the window.
Display* qtDisplay() {
    // Null on any platform other than X11, which the callers take as nothing to do.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

void shareDefaultColormap(WId window) {
    auto* display = qtDisplay();
    XWindowAttributes attributes{};
    if (!display || !XGetWindowAttributes(display, window, &attributes))
        return;
    Screen* screen = attributes.screen;
    const Colormap shared = DefaultColormapOfScreen(screen);
    // X demands that a window's colour map match its visual, so windows of another visual are left
    // alone.
    if (attributes.visual != DefaultVisualOfScreen(screen) || attributes.colormap == shared)
        return;
    XSetWindowColormap(display, window, shared);
    // Xlib buffers requests; this sends the change now instead of with some later one.
    XFlush(display);
}

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated)
            if (auto* window = qobject_cast<QWindow*>(watched))
                shareDefaultColormap(window->winId());
        // Never consumes the event, so the window still receives it.
        return false;
    }
};

} // namespace

void install(QCoreApplication& application) {
    if (QGuiApplication::platformName() != "xcb" || !qtDisplay())
        return;
    // The application is the filter's parent and deletes it.
    application.installEventFilter(new Watcher(&application));
    for (auto* window : QGuiApplication::allWindows())
        if (window->handle())
            shareDefaultColormap(window->winId());
}

} // namespace Platform::Linux::ScreenColormap
