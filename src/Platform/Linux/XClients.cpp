/*
 * Asks the X server, in blocking round trips on the caller's xcb connection, which process holds a
 * resource and whether a window exists or is viewable; a null connection gives the same answer as
 * a failed request.
 */
#include "Platform/Linux/XClients.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <xcb/res.h>
#include <xcb/xcb.h>

namespace Platform::Linux {

xcb_connection_t* qtConnection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // The cast gives null without an application or with one that has no GUI, and the interface is
    // null on a platform other than X11.
    auto* native = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return native ? native->connection() : nullptr;
}

std::optional<pid_t> clientProcess(xcb_connection_t* connection, std::uint32_t id) {
    if (!connection)
        return std::nullopt;
    xcb_res_client_id_spec_t spec{id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const auto cookie = xcb_res_query_client_ids(connection, 1, &spec);
    std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> reply(
        xcb_res_query_client_ids_reply(connection, cookie, nullptr), &std::free);
    std::optional<pid_t> process;
    // The value length counts 32-bit words, so 1 means a single pid is there to read; an entry
    // with no value is passed over.
    if (reply)
        for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
             xcb_res_client_id_value_next(&ids))
            if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                xcb_res_client_id_value_value_length(ids.data) == 1)
                process = pid_t(*xcb_res_client_id_value_value(ids.data));
    return process;
}

namespace {

using WindowAttributes = std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)>;

WindowAttributes attributesOf(xcb_connection_t* connection, std::uint32_t window) {
    if (!connection)
        return {nullptr, &std::free};
    // An error asked for here is not handed to Qt, which would report it.
    xcb_generic_error_t* error = nullptr;
    WindowAttributes reply(xcb_get_window_attributes_reply(
                               connection, xcb_get_window_attributes(connection, window), &error),
                           &std::free);
    // Null after a successful reply, which free ignores.
    std::free(error);
    return reply;
}

} // namespace

bool windowExists(xcb_connection_t* connection, std::uint32_t window) {
    // For an id that names no window the server sends an error instead of a reply, leaving the
    // pointer null.
    return attributesOf(connection, window) != nullptr;
}

bool windowShown(xcb_connection_t* connection, std::uint32_t window) {
    const WindowAttributes attributes = attributesOf(connection, window);
    // A mapped window with an unmapped ancestor is unviewable, so it counts as not shown.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

} // namespace Platform::Linux
