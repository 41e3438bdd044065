// A window for the desktop tests that tells the window server who it is and nothing more, as
// terminals that draw their own window and browsers started without assistive technologies do:
// it never joins the accessibility bus. Run as `tavrin_plain_window [--no-pid] INSTANCE CLASS
// [TITLE]`: the window's WM_CLASS is INSTANCE and CLASS, its WM_NAME TITLE (Latin-1, no
// _NET_WM_NAME); with --no-pid it leaves out _NET_WM_PID, as clients on another host and some
// toolkits do. It prints its window id on a line once mapped and lives until it is closed or
// killed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    const bool namesItsProcess = !(argc > 1 && std::strcmp(argv[1], "--no-pid") == 0);
    if (!namesItsProcess) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fputs("usage: tavrin_plain_window [--no-pid] INSTANCE CLASS [TITLE]\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("tavrin_plain_window: no display\n", stderr);
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 100, 100, 360, 240, 0,
                            BlackPixel(display, screen), WhitePixel(display, screen));
    XClassHint hint{argv[1], argv[2]};
    XSetClassHint(display, window, &hint);
    if (argc > 3)
        XStoreName(display, window, argv[3]);
    if (namesItsProcess) {
        const long pid = getpid();
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    Atom closing = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &closing, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            std::printf("%lu\n", window);
            std::fflush(stdout);
        } else if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == closing) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
