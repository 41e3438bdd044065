#include "ClipboardManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

namespace {

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The save request being answered, while the clipboard's text is on its way.
std::optional<XSelectionRequestEvent> pendingSave;

} // namespace

ClipboardManager::ClipboardManager() : display(XOpenDisplay(nullptr)) {
    if (!display)
        return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atom(display, "CLIPBOARD_MANAGER"), window, CurrentTime);
    XSync(display, False);
    thread = std::thread([this] { serve(); });
}

ClipboardManager::~ClipboardManager() {
    if (!display)
        return;
    stopping = true;
    thread.join();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    pendingSave.reset();
}

std::optional<QString> ClipboardManager::saved() const {
    std::lock_guard guard(lock);
    return text;
}

// Answers at once, as a manager blocked on its connection does; the wait is bounded, so the end
// is seen within a moment.
void ClipboardManager::serve() {
    constexpr int endCheckMilliseconds = 10;
    while (!stopping) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, endCheckMilliseconds);
    }
}

void ClipboardManager::handle(XEvent& event) {
    if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        if (request.selection == atom(display, "CLIPBOARD_MANAGER") &&
            request.target == atom(display, "SAVE_TARGETS")) {
            pendingSave = request;
            XConvertSelection(display, atom(display, "CLIPBOARD"), atom(display, "UTF8_STRING"),
                              atom(display, "TAVRIN_SAVED"), window, CurrentTime);
            XFlush(display);
        }
        return;
    }
    if (event.type != SelectionNotify || !pendingSave)
        return;
    if (event.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, event.xselection.property, 0, 1 << 20, True,
                           AnyPropertyType, &type, &format, &items, &left, &data);
        if (data) {
            std::lock_guard guard(lock);
            text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(items));
            XFree(data);
        }
    }
    // The owner waits for this answer before it leaves.
    XEvent answer{};
    answer.xselection.type = SelectionNotify;
    answer.xselection.requestor = pendingSave->requestor;
    answer.xselection.selection = pendingSave->selection;
    answer.xselection.target = pendingSave->target;
    answer.xselection.property = pendingSave->property;
    answer.xselection.time = pendingSave->time;
    XSendEvent(display, pendingSave->requestor, False, NoEventMask, &answer);
    XFlush(display);
    pendingSave.reset();
}
