#include "Platform/Linux/XOverlayPanel.h"

#include "Platform/Linux/AtspiAnnouncement.h"
#include "Platform/Linux/QtScreens.h"
#include "Platform/Linux/XConnection.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Platform::Linux {

namespace {

constexpr long allDesktops = 0xFFFFFFFF;
// Alpha at or above which a pixel belongs to the window's shape when nothing composites.
constexpr int shapeAlpha = 48;

Display* xDisplay() {
    if (QGuiApplication::platformName() != "xcb")
        return nullptr;
    auto* connection = XConnection::shared();
    return connection ? connection->display() : nullptr;
}

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

std::optional<long> cardinal(Display* display, ::Window window, const char* name) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom(display, name), 0, 1, False, XA_CARDINAL,
                           &actualType, &format, &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<long> value;
    // Xlib widens 32-bit items to long with their sign: all desktops arrives as -1.
    if (data && format == 32 && count == 1)
        value = long(std::uint32_t(*reinterpret_cast<long*>(data)));
    if (data)
        XFree(data);
    return value;
}

// A window-manager request about a mapped window (EWMH client message to the root).
void askWindowManager(Display* display, ::Window window, const char* message,
                      std::initializer_list<long> data) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(display, message);
    event.xclient.format = 32;
    int i = 0;
    for (long value : data)
        event.xclient.data.l[i++] = value;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The runs of shaped pixels, row by row, as X rectangles.
std::vector<XRectangle> shapeOf(const QImage& image) {
    std::vector<XRectangle> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && qAlpha(row[x]) < shapeAlpha)
                ++x;
            const int start = x;
            while (x < image.width() && qAlpha(row[x]) >= shapeAlpha)
                ++x;
            if (x > start)
                runs.push_back({short(start), short(y), (unsigned short)(x - start), 1});
        }
    }
    return runs;
}

class OverlayWidget : public QWidget {
public:
    std::function<void()> clicked;
    QImage content;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.drawImage(rect(), content);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            clicked)
            clicked();
    }
};

// The panel reads as what it is to a screen reader, the words of a status that changes as the
// dictation goes on, never as a filler of no kind; what it says is announced as it changes.
QAccessibleInterface* accessibleOverlay(const QString&, QObject* object) {
    if (auto* overlay = dynamic_cast<OverlayWidget*>(object))
        return new QAccessibleWidget(overlay, QAccessible::StatusBar);
    return nullptr;
}

class XOverlayPanel : public OverlayPanel {
public:
    explicit XOverlayPanel(const Rect& frame) {
        build(frame);
        setIgnoresMouseEvents(true);
    }
    ~XOverlayPanel() override { close(); }

    Rect frame() const override { return fromQt(widget->geometry()); }
    void setFrame(const Rect& frame) override {
        widget->setGeometry(int(std::lround(frame.x)), int(std::lround(flippedTop(frame))),
                            int(std::lround(frame.width)), int(std::lround(frame.height)));
    }
    bool ignoresMouseEvents() const override { return ignoring; }
    void setIgnoresMouseEvents(bool ignores) override {
        ignoring = ignores;
        widget->setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
        if (display) {
            if (ignores)
                XShapeCombineRectangles(display, widget->winId(), ShapeInput, 0, 0, nullptr, 0,
                                        ShapeSet, Unsorted);
            else
                XShapeCombineMask(display, widget->winId(), ShapeInput, 0, 0, None, ShapeSet);
            XFlush(display);
        }
    }
    void orderFrontRegardless() override {
        if (display && compositorRunning() != composited)
            rebuild();
        const bool appearing = !widget->isVisible();
        widget->show();
        widget->raise();
        if (appearing)
            AtspiAnnouncement::announce(*widget, widget->accessibleName());
        if (display) {
            keepOutOfFocus();
            if (joinsAll)
                joinAllDesktops(true);
            XFlush(display);
        }
    }
    void orderOut() override { widget->hide(); }
    bool onActiveSpace() const override {
        if (!widget->isVisible())
            return false;
        if (!display)
            return true;
        const auto desktop = cardinal(display, widget->winId(), "_NET_WM_DESKTOP");
        const auto current = cardinal(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP");
        return !desktop || !current || *desktop == allDesktops || *desktop == *current;
    }
    void setCollectionBehavior(int behavior) override {
        joinsAll = (behavior & canJoinAllSpaces) != 0;
        if (display) {
            joinAllDesktops(joinsAll);
            XFlush(display);
        }
    }
    double pixelRatio() const override { return widget->devicePixelRatioF(); }
    void setContent(const QImage& image) override {
        if (composited) {
            widget->content = image;
        } else {
            widget->content = overBackdrop(image);
            cutToShape(image);
        }
        widget->update();
    }
    void setAccessibilityLabel(const QString& label) override {
        if (label == widget->accessibleName())
            return;
        widget->setAccessibleName(label);
        if (widget->isVisible())
            AtspiAnnouncement::announce(*widget, label);
    }
    void setAccessibilityHint(const QString& hint) override {
        if (hint != widget->accessibleDescription())
            widget->setAccessibleDescription(hint);
    }
    void close() override {
        if (!widget)
            return;
        widget->hide();
        widget->clicked = nullptr;
        delete widget;
        widget = nullptr;
    }

private:
    // The window's visual follows whether something composites the screen. Only a compositing
    // manager blends a translucent (32-bit) window over what lies below. Without one, the X
    // server shows such a window's colour channels as they are, and whatever reads the screen
    // window by window (screenshots, screen sharing) takes its whole rectangle, shape or not:
    // every transparent pixel round the pill comes out black. So there the window has the
    // screen's own visual and the pill's shape.
    void build(const Rect& frame) {
        composited = display ? compositorRunning() : true;
        static const bool described = (QAccessible::installFactory(accessibleOverlay), true);
        Q_UNUSED(described);
        widget = new OverlayWidget;
        widget->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                               Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
        if (composited)
            widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->setAttribute(Qt::WA_ShowWithoutActivating);
        widget->setAttribute(Qt::WA_DeleteOnClose, false);
        widget->setFocusPolicy(Qt::NoFocus);
        widget->clicked = [this] {
            if (!ignoring && onClicked)
                onClicked();
        };
        setFrame(frame);
        prepareX();
    }

    // A compositing manager came or went since the window was made: a new window of the right
    // kind takes its place, where it was and as it was.
    void rebuild() {
        const Rect kept = frame();
        const QString label = widget->accessibleName();
        const QString hint = widget->accessibleDescription();
        close();
        build(kept);
        widget->setAccessibleName(label);
        widget->setAccessibleDescription(hint);
        setIgnoresMouseEvents(ignoring);
        if (display) {
            joinAllDesktops(joinsAll);
            XFlush(display);
        }
    }

    // Window-manager hints that must be in place before the window is first mapped.
    void prepareX() {
        if (!display)
            return;
        const ::Window window = widget->winId();
        // Only WM_DELETE_WINDOW: without WM_TAKE_FOCUS the window manager never hands focus here.
        Atom protocols[] = {atom(display, "WM_DELETE_WINDOW")};
        XSetWMProtocols(display, window, protocols, 1);
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(display, window, &hints);
        const Atom states[] = {
            atom(display, "_NET_WM_STATE_ABOVE"), atom(display, "_NET_WM_STATE_STICKY"),
            atom(display, "_NET_WM_STATE_SKIP_TASKBAR"), atom(display, "_NET_WM_STATE_SKIP_PAGER")};
        XChangeProperty(display, window, atom(display, "_NET_WM_STATE"), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(states), 4);
        joinAllDesktops(true);
        if (!composited)
            XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, nullptr, 0, ShapeSet,
                                    Unsorted);
        XFlush(display);
    }

    void keepOutOfFocus() {
        const ::Window window = widget->winId();
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = False;
        XSetWMHints(display, window, &hints);
        for (const char* state :
             {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"})
            askWindowManager(display, window, "_NET_WM_STATE",
                             {1, long(atom(display, state)), 0, 1});
    }

    void joinAllDesktops(bool all) {
        const ::Window window = widget->winId();
        long desktop = allDesktops;
        if (!all)
            desktop =
                cardinal(display, DefaultRootWindow(display), "_NET_CURRENT_DESKTOP").value_or(0);
        if (widget->isVisible()) {
            askWindowManager(display, window, "_NET_WM_STATE",
                             {all ? 1 : 0, long(atom(display, "_NET_WM_STATE_STICKY")), 0, 1});
            askWindowManager(display, window, "_NET_WM_DESKTOP", {desktop, 1});
        } else {
            XChangeProperty(display, window, atom(display, "_NET_WM_DESKTOP"), XA_CARDINAL, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop), 1);
        }
    }

    static QImage overBackdrop(const QImage& image) {
        QImage opaque(image.size(), QImage::Format_ARGB32_Premultiplied);
        opaque.setDevicePixelRatio(image.devicePixelRatio());
        opaque.fill(QColor::fromRgba(backdropArgb));
        QPainter painter(&opaque);
        painter.drawImage(QPoint(0, 0), image);
        return opaque;
    }

    void cutToShape(const QImage& image) {
        if (!display)
            return;
        // The shape is in device pixels of the window, which X reads unscaled.
        const QImage scaled = image.size() == widget->size() * widget->devicePixelRatioF()
                                  ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                  : image.scaled(widget->size() * widget->devicePixelRatioF())
                                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        auto runs = shapeOf(scaled);
        XShapeCombineRectangles(display, widget->winId(), ShapeBounding, 0, 0, runs.data(),
                                int(runs.size()), ShapeSet, Unsorted);
        XFlush(display);
    }

    // The display the panel's window is on; none where Qt draws on something other than X.
    Display* const display = xDisplay();
    OverlayWidget* widget = nullptr;
    bool ignoring = true;
    bool joinsAll = true;
    bool composited = true;
};

} // namespace

bool compositorRunning() {
    auto* display = xDisplay();
    if (!display)
        return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, atom(display, name.constData())) != None;
}

std::unique_ptr<OverlayPanel> XOverlays::makePanel(const Rect& frame) {
    return std::make_unique<XOverlayPanel>(frame);
}

} // namespace Platform::Linux
