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

void visit(AtspiAccessible* node, int depth, bool hiddenToo, std::vector<Shown>& found) {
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
        found.push_back(shown);
    }
    GError* error = nullptr;
    const int children = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (int index = 0; index < children; ++index) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, index, &error);
        g_clear_error(&error);
        if (child) {
            visit(child, depth + 1, hiddenToo, found);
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

} // namespace AccessibleTree
