/*
 * Looks at the X desktop from outside the application under test: which windows a process shows,
 * where they are, how they are shaped and what their pixels hold. The window queries share one
 * Xlib connection and ignore X errors while they run, so a vanished window yields an empty result.
 * Pictures of the screen come from xwd, and stillImage takes them repeatedly until alike finds two
 * in a row the same. The same comparison lets seen check a widget's own drawing against what
 * reached the screen.
 */
#include "ScreenCapture.h"

#include "DesktopSupport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>

namespace ScreenCapture {

namespace {

// How far a channel of the same pixel may differ between two readings: a compositing manager
// may round a colour on its way to the screen.
constexpr int sameStep = 8;

// Opened on first use and kept for the life of the process. A failed attempt is kept as well, so
// without a display every later call gets null again.
Display* display() {
    static Display* connection = XOpenDisplay(nullptr);
    return connection;
}

// Windows vanish between two requests (a popup closing): their errors are ignored.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The X error handler belongs to the whole process, so it is swapped only for a scope and then put
// back. Make one only once display() is known not to be null, as the destructor uses the
// connection.
struct QuietErrors {
    QuietErrors() : previous(XSetErrorHandler(ignoreErrors)) {}
    ~QuietErrors() {
        // Errors arrive later than the requests that caused them. The round trip brings them in
        // while they are still ignored; Xlib's default handler would end the process.
        XSync(display(), False);
        XSetErrorHandler(previous);
    }
    int (*previous)(Display*, XErrorEvent*);
};

std::optional<pid_t> pidOf(Display* x, ::Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<pid_t> pid;
    // Xlib hands over 32-bit property items as an array of long, eight bytes each on 64-bit Linux,
    // hence the cast through long.
    if (XGetWindowProperty(x, window, XInternAtom(x, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        pid = pid_t(*reinterpret_cast<long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// Window managers put application windows inside frames of their own, so the search goes down
// until a window names the process. It stops there: windows inside a match are not listed. A
// hidden window is skipped with everything below it, since nothing in it can be viewable.
void collect(Display* x, ::Window parent, pid_t pid, std::vector<unsigned long>& found) {
    ::Window root = 0;
    ::Window up = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, parent, &root, &up, &children, &count))
        return;
    for (unsigned index = 0; index < count; ++index) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(x, children[index], &attributes) ||
            attributes.map_state != IsViewable || attributes.c_class != InputOutput)
            continue;
        // A window without a process id gives an empty optional, which equals no pid, so the
        // search goes on inside it.
        if (pidOf(x, children[index]) == pid)
            found.push_back(children[index]);
        else
            collect(x, children[index], pid, found);
    }
    if (children)
        XFree(children);
}

} // namespace

std::vector<unsigned long> shownWindows(pid_t pid) {
    std::vector<unsigned long> found;
    if (auto* x = display()) {
        QuietErrors quiet;
        collect(x, DefaultRootWindow(x), pid, found);
    }
    return found;
}

QRect frameOf(unsigned long window) {
    auto* x = display();
    if (!x)
        return {};
    QuietErrors quiet;
    XWindowAttributes attributes{};
    ::Window child = 0;
    int left = 0;
    int top = 0;
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame; translating the window's origin to the root gives its place on the screen.
    if (!XGetWindowAttributes(x, window, &attributes) ||
        !XTranslateCoordinates(x, window, attributes.root, 0, 0, &left, &top, &child))
        return {};
    return {left, top, attributes.width, attributes.height};
}

QRegion shapeOf(unsigned long window, bool input) {
    const QRect frame = frameOf(window);
    QRegion shape(QRect(QPoint(0, 0), frame.size()));
    auto* x = display();
    if (!x)
        return shape;
    QuietErrors quiet;
    int count = 0;
    int ordering = 0;
    XRectangle* rectangles =
        XShapeGetRectangles(x, window, input ? ShapeInput : ShapeBounding, &count, &ordering);
    // No rectangles at all is an empty input shape: the clicks pass through.
    if (!rectangles)
        return input ? QRegion() : shape;
    QRegion cut;
    for (int index = 0; index < count; ++index)
        cut += QRect(rectangles[index].x, rectangles[index].y, rectangles[index].width,
                     rectangles[index].height);
    XFree(rectangles);
    // A shape may reach beyond the window, so it is cut to the window's own rectangle, in
    // coordinates that start at its top left corner.
    return shape & cut;
}

QImage ownImage(unsigned long window) {
    auto* x = display();
    const QRect frame = frameOf(window);
    if (!x || frame.isEmpty())
        return {};
    QuietErrors quiet;
    XImage* read = XGetImage(x, window, 0, 0, unsigned(frame.width()), unsigned(frame.height()),
                             AllPlanes, ZPixmap);
    if (!read)
        return {};
    QImage image(frame.size(), QImage::Format_RGB32);
    // XGetPixel takes care of the image's byte order. The low 24 bits are taken as red, green and
    // blue, and the top byte is forced to opaque whatever the window holds there.
    for (int y = 0; y < frame.height(); ++y)
        for (int column = 0; column < frame.width(); ++column)
            image.setPixel(column, y, 0xff000000u | (XGetPixel(read, column, y) & 0xffffffu));
    XDestroyImage(read);
    return image;
}

namespace {

// `area` of a screen dump in xwd's own format, read here when its pixels are 32-bit true colour
// (the test desktop's); null otherwise.
QImage fromDump(const QByteArray& dump, const QRect& area) {
    constexpr int fields = 25;
    if (dump.size() < fields * 4)
        return {};
    // Header fields are big-endian on every machine; the byte order field applies to the pixels
    // only.
    const auto field = [&dump](int index) {
        const auto* at = reinterpret_cast<const unsigned char*>(dump.constData()) + 4 * index;
        return quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | at[3];
    };
    const quint32 headerSize = field(0), format = field(2), width = field(4), height = field(5),
                  byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                  visualClass = field(13), colours = field(19);
    constexpr quint32 zPixmap = 2, trueColor = 4;
    // The pixels follow the header and a colour table of 12 bytes an entry: a header of 104 bytes
    // and 256 colours put them at 104 + 3072 = 3176. The sum is 64-bit so that large fields cannot
    // wrap past the size check.
    const qint64 pixelsAt = qint64(headerSize) + 12 * qint64(colours);
    if (format != zPixmap || bitsPerPixel != 32 || visualClass != trueColor ||
        dump.size() < pixelsAt + qint64(bytesPerLine) * height)
        return {};
    const quint32 masks[] = {field(14), field(15), field(16)};
    const auto channel = [](quint32 pixel, quint32 mask) {
        // The shift moves the channel down to bit 0: mask 0xff00 gives 8, so pixel 0x123456 yields
        // 0x34. An empty mask would give 32, an undefined shift for a 32-bit value.
        const int shift = mask ? std::countr_zero(mask) : 0;
        return int((pixel & mask) >> shift);
    };
    const QRect wanted = area & QRect(0, 0, int(width), int(height));
    // The picture keeps the size of the area asked for, and what lies off the screen stays black.
    // An area starting at x = -10 has screen column 0 in its column 10.
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    for (int y = wanted.top(); y <= wanted.bottom(); ++y) {
        const auto* line = reinterpret_cast<const unsigned char*>(dump.constData()) + pixelsAt +
                           qint64(bytesPerLine) * y;
        for (int x = wanted.left(); x <= wanted.right(); ++x) {
            const unsigned char* bytes = line + 4 * x;
            const quint32 pixel = byteOrder == 0
                                      ? quint32(bytes[0]) | quint32(bytes[1]) << 8 |
                                            quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24
                                      : quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 |
                                            quint32(bytes[2]) << 8 | quint32(bytes[3]);
            image.setPixel(
                x - area.left(), y - area.top(),
                qRgb(channel(pixel, masks[0]), channel(pixel, masks[1]), channel(pixel, masks[2])));
        }
    }
    return image;
}

} // namespace

QImage screenImage(const QRect& area) {
    QProcess capture;
    capture.start("xwd", {"-root", "-silent"});
    if (!capture.waitForFinished(20000) || capture.exitCode() != 0)
        return {};
    const QByteArray dump = capture.readAllStandardOutput();
    if (QImage read = fromDump(dump, area); !read.isNull())
        return read;
    QProcess convert;
    convert.start("xwdtopnm", {});
    convert.write(dump);
    // The converter needs to see the end of its input to finish.
    convert.closeWriteChannel();
    if (!convert.waitForFinished(20000) || convert.exitCode() != 0)
        return {};
    const QImage screen = QImage::fromData(convert.readAllStandardOutput(), "PPM");
    return screen.copy(area).convertToFormat(QImage::Format_RGB32);
}

QImage stillImage(const QRect& area, const QRegion& shape, int milliseconds) {
    // A failed capture is a null image, which alike rates 0, so it never counts as settled. The
    // threshold lets a trifle change: of 20000 pixels compared, 19 may differ.
    return DesktopSupport::settled<QImage>([&] { return std::optional(screenImage(area)); },
                                           [&](const QImage& now, const QImage& last) {
                                               return alike(last, now, shape) > 0.999;
                                           },
                                           milliseconds)
        .value_or(QImage());
}

double alike(const QImage& first, const QImage& second, const QRegion& shape) {
    if (first.size() != second.size() || first.isNull())
        return 0;
    long same = 0;
    long counted = 0;
    for (const QRect& part : shape& QRegion(first.rect()))
        for (int y = part.top(); y <= part.bottom(); ++y)
            for (int x = part.left(); x <= part.right(); ++x) {
                const QRgb a = first.pixel(x, y);
                const QRgb b = second.pixel(x, y);
                ++counted;
                // Each channel has to be within the step on its own: 100 against 108 passes, 109
                // does not.
                same += std::abs(qRed(a) - qRed(b)) <= sameStep &&
                        std::abs(qGreen(a) - qGreen(b)) <= sameStep &&
                        std::abs(qBlue(a) - qBlue(b)) <= sameStep;
            }
    // With nothing to compare the answer is 0, so an empty shape cannot pass for a match.
    return counted ? double(same) / double(counted) : 0;
}

Seen seen(QWidget& widget) {
    QWidget* window = widget.window();
    // Grabbed through the window, so that whatever lies behind the widget is drawn too. The sizes
    // agree with the screen's only at a device pixel ratio of 1; otherwise alike gives 0.
    const QImage drawn = window->grab(QRect(widget.mapTo(window, QPoint()), widget.size()))
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage shown = screenImage(QRect(widget.mapToGlobal(QPoint()), widget.size()));
    Seen result{alike(drawn, shown, QRegion(drawn.rect())), 0};
    const int background = window->palette().color(QPalette::Window).lightness();
    // Ink is counted in both directions, light on dark as well as dark on light: on a background
    // of lightness 240, 179 counts and 180 does not.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            result.ink += std::abs(shown.pixelColor(x, y).lightness() - background) > 60;
    return result;
}

bool compositing() {
    auto* x = display();
    if (!x)
        return false;
    // A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen 0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(x));
    return XGetSelectionOwner(x, XInternAtom(x, name.constData(), False)) != None;
}

bool startCompositor(QProcess& compositor) {
    compositor.start("xcompmgr", {});
    if (!compositor.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(5000);
    // A started process does not composite yet, so this waits for it to take the selection. When
    // time runs out the process is left running in the caller's QProcess.
    while (!compositing()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace ScreenCapture
