#include "Platform/Linux/AtspiConnection.h"

#include "Platform/Linux/AtspiWarnings.h"

#include <atspi/atspi.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <optional>
#include <set>
#include <string>

namespace Platform::Linux::AtspiConnection {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto retryInterval = std::chrono::seconds(1);
constexpr const char* registryName = "org.a11y.atspi.Registry";
// The most bus names taken up at a reconnection: a bus that handed out more is not waited out.
constexpr long mostNamesPassed = 5000;

// The library's bus connection, with a reference of our own so that its end can be seen.
DBusConnection* bus = nullptr;
std::optional<Clock::time_point> lastTry;
// The highest unique bus name the library has met, which it may still answer for.
long highestKnownName = -1;
bool registryNoted = false;
long connections = 0;

std::set<AtspiApplication*>& knownApplications() {
    static auto* known = new std::set<AtspiApplication*>();
    return *known;
}

// The number of a unique bus name such as ":1.42"; nothing for a well-known name.
std::optional<long> serialOf(const char* name) {
    if (!name || name[0] != ':')
        return std::nullopt;
    const char* dot = std::strchr(name, '.');
    if (!dot)
        return std::nullopt;
    char* end = nullptr;
    const long serial = std::strtol(dot + 1, &end, 10);
    return end && *end == '\0' ? std::optional(serial) : std::nullopt;
}

void noteName(const char* name) {
    if (const auto serial = serialOf(name); serial && *serial > highestKnownName)
        highestKnownName = *serial;
}

// The library files the registry under its unique name too; that name is nowhere in reach, so
// it is asked of the bus.
void noteRegistry() {
    DBusMessage* call = dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner");
    if (!call)
        return;
    const char* wanted = registryName;
    dbus_message_append_args(call, DBUS_TYPE_STRING, &wanted, DBUS_TYPE_INVALID);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 1000, nullptr);
    dbus_message_unref(call);
    const char* owner = nullptr;
    if (reply &&
        dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &owner, DBUS_TYPE_INVALID)) {
        noteName(owner);
        registryNoted = true;
    }
    if (reply)
        dbus_message_unref(reply);
}

std::optional<std::string> busAddress() {
    DBusConnection* session = dbus_bus_get(DBUS_BUS_SESSION, nullptr);
    if (!session)
        return std::nullopt;
    DBusMessage* call =
        dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    DBusMessage* reply =
        call ? dbus_connection_send_with_reply_and_block(session, call, 1000, nullptr) : nullptr;
    std::optional<std::string> address;
    const char* text = nullptr;
    if (reply && dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
        address = text;
    if (reply)
        dbus_message_unref(reply);
    if (call)
        dbus_message_unref(call);
    dbus_connection_unref(session);
    return address;
}

// A new bus hands out unique names from the start again, and the library still answers for
// the ones it met on the old bus (it keeps the registry's old name as an alias of the
// registry): an application given one of them would be taken for the registry or for the
// application that had it. So the new bus's names are taken up and let go until they pass the
// highest old one.
void passOldNames() {
    const auto address = busAddress();
    if (!address)
        return;
    for (long passed = 0; passed < mostNamesPassed; ++passed) {
        DBusConnection* throwaway = dbus_connection_open_private(address->c_str(), nullptr);
        if (!throwaway)
            return;
        const bool registered = dbus_bus_register(throwaway, nullptr);
        const auto serial =
            registered ? serialOf(dbus_bus_get_unique_name(throwaway)) : std::nullopt;
        dbus_connection_close(throwaway);
        dbus_connection_unref(throwaway);
        if (!serial || *serial >= highestKnownName)
            return;
    }
}

bool connect() {
    AtspiWarnings::routeToLog();
    const int status = atspi_init();
    if (status != 0 && status != 1)
        return false;
    bus = atspi_get_a11y_bus();
    if (!bus)
        return false;
    dbus_connection_ref(bus);
    registryNoted = false;
    ++connections;
    return true;
}

// The library keeps every application it has met, under its bus name, for the life of the
// process: each one is emptied and bound to the new connection, as the library makes it for a
// name it meets for the first time.
void renew(AtspiApplication* app, DBusConnection* fresh) {
    g_object_run_dispose(G_OBJECT(app));
    app->hash = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_object_unref);
    app->bus = dbus_connection_ref(fresh);
    app->cache = ATSPI_CACHE_UNDEFINED;
}

bool reconnect() {
    if (bus) {
        dbus_connection_unref(bus);
        bus = nullptr;
    }
    atspi_exit();
    if (!connect())
        return false;
    for (AtspiApplication* app : knownApplications())
        renew(app, bus);
    passOldNames();
    return true;
}

} // namespace

bool connected(const std::function<bool()>& busAnswers) {
    if (bus && dbus_connection_get_is_connected(bus))
        return true;
    const auto now = Clock::now();
    if (lastTry && now - *lastTry < retryInterval)
        return false;
    lastTry = now;
    if (!busAnswers())
        return false;
    return atspi_is_initialized() ? reconnect() : connect();
}

long generation() {
    return connections;
}

void remember(_AtspiAccessible* accessible) {
    AtspiApplication* app = accessible ? ATSPI_OBJECT(accessible)->app : nullptr;
    if (!app)
        return;
    if (!registryNoted && bus && app->bus_name && std::strcmp(app->bus_name, registryName) == 0)
        noteRegistry();
    if (knownApplications().insert(app).second) {
        g_object_ref(app);
        noteName(app->bus_name);
    }
}

} // namespace Platform::Linux::AtspiConnection
