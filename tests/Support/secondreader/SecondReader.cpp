// A window for the desktop tests that pastes the way some applications do: its window lives on
// one connection to the X server and it reads the clipboard on a second one of its own. Run as
// `tavrin_second_reader FILE`: at each Ctrl+V it asks for the clipboard's text on the second
// connection and appends what it gets to FILE. It prints its window id on a line once mapped and
// lives until it is closed or killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The clipboard's text as the second connection reads it; empty when its owner gives none.
std::string readClipboard(Display* reader, Window into, Time time) {
    const Atom clipboard = XInternAtom(reader, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(reader, "UTF8_STRING", False);
    const Atom property = XInternAtom(reader, "TAVRIN_READ", False);
    XConvertSelection(reader, clipboard, utf8, property, into, time);
    XFlush(reader);
    for (XEvent event;;) {
        XNextEvent(reader, &event);
        if (event.type != SelectionNotify)
            continue;
        if (event.xselection.property == None)
            return {};
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(reader, into, property, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &items, &left, &data);
        std::string text = data ? std::string(reinterpret_cast<char*>(data), items) : "";
        if (data)
            XFree(data);
        return text;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: tavrin_second_reader FILE\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    Display* reader = XOpenDisplay(nullptr);
    if (!display || !reader) {
        std::fputs("tavrin_second_reader: no display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 100, 100, 360, 240, 0,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    XClassHint hint{const_cast<char*>("second-reader"), const_cast<char*>("SecondReader")};
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, "Second reader");
    const long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    const Window readerWindow =
        XCreateSimpleWindow(reader, RootWindow(reader, screen), 0, 0, 1, 1, 0, 0, 0);
    Atom closing = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &closing, 1);
    XSelectInput(display, window, StructureNotifyMask | KeyPressMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::printf("%lu\n", window);
            std::fflush(stdout);
        } else if (event.type == KeyPress && (event.xkey.state & ControlMask) &&
                   XLookupKeysym(&event.xkey, 0) == XK_v) {
            const std::string text = readClipboard(reader, readerWindow, event.xkey.time);
            if (FILE* file = std::fopen(argv[1], "a")) {
                std::fputs(text.c_str(), file);
                std::fclose(file);
            }
        } else if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == closing) {
            break;
        }
    }
    XCloseDisplay(reader);
    XCloseDisplay(display);
    return 0;
}
