#include "AccessibleTree.h"

#include <atspi/atspi.h>

namespace AccessibleTree {

namespace {

// A deep tree is a loop in a misbehaving application, not a window.
constexpr int deepest = 40;

QString taken(gchar* text, GError* error) {
    g_clear_error(&error);
    const QString copied = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return copied;
}

void readInto(AtspiAccessible* node, Shown& shown) {
    GError* error = nullptr;
    shown.name = taken(atspi_accessible_get_name(node, &error), error);
    error = nullptr;
    shown.description = taken(atspi_accessible_get_description(node, &error), error);
    error = nullptr;
    shown.role = taken(atspi_accessible_get_role_name(node, &error), error);
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
        error = nullptr;
        AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        g_clear_error(&error);
        if (box)
            shown.frame = QRect(box->x, box->y, box->width, box->height);
        g_free(box);
        g_object_unref(component);
    }
    if (AtspiText* text = atspi_accessible_get_text_iface(node)) {
        error = nullptr;
        shown.text = taken(atspi_text_get_text(text, 0, -1, &error), error);
        g_object_unref(text);
    }
}

void visit(AtspiAccessible* node, int depth, bool hiddenToo, std::vector<Shown>& found,
           const QString& window = {}) {
    if (depth > deepest)
        return;
    // What the cache holds of a node from an earlier look is dropped here, node by node:
    // clearing the application's cache does not reach children the cache no longer lists, and a
    // label shown since then would still read as hidden.
    atspi_accessible_clear_cache(node);
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool onScreen = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    Shown shown;
    shown.checked = states && atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
    shown.focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    shown.focusable = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSABLE);
    shown.enabled = states && atspi_state_set_contains(states, ATSPI_STATE_ENABLED);
    shown.selected = states && atspi_state_set_contains(states, ATSPI_STATE_SELECTED);
    shown.onScreen = onScreen;
    if (states)
        g_object_unref(states);
    // The application itself has no showing state; below it, hidden branches are skipped unless
    // asked for.
    if (depth > 0 && !onScreen && !hiddenToo)
        return;
    if (depth > 0) {
        readInto(node, shown);
        // The application's children are its windows.
        shown.window = depth == 1 ? shown.name : window;
        found.push_back(shown);
    }
    GError* error = nullptr;
    const int children = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (int index = 0; index < children; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, &error);
        g_clear_error(&error);
        if (child) {
            visit(child, depth + 1, hiddenToo, found, shown.window);
            g_object_unref(child);
        }
    }
}

std::vector<Shown> listed(pid_t pid, bool hiddenToo) {
    static const bool connected = atspi_init() >= 0;
    std::vector<Shown> found;
    if (!connected)
        return found;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return found;
    GError* error = nullptr;
    const int applications = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int index = 0; index < applications; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
        g_clear_error(&error);
        if (!application)
            continue;
        const guint owner = atspi_accessible_get_process_id(application, &error);
        g_clear_error(&error);
        if (pid_t(owner) == pid) {
            // Nothing cached from the last look is trusted: children are always asked for (a
            // cached list misses a pane built after an earlier look), and so are names and
            // descriptions, which a control updated in place changes (clearing the cache does
            // not reach a child the cache no longer lists). States stay cached: the library's own
            // event handlers read them while a call is under way, and asking the application
            // from there would hang it.
            atspi_accessible_clear_cache(application);
            atspi_accessible_set_cache_mask(
                application,
                AtspiCache(ATSPI_CACHE_DEFAULT &
                           ~(ATSPI_CACHE_CHILDREN | ATSPI_CACHE_NAME | ATSPI_CACHE_DESCRIPTION)));
            visit(application, 0, hiddenToo, found);
        }
        g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

// The first showing node under `node` that is called `name` and gives `role`, with a reference
// the caller drops; none where there is no such node.
AtspiAccessible* find(AtspiAccessible* node, int depth, const QString& name, const QString& role) {
    if (depth > deepest)
        return nullptr;
    atspi_accessible_clear_cache(node);
    AtspiStateSet* states = atspi_accessible_get_state_set(node);
    const bool onScreen = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states)
        g_object_unref(states);
    if (depth > 0 && !onScreen)
        return nullptr;
    if (depth > 0) {
        Shown shown;
        readInto(node, shown);
        if (shown.name == name && shown.role == role)
            return static_cast<AtspiAccessible*>(g_object_ref(node));
    }
    GError* error = nullptr;
    const int children = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (int index = 0; index < children; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, &error);
        g_clear_error(&error);
        if (!child)
            continue;
        AtspiAccessible* found = find(child, depth + 1, name, role);
        g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

// The application `pid` as the bus shows it, with a reference the caller drops.
AtspiAccessible* applicationOf(pid_t pid) {
    static const bool connected = atspi_init() >= 0;
    if (!connected)
        return nullptr;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    AtspiAccessible* found = nullptr;
    GError* error = nullptr;
    const int applications = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (int index = 0; index < applications && !found; ++index) {
        AtspiAccessible* application = atspi_accessible_get_child_at_index(desktop, index, &error);
        g_clear_error(&error);
        if (!application)
            continue;
        const guint owner = atspi_accessible_get_process_id(application, &error);
        g_clear_error(&error);
        if (pid_t(owner) == pid)
            found = application;
        else
            g_object_unref(application);
    }
    g_object_unref(desktop);
    return found;
}

} // namespace

bool act(pid_t pid, const QString& name, const QString& role, const QString& action) {
    AtspiAccessible* application = applicationOf(pid);
    if (!application)
        return false;
    atspi_accessible_clear_cache(application);
    AtspiAccessible* item = find(application, 0, name, role);
    g_object_unref(application);
    if (!item)
        return false;
    bool done = false;
    if (AtspiAction* actions = atspi_accessible_get_action_iface(item)) {
        GError* error = nullptr;
        const int count = atspi_action_get_n_actions(actions, &error);
        g_clear_error(&error);
        for (int index = 0; index < count && !done; ++index) {
            if (taken(atspi_action_get_action_name(actions, index, &error), error) != action)
                continue;
            error = nullptr;
            done = atspi_action_do_action(actions, index, &error);
            g_clear_error(&error);
        }
        g_object_unref(actions);
    }
    g_object_unref(item);
    return done;
}

std::vector<Shown> showing(pid_t pid) {
    return listed(pid, false);
}

std::vector<Shown> everything(pid_t pid) {
    return listed(pid, true);
}

bool showsText(pid_t pid, const QString& words) {
    for (const auto& item : showing(pid))
        if (item.text.contains(words, Qt::CaseInsensitive))
            return true;
    return false;
}

std::optional<Shown> named(const std::vector<Shown>& shown, const QString& name,
                           const QString& role) {
    for (const auto& item : shown)
        if (item.name == name && !item.frame.isEmpty() && (role.isEmpty() || item.role == role))
            return item;
    return std::nullopt;
}

std::optional<Shown> usable(const std::vector<Shown>& shown, const QString& name) {
    for (const auto& item : shown)
        if (item.name == name && item.enabled && !item.frame.isEmpty())
            return item;
    return std::nullopt;
}

Heard::Heard(pid_t pid, const QStringList& kinds)
    : shared(std::make_shared<Shared>()), kinds(kinds) {
    static const bool connected = atspi_init() >= 0;
    if (!connected)
        return;
    shared->pid = pid;
    // The listener keeps its own hold on what it reports into, for events that come while it goes.
    auto* kept = new std::shared_ptr<Shared>(shared);
    listener = atspi_event_listener_new(
        [](AtspiEvent* event, void* data) {
            received(event, data);
            g_boxed_free(ATSPI_TYPE_EVENT, event);
        },
        kept, [](void* data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
    for (const QString& kind : kinds) {
        GError* error = nullptr;
        atspi_event_listener_register(static_cast<AtspiEventListener*>(listener),
                                      kind.toUtf8().constData(), &error);
        g_clear_error(&error);
    }
}

Heard::~Heard() {
    if (!listener)
        return;
    for (const QString& kind : kinds) {
        GError* error = nullptr;
        atspi_event_listener_deregister(static_cast<AtspiEventListener*>(listener),
                                        kind.toUtf8().constData(), &error);
        g_clear_error(&error);
    }
    g_object_unref(listener);
}

void Heard::received(void* raw, void* data) {
    auto* event = static_cast<AtspiEvent*>(raw);
    Shared& into = **static_cast<std::shared_ptr<Shared>*>(data);
    if (!event->source)
        return;
    GError* error = nullptr;
    const guint owner = atspi_accessible_get_process_id(event->source, &error);
    g_clear_error(&error);
    if (pid_t(owner) != into.pid)
        return;
    Event heard;
    heard.kind = QString::fromUtf8(event->type);
    heard.role = taken(atspi_accessible_get_role_name(event->source, &error), error);
    error = nullptr;
    heard.name = taken(atspi_accessible_get_name(event->source, &error), error);
    if (G_VALUE_HOLDS_STRING(&event->any_data))
        heard.words = QString::fromUtf8(g_value_get_string(&event->any_data));
    std::lock_guard guard(into.lock);
    into.events.push_back(heard);
}

std::vector<Heard::Event> Heard::events() {
    // Where no other thread runs the library's loop, its waiting events are taken in here.
    if (g_main_context_acquire(nullptr)) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_main_context_release(nullptr);
    }
    std::lock_guard guard(shared->lock);
    return shared->events;
}

void Heard::clear() {
    events();
    std::lock_guard guard(shared->lock);
    shared->events.clear();
}

} // namespace AccessibleTree
