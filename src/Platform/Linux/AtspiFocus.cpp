/*
 * Keeps, for each application's bus name, a short list of objects that recently had the keyboard
 * and a number ranking that application by its latest focus event. Focus events arrive in a
 * callback that updates both, while an object found by a tree walk updates the list alone. Lookups
 * read this shared map without calling the bus, and a new connection empties it, so listening
 * comes first.
 */
#include "Platform/Linux/AtspiFocus.h"

#include "Platform/Linux/AtspiConnection.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace Platform::Linux::AtspiFocus {

namespace {

using AtspiRefs::Object;

constexpr const char* focusEvent = "object:state-changed:focused";

// The most objects kept of each application, the latest first.
constexpr std::size_t mostKept = 4;

struct Taken {
    std::vector<Object> objects;
    unsigned long order = 0;
};

// By the bus name of the application.
std::map<std::string, Taken>& taken() {
    static auto* byApplication = new std::map<std::string, Taken>();
    return *byApplication;
}

unsigned long lastOrder = 0;
bool registered = false;
// Starts at a number no connection has, so the first call to listen registers.
long listenedOn = -1;

const char* busNameOf(AtspiAccessible* accessible) {
    AtspiApplication* app = accessible ? ATSPI_OBJECT(accessible)->app : nullptr;
    return app ? app->bus_name : nullptr;
}

// Applications that left the bus are forgotten.
void forgetGone() {
    // Taking the front object relies on no list being empty: keep adds an object as soon as it
    // makes an entry.
    std::erase_if(taken(), [](const auto& entry) {
        AtspiApplication* app = ATSPI_OBJECT(entry.second.objects.front().get())->app;
        return !app || !app->bus;
    });
}

Taken& keep(const char* name, AtspiAccessible* object) {
    forgetGone();
    Taken& app = taken()[name];
    // An object seen again moves to the front: D, C, B, A becomes B, D, C, A, and a new E then
    // drops A. The caller must hold its own reference, since this may release the kept one.
    std::erase_if(app.objects, [&](const Object& kept) { return kept.get() == object; });
    app.objects.insert(app.objects.begin(),
                       AtspiRefs::adopt(ATSPI_ACCESSIBLE(g_object_ref(object))));
    if (app.objects.size() > mostKept)
        app.objects.pop_back();
    return app;
}

void note(AtspiEvent* event, void*) {
    const char* name = busNameOf(event->source);
    if (name && event->detail1 == 1)
        keep(name, event->source).order = ++lastOrder;
    // The callback owns the event, so it is freed even when ignored.
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

unsigned long orderOf(const Object& app) {
    const char* name = busNameOf(app.get());
    const auto found = name ? taken().find(name) : taken().end();
    // Zero ranks below every noted event, as those count from 1.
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
    // After a failed registration the old number stays, so the next call tries again.
    if (registered)
        listenedOn = connection;
}

std::vector<Object> lastFocused(AtspiAccessible* app) {
    const char* name = busNameOf(app);
    const auto found = name ? taken().find(name) : taken().end();
    return found == taken().end() ? std::vector<Object>{} : found->second.objects;
}

void noteFound(AtspiAccessible* app, const Object& field) {
    const char* name = busNameOf(app);
    if (name && field && busNameOf(field.get()) && std::strcmp(name, busNameOf(field.get())) == 0)
        keep(name, field.get());
}

void byRecentFocus(std::vector<Object>& apps) {
    std::stable_sort(apps.begin(), apps.end(),
                     [](const Object& a, const Object& b) { return orderOf(a) > orderOf(b); });
}

} // namespace Platform::Linux::AtspiFocus
