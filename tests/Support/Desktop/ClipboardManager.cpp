/*
 * Runs an X selection owner on a thread of its own, which turns the events of one private
 * connection into two exchanges. In the first, a clipboard owner asks for a save, its text is
 * requested, and the owner is answered once that text has arrived. In the second, used only with
 * `takesEachCopy`, a change of owner leads to a fetch, a takeover and then answers to whoever asks
 * for the text. After the constructor starts the thread, only that thread uses the connection
 * until the destructor has joined it.
 */
#include "ClipboardManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <poll.h>

namespace {

Atom atom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

// The save request being answered, while the clipboard's text is on its way.
std::optional<XSelectionRequestEvent> pendingSave;

} // namespace

// Without a display the object stays idle: no thread starts, and the destructor has nothing to
// undo.
ClipboardManager::ClipboardManager(bool takesEachCopy)
    : display(XOpenDisplay(nullptr)), takesEachCopy(takesEachCopy) {
    if (!display)
        return;
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, atom(display, "CLIPBOARD_MANAGER"), window, CurrentTime);
    int error = 0;
    if (takesEachCopy && XFixesQueryExtension(display, &fixesEvents, &error))
        XFixesSelectSelectionInput(display, DefaultRootWindow(display), atom(display, "CLIPBOARD"),
                                   XFixesSetSelectionOwnerNotifyMask);
    // The round trip makes the server handle the ownership request before the constructor returns,
    // so a program started next already finds a manager. The thread comes last because it uses the
    // same connection.
    XSync(display, False);
    thread = std::thread([this] { serve(); });
}

ClipboardManager::~ClipboardManager() {
    if (!display)
        return;
    stopping = true;
    // The thread must have ended before its window and connection go.
    thread.join();
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    // The pending request is file-wide and would otherwise outlive this manager, leaving a later
    // one to answer it.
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
        // Xlib may already have read events into its own queue, where polling the socket would not
        // show them, so the queue is emptied before each wait.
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
    if (takesEachCopy)
        handleTaking(event);
    if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& request = event.xselectionrequest;
        if (request.selection == atom(display, "CLIPBOARD_MANAGER") &&
            request.target == atom(display, "SAVE_TARGETS")) {
            // The conversion is answered by a later event, so the request is kept until then to
            // address the reply.
            pendingSave = request;
            XConvertSelection(display, atom(display, "CLIPBOARD"), atom(display, "UTF8_STRING"),
                              atom(display, "TAVRIN_SAVED"), window, CurrentTime);
            XFlush(display);
        }
        return;
    }
    if (event.type != SelectionNotify || !pendingSave)
        return;
    // With no property the owner gave no text, and any text saved earlier stays as it is.
    if (event.xselection.property != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        // The length counts 32-bit units, so 1 << 20 allows up to 4 MiB. `True` deletes the
        // property once it has been read to its end.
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

// A new owner's text is fetched as soon as it has taken the clipboard, and the clipboard taken
// over with it; the requests of others for it are answered from then on.
void ClipboardManager::handleTaking(XEvent& event) {
    const Atom clipboard = atom(display, "CLIPBOARD");
    const Atom utf8 = atom(display, "UTF8_STRING");
    const Atom fetched = atom(display, "TAVRIN_TAKEN");
    if (event.type == fixesEvents + XFixesSelectionNotify) {
        const auto& changed = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        // Its own takeover raises this event too, and without the window check it would go on
        // fetching from itself. An owner of None means the clipboard was given up, with nothing to
        // fetch.
        if (changed.selection == clipboard && changed.owner != window && changed.owner != None) {
            XConvertSelection(display, clipboard, utf8, fetched, window, changed.timestamp);
            XFlush(display);
        }
        return;
    }
    if (event.type == SelectionNotify && event.xselection.selection == clipboard) {
        // Text fetched for a save arrives under another property and is left to `handle`. A
        // refused fetch carries None and ends here as well, so that clipboard keeps its owner.
        if (event.xselection.property != fetched)
            return;
        Atom type = None;
        int format = 0;
        unsigned long items = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, fetched, 0, 1 << 20, True, AnyPropertyType, &type,
                           &format, &items, &left, &data);
        const QByteArray text =
            data ? QByteArray(reinterpret_cast<const char*>(data), int(items)) : QByteArray();
        if (data)
            XFree(data);
        if (text.isEmpty())
            return;
        held = text;
        // `held` is filled first, so a request that follows the takeover finds the text. The time
        // is that of the fetch: if another program has taken the clipboard since, the server
        // ignores this older claim.
        XSetSelectionOwner(display, clipboard, window, event.xselection.time);
        XFlush(display);
        ++taken;
        return;
    }
    if (event.type == SelectionRequest && event.xselectionrequest.selection == clipboard)
        answer(event);
}

void ClipboardManager::answer(const XEvent& event) {
    const XSelectionRequestEvent& request = event.xselectionrequest;
    const Atom targets = atom(display, "TARGETS");
    const Atom utf8 = atom(display, "UTF8_STRING");
    Atom property = request.property;
    if (request.target == targets) {
        // Xlib takes 32-bit property data as an array of longs, which is what Atom is, so the
        // array is passed as it stands.
        const Atom offered[] = {targets, utf8};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
    } else if (request.target == utf8) {
        XChangeProperty(display, request.requestor, property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(held.constData()), held.size());
    } else {
        // None in the reply tells the requestor that this target is refused; it gets a reply
        // either way and need not wait for a timeout.
        property = None;
    }
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = property;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}
