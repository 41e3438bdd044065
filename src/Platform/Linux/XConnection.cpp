#include "Platform/Linux/XConnection.h"

#include "Platform/Log.h"
#include "Runtime/ProcessEnd.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <X11/Xlib.h>
#include <algorithm>
#include <vector>

namespace Platform::Linux {

namespace {

int lastError = 0;
std::vector<unsigned long> failedSerials;

int recordError(Display*, XErrorEvent* error) {
    lastError = error->error_code;
    failedSerials.push_back(error->serial);
    return 0;
}

// A broken connection ends the process as Xlib's own handler ends it, with status 1, but first
// gives back what a running dictation holds of the user's (Runtime::ProcessEnd), and leaves the
// libraries loaded under the threads that still run on them, whose unloading crashes.
int connectionBroke(Display*) {
    Log::info("display: the connection to the X server broke; ending");
    Log::flush();
    Runtime::ProcessEnd::now(1);
}

} // namespace

// The connection lives as long as the process: backends made before it was first asked for are
// destroyed after it at exit and still unregister from it, and the system closes the socket.
XConnection* XConnection::shared() {
    static XConnection* const connection = []() -> XConnection* {
        Display* display = XOpenDisplay(nullptr);
        return display ? new XConnection(display) : nullptr;
    }();
    return connection;
}

bool XConnection::reachable() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

XConnection::XConnection(Display* display) : connection(display) {
    if (!QCoreApplication::instance())
        return;
    // After Qt's own, which it set for its connection as the application was made.
    XSetIOErrorHandler(connectionBroke);
    notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { dispatchPending(); });
    // A round trip (a sync, a keymap query) reads events into Xlib's queue without waking the
    // notifier; they are handed out before the loop waits again.
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier.get(),
                         [this] {
                             if (XEventsQueued(connection, QueuedAlready) > 0)
                                 dispatchPending();
                         });
}

unsigned long XConnection::root() const {
    return DefaultRootWindow(connection);
}

int XConnection::addListener(Listener listener) {
    listeners[nextId] = std::move(listener);
    return nextId++;
}

void XConnection::removeListener(int id) {
    listeners.erase(id);
}

void XConnection::dispatchPending() {
    while (XPending(connection) > 0) {
        XEvent event;
        XNextEvent(connection, &event);
        // An extension's event holds its data apart, which can be fetched once: for every
        // listener.
        const bool fetched =
            event.type == GenericEvent && XGetEventData(connection, &event.xcookie);
        // A listener may add or remove listeners; walk a copy.
        std::vector<Listener> current;
        for (const auto& [_, listener] : listeners)
            current.push_back(listener);
        for (auto& listener : current)
            listener(event);
        if (fetched)
            XFreeEventData(connection, &event.xcookie);
    }
}

int XConnection::checked(const std::function<void()>& request) {
    XSync(connection, False);
    lastError = 0;
    auto* previous = XSetErrorHandler(recordError);
    request();
    XSync(connection, False);
    XSetErrorHandler(previous);
    return lastError;
}

std::vector<bool> XConnection::refused(const std::vector<std::function<void()>>& requests) {
    XSync(connection, False);
    failedSerials.clear();
    auto* previous = XSetErrorHandler(recordError);
    std::vector<unsigned long> serials;
    for (const auto& request : requests) {
        serials.push_back(NextRequest(connection));
        request();
    }
    XSync(connection, False);
    XSetErrorHandler(previous);
    std::vector<bool> answers;
    for (const unsigned long serial : serials)
        answers.push_back(std::find(failedSerials.begin(), failedSerials.end(), serial) !=
                          failedSerials.end());
    return answers;
}

} // namespace Platform::Linux
