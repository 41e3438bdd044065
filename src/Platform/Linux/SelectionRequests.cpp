#include "Platform/Linux/SelectionRequests.h"

#include "Runtime/Scheduler.h"

#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace Platform::Linux {

namespace {

// Clients that asked nothing for this long answer no question anyone asks.
constexpr double keptSeconds = 60;

std::uint32_t internAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const std::uint32_t atom = reply->atom;
    std::free(reply);
    return atom;
}

xcb_connection_t* qtConnection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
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
}

SelectionRequests::LastAsks& SelectionRequests::lastOf(std::uint32_t client, double now) {
    std::erase_if(clients,
                  [now](const auto& entry) { return entry.second.any < now - keptSeconds; });
    LastAsks& last = clients[client];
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
    const std::uint32_t client = clientOf(request->requestor);
    lastOf(client, Runtime::scheduler().now());
    answering = Answering{client, events};
    // Qt answers it.
    return false;
}

void SelectionRequests::noteRead(double at) {
    const bool forRequest = answering && answering->event == events;
    lastOf(forRequest ? answering->client : ownClient, at).data = at;
}

std::optional<double> SelectionRequests::lastAsk(double since, std::optional<std::uint64_t> window,
                                                 ClipboardAsk ask) const {
    std::optional<double> latest;
    for (const auto& [client, last] : clients) {
        const std::optional<double> at = ask == ClipboardAsk::data ? last.data : last.any;
        if ((!window || client == clientOf(*window)) && at && *at >= since &&
            (!latest || *at > *latest))
            latest = at;
    }
    return latest;
}

} // namespace Platform::Linux
