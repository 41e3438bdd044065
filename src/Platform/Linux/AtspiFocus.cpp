#include "Platform/Linux/AtspiFocus.h"

#include "Platform/Linux/AtspiConnection.h"

#include <algorithm>
#include <map>
#include <string>

namespace Platform::Linux::AtspiFocus {

namespace {

using AtspiRefs::Object;

constexpr const char* focusEvent = "object:state-changed:focused";

struct Taken {
    Object object;
    unsigned long order = 0;
};

// By the bus name of the application.
std::map<std::string, Taken>& taken() {
    static auto* byApplication = new std::map<std::string, Taken>();
    return *byApplication;
}

unsigned long lastOrder = 0;
bool registered = false;
long listenedOn = -1;

const char* busNameOf(AtspiAccessible* accessible) {
    AtspiApplication* app = accessible ? ATSPI_OBJECT(accessible)->app : nullptr;
    return app ? app->bus_name : nullptr;
}

// Applications that left the bus are forgotten.
void forgetGone() {
    std::erase_if(taken(), [](const auto& entry) {
        AtspiApplication* app = ATSPI_OBJECT(entry.second.object.get())->app;
        return !app || !app->bus;
    });
}

void note(AtspiEvent* event, void*) {
    const char* name = busNameOf(event->source);
    if (name && event->detail1 == 1) {
        forgetGone();
        taken()[name] = {AtspiRefs::adopt(ATSPI_ACCESSIBLE(g_object_ref(event->source))),
                         ++lastOrder};
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

unsigned long orderOf(const Object& app) {
    const char* name = busNameOf(app.get());
    const auto found = name ? taken().find(name) : taken().end();
    return found == taken().end() ? 0 : found->second.order;
}

} // namespace

void listen() {
    const long connection = AtspiConnection::generation();
    if (connection == listenedOn)
        return;
    // The library keeps its listeners across connections, but only the bus it had knew of them.
    if (registered)
        atspi_event_listener_deregister_from_callback(note, nullptr, focusEvent, nullptr);
    taken().clear();
    GError* error = nullptr;
    registered =
        atspi_event_listener_register_from_callback(note, nullptr, nullptr, focusEvent, &error);
    if (error)
        g_error_free(error);
    if (registered)
        listenedOn = connection;
}

Object lastFocused(AtspiAccessible* app) {
    const char* name = busNameOf(app);
    const auto found = name ? taken().find(name) : taken().end();
    return found == taken().end() ? nullptr : found->second.object;
}

void byRecentFocus(std::vector<Object>& apps) {
    std::stable_sort(apps.begin(), apps.end(),
                     [](const Object& a, const Object& b) { return orderOf(a) > orderOf(b); });
}

} // namespace Platform::Linux::AtspiFocus
