#include "Platform/Linux/SelectionRequests.h"

#include "Runtime/Scheduler.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/res.h>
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

xcb_connection_t* qtConnection() {
    auto* native = x11();
    return native ? native->connection() : nullptr;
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

// The X-Resource extension names the process of a local client; a server without it, or a client
// over the network, leaves only the client to go by.
std::optional<pid_t> SelectionRequests::processOf(std::uint64_t id) const {
    const std::uint32_t client = clientOf(id);
    const double now = Runtime::scheduler().now();
    if (const auto known = processes.find(client);
        known != processes.end() && known->second.toldAt > now - processKeptSeconds)
        return known->second.process;
    xcb_res_client_id_spec_t spec{std::uint32_t(id), XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const auto cookie = xcb_res_query_client_ids(connection, 1, &spec);
    std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> reply(
        xcb_res_query_client_ids_reply(connection, cookie, nullptr), &std::free);
    std::optional<pid_t> process;
    if (reply)
        for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
             xcb_res_client_id_value_next(&ids))
            if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                xcb_res_client_id_value_value_length(ids.data) == 1)
                process = pid_t(*xcb_res_client_id_value_value(ids.data));
    processes[client] = {now, process};
    return process;
}

ClipboardReader SelectionRequests::readerFor(std::uint64_t id) const {
    return {processOf(id), clientOf(id)};
}

ClipboardReader SelectionRequests::readerOf(std::uint64_t window) const {
    if (!connection)
        return {std::nullopt, window};
    return readerFor(window);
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
    const auto* request = static_cast<const xcb_selection_request_event_t*>(message);
    if (request->selection != selection)
        return false;
    const ClipboardReader reader = readerFor(request->requestor);
    lastOf(reader, Runtime::scheduler().now());
    answering = Answering{reader, request->time, events};
    // Qt answers it.
    return false;
}

ClipboardOffers::Request SelectionRequests::current(double now) const {
    if (answering && answering->event == events)
        return {answering->reader, answering->stamp, now};
    return {ClipboardReader{pid_t(QCoreApplication::applicationPid()), ownClient}, 0, now};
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
