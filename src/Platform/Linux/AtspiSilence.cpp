#include "Platform/Linux/AtspiSilence.h"

#include <algorithm>
#include <dbus/dbus.h>
#include <map>
#include <string>

namespace Platform::Linux::AtspiSilence {

namespace {

// How long one ping waits; a ping that gets no answer is sent again.
constexpr int pingMilliseconds = 5000;

// By bus name, the longest time-out an application let run out.
std::map<std::string, float>& silent() {
    static auto* names = new std::map<std::string, float>();
    return *names;
}

void ping(AtspiApplication* app);

// The ping's answer: no reply keeps the application aside and pings again; any other answer, an
// error too (the application has left), takes it back.
void answered(DBusPendingCall* pending, void* data) {
    auto* app = static_cast<AtspiApplication*>(data);
    DBusMessage* reply = dbus_pending_call_steal_reply(pending);
    const bool noReply = reply && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR &&
                         dbus_message_is_error(reply, DBUS_ERROR_NO_REPLY);
    if (reply)
        dbus_message_unref(reply);
    dbus_pending_call_unref(pending);
    if (noReply && app->bus && app->bus_name)
        ping(app);
    else if (app->bus_name)
        silent().erase(app->bus_name);
}

void ping(AtspiApplication* app) {
    DBusMessage* message =
        dbus_message_new_method_call(app->bus_name, "/", DBUS_INTERFACE_PEER, "Ping");
    DBusPendingCall* pending = nullptr;
    if (message) {
        dbus_connection_send_with_reply(app->bus, message, &pending, pingMilliseconds);
        dbus_message_unref(message);
    }
    if (!pending) {
        silent().erase(app->bus_name);
        return;
    }
    dbus_pending_call_set_notify(pending, answered, g_object_ref(app), g_object_unref);
}

AtspiApplication* applicationOf(AtspiAccessible* accessible) {
    AtspiApplication* app = accessible ? ATSPI_OBJECT(accessible)->app : nullptr;
    return app && app->bus && app->bus_name ? app : nullptr;
}

} // namespace

void noteSilent(AtspiAccessible* accessible, float timeout) {
    AtspiApplication* app = applicationOf(accessible);
    if (!app)
        return;
    const auto [noted, first] = silent().try_emplace(app->bus_name, timeout);
    noted->second = std::max(noted->second, timeout);
    if (first)
        ping(app);
}

bool isSilent(AtspiAccessible* accessible, float timeout) {
    AtspiApplication* app = applicationOf(accessible);
    const auto noted = app ? silent().find(app->bus_name) : silent().end();
    return noted != silent().end() && noted->second >= timeout;
}

} // namespace Platform::Linux::AtspiSilence
