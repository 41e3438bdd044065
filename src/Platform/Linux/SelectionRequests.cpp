#include "Platform/Linux/SelectionRequests.h"

#include "Platform/Linux/XClients.h"
#include "Runtime/Scheduler.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace Platform::Linux {

namespace {

// Clients that asked nothing for this long answer no question anyone asks.
constexpr double keptSeconds = 60;
// The X server hands a client's ids to the next client that connects once it has gone: a
// terminal started just after another was closed gets them. The process told for a client is
// asked again after a second, so that a new client is not taken for the one gone (its reads would
// count for no application), while the looks of a wait, many a second, ask the server seldom.
constexpr double processKeptSeconds = 1;

std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

QNativeInterface::QX11Application* x11() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

} // namespace

SelectionRequests::SelectionRequests(QClipboard::Mode mode) : connection(qtConnection()) {
    if (!connection)
        return;
    selection = mode == QClipboard::Selection ? std::uint32_t(XCB_ATOM_PRIMARY)
                                              : internAtom(connection, "CLIPBOARD");
    const xcb_setup_t* setup = xcb_get_setup(connection);
    idMask = setup->resource_id_mask;
    ownClient = clientOf(setup->resource_id_base);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

SelectionRequests::~SelectionRequests() {
    if (connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (clock)
        xcb_disconnect(clock);
}

// A request is asked about as it comes: the client that makes it may have the ids of one gone a
// moment ago.
std::optional<pid_t> SelectionRequests::processOf(std::uint64_t id, bool fresh) const {
    const std::uint32_t client = clientOf(id);
    const double now = Runtime::scheduler().now();
    if (const auto known = processes.find(client);
        !fresh && known != processes.end() && known->second.toldAt > now - processKeptSeconds)
        return known->second.process;
    const std::optional<pid_t> process = clientProcess(connection, std::uint32_t(id));
    processes[client] = {now, process};
    return process;
}

ClipboardReader SelectionRequests::readerFor(std::uint64_t id, bool fresh) const {
    return {processOf(id, fresh), clientOf(id)};
}

// A window that has gone is no application's: the server gives its ids to the next client.
ClipboardReader SelectionRequests::readerOf(std::uint64_t window) const {
    if (!connection)
        return {std::nullopt, window};
    const ClipboardReader reader = readerFor(window);
    return windowExists(connection, std::uint32_t(window)) ? reader : ClipboardReader{};
}

SelectionRequests::LastAsks& SelectionRequests::lastOf(const ClipboardReader& reader, double now) {
    std::erase_if(clients,
                  [now](const auto& entry) { return entry.second.any < now - keptSeconds; });
    LastAsks& last = clients[std::uint32_t(reader.connection)];
    last.reader = reader;
    last.any = now;
    return last;
}

bool SelectionRequests::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    ++events;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_SELECTION_REQUEST)
        return false;
    auto* request = static_cast<xcb_selection_request_event_t*>(message);
    if (request->selection != selection)
        return false;
    const ClipboardReader reader = readerFor(request->requestor, true);
    lastOf(reader, Runtime::scheduler().now());
    answering = Answering{reader, request->time, events};
    // Qt refuses a request that gives a time before this process last took the selection. An
    // application stopped across a paste runs the paste key once it goes on and asks with that
    // key's time; this process's writes meanwhile (another paste, the clipboard offered anew to
    // its other readers) are no reason to refuse it the words that wait for it. Only such a
    // request is asked as of now: Qt's answer carries the time the request gave, which the Xt
    // toolkit (xterm) matches its request by.
    if (takenAt && request->time != XCB_CURRENT_TIME &&
        std::int32_t(request->time - *takenAt) < 0 && waitedFor && waitedFor(reader))
        request->time = XCB_CURRENT_TIME;
    // Qt answers it.
    return false;
}

ClipboardOffers::Request SelectionRequests::current(double now) const {
    if (answering && answering->event == events)
        return {answering->reader, answering->stamp, now};
    return {ClipboardReader{pid_t(QCoreApplication::applicationPid()), ownClient}, 0, now};
}

void SelectionRequests::answerWhateverTheTime(std::function<bool(const ClipboardReader&)> waited) {
    waitedFor = std::move(waited);
}

void SelectionRequests::noteTaken() {
    takenAt = serverTime();
}

void SelectionRequests::noteRead(double at) {
    lastOf(current(at).reader, at).data = at;
}

std::optional<double> SelectionRequests::lastAsk(double since, std::optional<std::uint64_t> window,
                                                 ClipboardAsk ask) const {
    const std::optional<ClipboardReader> asker =
        window ? std::optional(readerOf(*window)) : std::nullopt;
    std::optional<double> latest;
    for (const auto& [client, last] : clients) {
        const std::optional<double> at = ask == ClipboardAsk::data ? last.data : last.any;
        if ((!asker || asker->sameApplication(last.reader)) && at && *at >= since &&
            (!latest || *at > *latest))
            latest = at;
    }
    return latest;
}

bool SelectionRequests::openClock() {
    if (clock)
        return !xcb_connection_has_error(clock);
    auto* native = x11();
    Display* display = native ? native->display() : nullptr;
    clock = xcb_connect(display ? DisplayString(display) : nullptr, nullptr);
    if (xcb_connection_has_error(clock))
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(clock)).data;
    clockWindow = xcb_generate_id(clock);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(clock, XCB_COPY_FROM_PARENT, clockWindow, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    clockAtom = internAtom(clock, "TAVRIN_TIME");
    return clockAtom != XCB_ATOM_NONE;
}

// An empty change of a property of one's own window is the way X tells the time: the
// notification of the change carries it.
std::optional<std::uint32_t> SelectionRequests::serverTime() {
    if (!connection || !openClock())
        return std::nullopt;
    xcb_change_property(clock, XCB_PROP_MODE_APPEND, clockWindow, clockAtom, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(clock);
    while (xcb_generic_event_t* event = xcb_wait_for_event(clock)) {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY)
            continue;
        const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (changed->window == clockWindow && changed->atom == clockAtom)
            return changed->time;
    }
    return std::nullopt;
}

} // namespace Platform::Linux
