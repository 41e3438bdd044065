#include "Platform/Linux/AtspiAccessibility.h"

#include "Platform/Linux/AccessibilityStatus.h"
#include "Platform/Linux/AtspiConnection.h"
#include "Platform/Linux/AtspiThread.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <atspi/atspi.h>
#include <cmath>
#include <cstring>
#include <dbus/dbus.h>
#include <functional>
#include <ranges>
#include <unistd.h>

namespace Platform::Linux {

namespace {

// The platform's default messaging time-out, in seconds.
constexpr float defaultTimeout = 6.0f;
// The least time a call waits for its turn on the library's thread.
constexpr double leastStartLimit = 0.25;
// Set on the system-wide element, the time-out of every element that has none of its own.
std::atomic<float> systemTimeout = 0;

// The time-out of every element that has none of its own.
float sharedTimeout() {
    const float system = systemTimeout;
    return system > 0 ? system : defaultTimeout;
}

// libatspi has one time-out for every call, so each call sets its own first.
void setLibraryTimeout(float seconds) {
    const int milliseconds = std::max(1, int(std::lround(seconds * 1000)));
    atspi_set_timeout(milliseconds, std::max(milliseconds, 1000));
}

using Object = std::shared_ptr<AtspiAccessible>;

Object adopt(AtspiAccessible* accessible) {
    if (!accessible)
        return nullptr;
    AtspiConnection::remember(accessible);
    return Object(accessible, [](AtspiAccessible* held) {
        AtspiThread::post([held] { g_object_unref(held); });
    });
}

template <class Interface> std::shared_ptr<Interface> adoptInterface(Interface* iface) {
    if (!iface)
        return nullptr;
    return std::shared_ptr<Interface>(
        iface, [](Interface* held) { AtspiThread::post([held] { g_object_unref(held); }); });
}

// A D-Bus failure as the platform's error code.
int errorCode(GError* error) {
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return answerCode(message);
}

QString text(gchar* owned) {
    const QString value = QString::fromUtf8(owned ? owned : "");
    g_free(owned);
    return value;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states)
        return false;
    const bool held = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return held;
}

struct Children {
    int error = AXError::success;
    std::vector<Object> list;
};

Children childrenOf(AtspiAccessible* accessible) {
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(accessible, &error);
    if (error)
        return {errorCode(error), {}};
    Children children;
    for (int index = 0; index < count; ++index) {
        GError* childError = nullptr;
        Object child = adopt(atspi_accessible_get_child_at_index(accessible, index, &childError));
        if (childError)
            return {errorCode(childError), {}};
        if (child)
            children.list.push_back(child);
    }
    return children;
}

bool matches(AtspiAccessible* accessible, std::initializer_list<AtspiStateType> allStates,
             std::optional<AtspiRole> role) {
    if (role && atspi_accessible_get_role(accessible, nullptr) != *role)
        return false;
    return std::all_of(allStates.begin(), allStates.end(),
                       [&](AtspiStateType state) { return hasState(accessible, state); });
}

// Toolkits without the Collection interface (Qt) are searched by walking their tree, in the
// same canonical order and within a bound, for a window's tree is small.
Object firstMatchByWalk(AtspiAccessible* root, std::initializer_list<AtspiStateType> allStates,
                        std::optional<AtspiRole> role) {
    constexpr int walkLimit = 2000;
    std::vector<Object> stack;
    for (auto& child : childrenOf(root).list | std::views::reverse)
        stack.push_back(child);
    for (int visited = 0; !stack.empty() && visited < walkLimit; ++visited) {
        Object current = stack.back();
        stack.pop_back();
        if (matches(current.get(), allStates, role))
            return current;
        for (auto& child : childrenOf(current.get()).list | std::views::reverse)
            stack.push_back(child);
    }
    return nullptr;
}

// The first descendant below `root` in all of `allStates` and, when given, of `role`.
Object firstMatch(AtspiAccessible* root, std::initializer_list<AtspiStateType> allStates,
                  std::optional<AtspiRole> role) {
    auto collection = adoptInterface(atspi_accessible_get_collection_iface(root));
    if (!collection)
        return firstMatchByWalk(root, allStates, role);
    GArray* states = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    for (AtspiStateType state : allStates)
        g_array_append_val(states, state);
    AtspiStateSet* stateSet = atspi_state_set_new(states);
    g_array_free(states, TRUE);
    GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    if (role)
        g_array_append_val(roles, *role);
    AtspiMatchRule* rule = atspi_match_rule_new(
        stateSet, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL, roles,
        ATSPI_Collection_MATCH_ANY, nullptr, ATSPI_Collection_MATCH_ALL, FALSE);
    GError* error = nullptr;
    GArray* found = atspi_collection_get_matches(
        collection.get(), rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE, &error);
    g_object_unref(rule);
    g_object_unref(stateSet);
    g_array_free(roles, TRUE);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    Object match;
    if (found && found->len > 0)
        match = adopt(g_array_index(found, AtspiAccessible*, 0));
    for (guint index = 1; found && index < found->len; ++index)
        g_object_unref(g_array_index(found, AtspiAccessible*, index));
    if (found)
        g_array_free(found, TRUE);
    return match;
}

// On the library's thread only.
bool connected() {
    return AtspiConnection::connected(accessibilityBusAnswers);
}

std::optional<pid_t> processOf(AtspiAccessible* accessible) {
    GError* error = nullptr;
    const guint pid = atspi_accessible_get_process_id(accessible, &error);
    if (error) {
        g_error_free(error);
        return std::nullopt;
    }
    return pid_t(pid);
}

// The applications on the accessibility bus but this one. With assistive technologies on, our
// own widgets are there too, answered on the main thread, which waits for these calls: asking
// them would stall every capture until the bus gave up.
std::vector<Object> applications() {
    if (!connected())
        return {};
    Object desktop = adopt(atspi_get_desktop(0));
    if (!desktop)
        return {};
    std::vector<Object> others;
    for (Object& app : childrenOf(desktop.get()).list)
        if (processOf(app.get()) != getpid())
            others.push_back(std::move(app));
    return others;
}

// The window of an application that has the keyboard.
Object activeWindow(AtspiAccessible* app) {
    for (const Object& window : childrenOf(app).list)
        if (hasState(window.get(), ATSPI_STATE_ACTIVE))
            return window;
    return nullptr;
}

// The element with the keyboard focus in an application's active window. GTK clears the
// focused state of a text view when one of its menu items is activated through AT-SPI (the
// Paste menu of a delivery), although the keyboard stays there; then the window's first
// editable field that can take the focus stands in.
Object focusedIn(AtspiAccessible* app) {
    Object window = activeWindow(app);
    if (!window)
        return nullptr;
    if (Object focused = firstMatch(window.get(), {ATSPI_STATE_FOCUSED}, std::nullopt))
        return focused;
    return firstMatch(window.get(),
                      {ATSPI_STATE_EDITABLE, ATSPI_STATE_FOCUSABLE, ATSPI_STATE_SHOWING},
                      std::nullopt);
}

Object focusedApplication() {
    for (const Object& app : applications())
        if (activeWindow(app.get()))
            return app;
    return nullptr;
}

// A position in UTF-16 units as AT-SPI's character offset, and back.
int characterOffset(const QString& whole, long units) {
    return int(whole.left(units).toUcs4().size());
}
long unitOffset(const QString& whole, int characters) {
    const auto codePoints = whole.toUcs4();
    return long(QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                                  std::min<qsizetype>(characters, codePoints.size()))
                    .size());
}

class Element : public AXElement {
public:
    enum class Kind { systemWide, application, node, menuTitle, systemMenu };

    Element(Kind kind, Object accessible, std::optional<pid_t> pid = std::nullopt)
        : kind(kind), accessible(std::move(accessible)), owner(pid) {}

    AXResult copyAttributeValue(const QString& attribute) override;
    AXResult copyParameterizedAttributeValue(const QString& attribute,
                                             const AXValue& parameter) override;
    QStringList copyActionNames() override;
    int performAction(const QString& action) override;
    int setMessagingTimeout(float seconds) override;
    int getPid(pid_t& pid) override;
    int setAttributeValue(const QString& attribute, const AXValue& value) override;
    bool isEqual(const AXElement& other) const override;

private:
    float effectiveTimeout() const;
    void applyTimeout() const;
    // Runs `call` on the library's thread; `late` is the answer when it could not start in time.
    template <class Answer> Answer onLibrary(Answer late, const std::function<Answer()>& call);
    AXResult attributeValue(const QString& attribute);
    AXResult parameterizedValue(const QString& attribute, const AXValue& parameter);
    int press();
    AXResult systemWideAttribute(const QString& attribute);
    AXResult applicationAttribute(const QString& attribute);
    AXResult nodeAttribute(const QString& attribute);
    AXResult children();
    AXResult fullText(QString& whole);
    AXResult selectedRange();
    AXResult value();
    AXResult shortcut(bool modifiers);
    AXResult role();
    AXResult window();
    AXResult position();
    int setNodeAttribute(const QString& attribute, const AXValue& value);

    Kind kind;
    Object accessible;
    std::optional<pid_t> owner;
    float timeout = 0;
};

AXElementRef make(Element::Kind kind, Object accessible) {
    return std::make_shared<Element>(kind, std::move(accessible));
}

float Element::effectiveTimeout() const {
    return timeout > 0 ? timeout : sharedTimeout();
}

void Element::applyTimeout() const {
    setLibraryTimeout(effectiveTimeout());
}

template <class Answer>
Answer Element::onLibrary(Answer late, const std::function<Answer()>& call) {
    // A caller waits for its turn at most as long as it would wait for an answer.
    const double startLimit = std::max(double(effectiveTimeout()), leastStartLimit);
    Answer answer = late;
    AtspiThread::run([&] { answer = call(); }, startLimit);
    return answer;
}

int Element::setMessagingTimeout(float seconds) {
    if (seconds < 0)
        return AXError::illegalArgument;
    if (kind == Kind::systemWide)
        systemTimeout = seconds;
    else
        timeout = seconds;
    return AXError::success;
}

int Element::getPid(pid_t& pid) {
    if (owner) {
        pid = *owner;
        return AXError::success;
    }
    if (!accessible)
        return AXError::invalidUIElement;
    const auto process = onLibrary<std::optional<pid_t>>(std::nullopt, [this] {
        applyTimeout();
        return processOf(accessible.get());
    });
    if (!process)
        return AXError::cannotComplete;
    pid = *process;
    return AXError::success;
}

// An application's whole-tree switches are the bus's, not the application's.
std::optional<AXResult> treeSwitch(const QString& attribute) {
    if (attribute == AXName::enhancedUserInterface)
        return AXResult{AXError::success, false};
    if (attribute != AXName::manualAccessibility)
        return std::nullopt;
    const auto enabled = AccessibilityStatus::isEnabled();
    if (!enabled)
        return AXResult{AXError::cannotComplete, {}};
    return AXResult{AXError::success, *enabled};
}

AXResult Element::copyAttributeValue(const QString& attribute) {
    if (kind == Kind::application)
        if (auto answer = treeSwitch(attribute))
            return *answer;
    return onLibrary<AXResult>({AXError::cannotComplete, {}},
                               [&] { return attributeValue(attribute); });
}

AXResult Element::attributeValue(const QString& attribute) {
    if (!connected())
        return {AXError::apiDisabled, {}};
    applyTimeout();
    switch (kind) {
    case Kind::systemWide:
        return systemWideAttribute(attribute);
    case Kind::application:
        return applicationAttribute(attribute);
    case Kind::systemMenu:
        if (attribute == AXName::children)
            return {AXError::success, QList<AXElementRef>{}};
        return {AXError::noValue, {}};
    case Kind::menuTitle:
        if (attribute == AXName::children)
            return {AXError::success, QList<AXElementRef>{make(Kind::node, accessible)}};
        break;
    case Kind::node:
        break;
    }
    return nodeAttribute(attribute);
}

AXResult Element::systemWideAttribute(const QString& attribute) {
    if (attribute == AXName::focusedApplication) {
        Object app = focusedApplication();
        if (!app)
            return {AXError::noValue, {}};
        return {AXError::success, AXElementRef(std::make_shared<Element>(Kind::application, app))};
    }
    if (attribute == AXName::focusedUIElement) {
        Object app = focusedApplication();
        Object focused = app ? focusedIn(app.get()) : nullptr;
        if (!focused)
            return {AXError::noValue, {}};
        return {AXError::success, make(Kind::node, focused)};
    }
    return {AXError::attributeUnsupported, {}};
}

AXResult Element::applicationAttribute(const QString& attribute) {
    // An application that is not on the bus exposes nothing.
    if (!accessible)
        return {AXError::attributeUnsupported, {}};
    if (attribute == AXName::focusedWindow) {
        Object window = activeWindow(accessible.get());
        if (!window)
            return {AXError::noValue, {}};
        return {AXError::success, make(Kind::node, window)};
    }
    if (attribute == AXName::focusedUIElement) {
        Object focused = focusedIn(accessible.get());
        if (!focused)
            return {AXError::noValue, {}};
        return {AXError::success, make(Kind::node, focused)};
    }
    if (attribute == AXName::menuBar) {
        Object window = activeWindow(accessible.get());
        std::vector<Object> windows =
            window ? std::vector<Object>{window} : childrenOf(accessible.get()).list;
        for (const Object& candidate : windows)
            if (Object bar = firstMatch(candidate.get(), {}, ATSPI_ROLE_MENU_BAR))
                return {AXError::success, make(Kind::node, bar)};
        return {AXError::noValue, {}};
    }
    return nodeAttribute(attribute);
}

AXResult Element::children() {
    const Children found = childrenOf(accessible.get());
    if (found.error != AXError::success)
        return {found.error, {}};
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible.get(), &error);
    if (error)
        return {errorCode(error), {}};
    QList<AXElementRef> list;
    const bool menuBar = role == ATSPI_ROLE_MENU_BAR;
    if (menuBar)
        list.append(make(Kind::systemMenu, nullptr));
    for (const Object& child : found.list)
        list.append(make(menuBar ? Kind::menuTitle : Kind::node, child));
    return {AXError::success, list};
}

AXResult Element::fullText(QString& whole) {
    auto textIface = adoptInterface(atspi_accessible_get_text_iface(accessible.get()));
    if (!textIface)
        return {AXError::attributeUnsupported, {}};
    GError* error = nullptr;
    gchar* contents = atspi_text_get_text(textIface.get(), 0, -1, &error);
    if (error)
        return {errorCode(error), {}};
    whole = text(contents);
    return {AXError::success, whole};
}

AXResult Element::selectedRange() {
    auto textIface = adoptInterface(atspi_accessible_get_text_iface(accessible.get()));
    if (!textIface)
        return {AXError::attributeUnsupported, {}};
    GError* error = nullptr;
    int start = atspi_text_get_caret_offset(textIface.get(), &error);
    if (error)
        return {errorCode(error), {}};
    if (start < 0)
        return {AXError::noValue, {}};
    int end = start;
    if (atspi_text_get_n_selections(textIface.get(), nullptr) > 0) {
        if (AtspiRange* selection = atspi_text_get_selection(textIface.get(), 0, nullptr)) {
            start = std::min(selection->start_offset, selection->end_offset);
            end = std::max(selection->start_offset, selection->end_offset);
            g_free(selection);
        }
    }
    QString whole;
    if (const AXResult read = fullText(whole); !read.ok())
        return read;
    const long location = unitOffset(whole, start);
    return {AXError::success, AXRange{location, unitOffset(whole, end) - location}};
}

AXResult Element::value() {
    QString whole;
    const AXResult read = fullText(whole);
    if (read.error != AXError::attributeUnsupported)
        return read;
    auto valueIface = adoptInterface(atspi_accessible_get_value_iface(accessible.get()));
    if (!valueIface)
        return {AXError::attributeUnsupported, {}};
    GError* error = nullptr;
    const double current = atspi_value_get_current_value(valueIface.get(), &error);
    if (error)
        return {errorCode(error), {}};
    return {AXError::success, current};
}

AXResult Element::shortcut(bool modifiers) {
    auto action = adoptInterface(atspi_accessible_get_action_iface(accessible.get()));
    if (!action)
        return {AXError::noValue, {}};
    GError* error = nullptr;
    const QString binding = text(atspi_action_get_key_binding(action.get(), 0, &error));
    if (error)
        return {errorCode(error), {}};
    const MenuShortcut found = menuShortcut(binding);
    if (!found.key)
        return {AXError::noValue, {}};
    if (modifiers)
        return {AXError::success, double(*found.modifiers)};
    return {AXError::success, *found.key};
}

// The roles that have a name of the platform's own; any other keeps AT-SPI's name.
std::optional<QString> platformRole(AtspiAccessible* accessible, AtspiRole role) {
    switch (role) {
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
        return "AXStaticText";
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
        return hasState(accessible, ATSPI_STATE_MULTI_LINE) ? "AXTextArea" : "AXTextField";
    case ATSPI_ROLE_HEADING:
        return "AXHeading";
    case ATSPI_ROLE_LINK:
        return "AXLink";
    case ATSPI_ROLE_TABLE_CELL:
        return "AXCell";
    default:
        return std::nullopt;
    }
}

AXResult Element::role() {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible.get(), &error);
    if (error)
        return {errorCode(error), {}};
    if (const auto named = platformRole(accessible.get(), role))
        return {AXError::success, *named};
    const QString name = text(atspi_accessible_get_role_name(accessible.get(), &error));
    if (error)
        return {errorCode(error), {}};
    return {AXError::success, name};
}

// The top-level window that holds the element: the ancestor whose parent is the application.
AXResult Element::window() {
    Object current = accessible;
    for (int depth = 0; current && depth < 64; ++depth) {
        GError* error = nullptr;
        Object parent = adopt(atspi_accessible_get_parent(current.get(), &error));
        if (error)
            return {errorCode(error), {}};
        if (!parent)
            break;
        const AtspiRole role = atspi_accessible_get_role(parent.get(), &error);
        if (error)
            return {errorCode(error), {}};
        if (role == ATSPI_ROLE_APPLICATION)
            return {AXError::success, make(Kind::node, current)};
        current = parent;
    }
    return {AXError::noValue, {}};
}

AXResult Element::nodeAttribute(const QString& attribute) {
    GError* error = nullptr;
    if (attribute == AXName::title) {
        const QString name = text(atspi_accessible_get_name(accessible.get(), &error));
        if (error)
            return {errorCode(error), {}};
        return {AXError::success, name.trimmed()};
    }
    if (attribute == AXName::description) {
        const QString description =
            text(atspi_accessible_get_description(accessible.get(), &error));
        if (error)
            return {errorCode(error), {}};
        return {AXError::success, description};
    }
    if (attribute == AXName::role)
        return role();
    if (attribute == AXName::window)
        return window();
    if (attribute == AXName::position)
        return position();
    if (attribute == AXName::children)
        return children();
    if (attribute == AXName::value)
        return value();
    if (attribute == AXName::selectedTextRange)
        return selectedRange();
    if (attribute == AXName::enabled)
        return {AXError::success, hasState(accessible.get(), ATSPI_STATE_ENABLED) &&
                                      hasState(accessible.get(), ATSPI_STATE_SENSITIVE)};
    if (attribute == AXName::menuItemCmdChar)
        return shortcut(false);
    if (attribute == AXName::menuItemCmdModifiers)
        return shortcut(true);
    return {AXError::attributeUnsupported, {}};
}

AXResult Element::position() {
    auto component = adoptInterface(atspi_accessible_get_component_iface(accessible.get()));
    if (!component)
        return {AXError::attributeUnsupported, {}};
    GError* error = nullptr;
    AtspiPoint* point =
        atspi_component_get_position(component.get(), ATSPI_COORD_TYPE_SCREEN, &error);
    if (error)
        return {errorCode(error), {}};
    if (!point)
        return {AXError::noValue, {}};
    const AXPoint found{double(point->x), double(point->y)};
    g_free(point);
    return {AXError::success, found};
}

int Element::setAttributeValue(const QString& attribute, const AXValue& value) {
    if (kind == Kind::application) {
        // No toolkit here has a second switch: the enhanced interface maps to nothing.
        if (attribute != AXName::manualAccessibility)
            return AXError::attributeUnsupported;
        const bool* on = std::get_if<bool>(&value);
        if (!on)
            return AXError::illegalArgument;
        return AccessibilityStatus::setEnabled(*on) ? AXError::success : AXError::cannotComplete;
    }
    if (kind != Kind::node || !accessible)
        return AXError::attributeUnsupported;
    return onLibrary<int>(AXError::cannotComplete,
                          [&] { return setNodeAttribute(attribute, value); });
}

int Element::setNodeAttribute(const QString& attribute, const AXValue& value) {
    if (!connected())
        return AXError::apiDisabled;
    applyTimeout();
    GError* error = nullptr;
    bool done = false;
    if (attribute == AXName::value) {
        const QString* text = std::get_if<QString>(&value);
        if (!text)
            return AXError::illegalArgument;
        auto editable = adoptInterface(atspi_accessible_get_editable_text_iface(accessible.get()));
        if (!editable)
            return AXError::attributeUnsupported;
        done = atspi_editable_text_set_text_contents(editable.get(), text->toUtf8().constData(),
                                                     &error);
    } else if (attribute == AXName::focused) {
        const bool* on = std::get_if<bool>(&value);
        if (!on)
            return AXError::illegalArgument;
        // Focus can be taken, not given away.
        if (!*on)
            return AXError::attributeUnsupported;
        auto component = adoptInterface(atspi_accessible_get_component_iface(accessible.get()));
        if (!component)
            return AXError::attributeUnsupported;
        done = atspi_component_grab_focus(component.get(), &error);
    } else {
        return AXError::attributeUnsupported;
    }
    if (error)
        return errorCode(error);
    return answerCode(std::nullopt, done);
}

// One element on the bus is one object path of one connection, however many references
// stand for it.
bool Element::isEqual(const AXElement& other) const {
    const auto* element = dynamic_cast<const Element*>(&other);
    if (!element || element->kind != kind)
        return false;
    if (!accessible || !element->accessible)
        return !accessible && !element->accessible && owner == element->owner;
    const AtspiObject& mine = accessible->parent;
    const AtspiObject& theirs = element->accessible->parent;
    if (!mine.app || !theirs.app || !mine.path || !theirs.path || !mine.app->bus_name ||
        !theirs.app->bus_name)
        return accessible == element->accessible;
    return std::strcmp(mine.path, theirs.path) == 0 &&
           std::strcmp(mine.app->bus_name, theirs.app->bus_name) == 0;
}

AXResult Element::copyParameterizedAttributeValue(const QString& attribute,
                                                  const AXValue& parameter) {
    return onLibrary<AXResult>({AXError::cannotComplete, {}},
                               [&] { return parameterizedValue(attribute, parameter); });
}

AXResult Element::parameterizedValue(const QString& attribute, const AXValue& parameter) {
    if (!connected())
        return {AXError::apiDisabled, {}};
    const AXRange* range = std::get_if<AXRange>(&parameter);
    if (attribute != AXName::stringForRange || !accessible || kind != Kind::node)
        return {AXError::attributeUnsupported, {}};
    if (!range || range->location < 0 || range->length < 0)
        return {AXError::illegalArgument, {}};
    applyTimeout();
    QString whole;
    if (const AXResult read = fullText(whole); !read.ok())
        return read;
    if (range->location + range->length > whole.size())
        return {AXError::illegalArgument, {}};
    // Whole characters only: a range that splits a surrogate pair is widened.
    const int first = characterOffset(whole, range->location);
    const int last = characterOffset(whole, range->location + range->length);
    const long from = unitOffset(whole, first);
    return {AXError::success, whole.mid(from, unitOffset(whole, last) - from)};
}

QStringList Element::copyActionNames() {
    if (!accessible || kind != Kind::node)
        return {};
    return onLibrary<QStringList>({}, [this]() -> QStringList {
        applyTimeout();
        auto action = adoptInterface(atspi_accessible_get_action_iface(accessible.get()));
        if (!action || atspi_action_get_n_actions(action.get(), nullptr) <= 0)
            return {};
        return {AXName::press};
    });
}

int Element::performAction(const QString& name) {
    if (name != AXName::press || !accessible || kind != Kind::node)
        return AXError::actionUnsupported;
    return onLibrary<int>(AXError::cannotComplete, [this] { return press(); });
}

int Element::press() {
    if (!connected())
        return AXError::apiDisabled;
    applyTimeout();
    auto action = adoptInterface(atspi_accessible_get_action_iface(accessible.get()));
    // Disabled items expose no action.
    if (!action || atspi_action_get_n_actions(action.get(), nullptr) <= 0)
        return AXError::actionUnsupported;
    GError* error = nullptr;
    const bool done = atspi_action_do_action(action.get(), 0, &error);
    if (error)
        return errorCode(error);
    return answerCode(std::nullopt, done);
}

} // namespace

// GTK exposes its applications on the bus even when the bus's own "IsEnabled" reads false, so
// the bus answering is what counts. libdbus guards its shared session connection itself, so any
// thread may ask.
bool accessibilityBusAnswers() {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* session = dbus_bus_get(DBUS_BUS_SESSION, &error);
    if (!session) {
        dbus_error_free(&error);
        return false;
    }
    const bool answers = dbus_bus_name_has_owner(session, "org.a11y.Bus", &error);
    dbus_error_free(&error);
    dbus_connection_unref(session);
    return answers;
}

int answerCode(const std::optional<QString>& dbusError, bool done) {
    if (dbusError) {
        const QString message = dbusError->toLower();
        if (message.contains("noreply") || message.contains("timeout") ||
            message.contains("did not receive a reply") || message.contains("timed out"))
            return AXError::cannotComplete;
        return AXError::failure;
    }
    // An application that answers in time but did not do the action has refused it: nothing
    // will happen later, so this is no time-out.
    return done ? AXError::success : AXError::failure;
}

MenuShortcut menuShortcut(const QString& keyBinding) {
    const QString accelerator = keyBinding.section(';', 2, 2);
    static const QRegularExpression modifierPattern("<([^>]+)>");
    QString key = accelerator;
    key.remove(modifierPattern);
    if (key.size() != 1)
        return {};
    bool primary = false;
    long modifiers = 0;
    auto found = modifierPattern.globalMatch(accelerator);
    while (found.hasNext()) {
        const QString name = found.next().captured(1).toLower();
        if (name == "primary" || name == "control" || name == "ctrl" || name == "ctl")
            primary = true;
        else if (name == "shift")
            modifiers |= 1;
        else if (name == "alt" || name == "mod1")
            modifiers |= 2;
        else if (name == "super" || name == "meta" || name == "mod4")
            modifiers |= 4;
    }
    if (!primary)
        modifiers |= 8;
    return {key.toUpper(), modifiers};
}

bool AtspiAccessibility::isProcessTrusted() {
    if (!accessibilityBusAnswers())
        return false;
    bool up = false;
    AtspiThread::run([&] { up = connected(); }, defaultTimeout);
    return up;
}

std::optional<bool> AtspiAccessibility::applicationsExposed() {
    return AccessibilityStatus::isEnabled();
}

bool AtspiAccessibility::exposeApplications() {
    return AccessibilityStatus::setEnabled(true);
}

AXElementRef AtspiAccessibility::systemWide() {
    return make(Element::Kind::systemWide, nullptr);
}

AXElementRef AtspiAccessibility::application(pid_t pid) {
    Object found;
    AtspiThread::run(
        [&] {
            setLibraryTimeout(sharedTimeout());
            for (const Object& app : applications())
                if (processOf(app.get()) == pid) {
                    found = app;
                    return;
                }
        },
        defaultTimeout);
    return std::make_shared<Element>(Element::Kind::application, found, pid);
}

} // namespace Platform::Linux
