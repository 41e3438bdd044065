#include "Platform/Linux/AtspiAccessibility.h"

#include "Platform/Linux/AccessibilityStatus.h"
#include "Platform/Linux/AtspiBudget.h"
#include "Platform/Linux/AtspiConnection.h"
#include "Platform/Linux/AtspiFocus.h"
#include "Platform/Linux/AtspiRefs.h"
#include "Platform/Linux/AtspiSilence.h"
#include "Platform/Linux/AtspiThread.h"
#include "Platform/Linux/AtspiWalkNode.h"
#include "Platform/Linux/CaretView.h"
#include "Runtime/Regex.h"

#include <algorithm>
#include <atomic>
#include <atspi/atspi.h>
#include <cstring>
#include <dbus/dbus.h>
#include <functional>
#include <unistd.h>

namespace Platform::Linux {

namespace {

using namespace AtspiRefs;

// The platform's default messaging time-out, in seconds.
constexpr float defaultTimeout = 6.0f;
// The least time a call waits for its turn on the library's thread.
constexpr double leastStartLimit = 0.25;
// How long past its budget a caller waits for a job: the last call may have begun just before
// the deadline, and the library gives an application it met less than a second ago a second.
constexpr double finishGrace = 1.0;
// The longest a caller waits for the connection to the bus to be made or checked.
constexpr double connectLimit = 2.0;
// Set on the system-wide element, the time-out of every element that has none of its own.
std::atomic<float> systemTimeout = 0;

// The time-out of every element that has none of its own.
float sharedTimeout() {
    const float system = systemTimeout;
    return system > 0 ? system : defaultTimeout;
}

// Runs `job` on the library's thread within the budget of calls of `timeout` seconds each; its
// caller waits for its turn at most as long as it would wait for an answer, and then for the job
// as long as its budget allows. Nothing when the job did not end in that time.
template <class Answer>
std::optional<Answer> runBudgeted(float timeout, std::function<Answer()> job) {
    const double startLimit = std::max(double(timeout), leastStartLimit);
    const double finishLimit = AtspiBudget::budgetFor(timeout) + timeout + finishGrace;
    return AtspiThread::call<Answer>(
        [timeout, job = std::move(job)] {
            AtspiBudget::Scope budget(timeout);
            return job();
        },
        startLimit, finishLimit);
}

// Whether an object is one the walks take: of `role` when one is given, in all of `allStates`.
bool matches(AtspiWalkNode& node, std::initializer_list<AtspiStateType> allStates,
             std::optional<AtspiRole> role) {
    if (!std::all_of(allStates.begin(), allStates.end(),
                     [&](AtspiStateType state) { return node.held(state); }))
        return false;
    return !role || atspi_accessible_get_role(node.object().get(), nullptr) == *role;
}

// The first descendant below `root` in all of `allStates` and, when given, of `role`, found by a
// walk within its bounds. The bus's own search (Collection's GetMatches) is never asked: the
// application runs it to its end, through every cell of a sheet that reports 2147483647 of them,
// however soon our side gives up.
Object firstMatch(const Object& root, std::initializer_list<AtspiStateType> allStates,
                  std::optional<AtspiRole> role) {
    return findBelow(root, [&](AtspiWalkNode& node, const WalkStates&) {
        return matches(node, allStates, role);
    });
}

// On the library's thread only.
bool connected() {
    if (!AtspiConnection::connected(accessibilityBusAnswers))
        return false;
    AtspiFocus::listen();
    return true;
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
    for (Object& app : childrenOf(desktop).list)
        if (processOf(app.get()) != getpid())
            others.push_back(std::move(app));
    return others;
}

// The window of an application that has the keyboard.
Object activeWindow(const Object& app) {
    for (const Object& window : childrenOf(app).list)
        if (hasState(window.get(), ATSPI_STATE_ACTIVE))
            return window;
    return nullptr;
}

// Whether the object that last took the keyboard in its application still has it: it is on
// screen and still marked focused, or takes text (GTK clears the focused state of a text view
// when one of its menu items is activated through AT-SPI, the Paste menu of a delivery, although
// the keyboard stays there).
bool stillHasKeyboard(const Object& taken) {
    AtspiWalkNode node(taken);
    const WalkStates states = node.states();
    if (states.defunct || !states.showing)
        return false;
    return states.focused || node.takesText();
}

// The object the focus events last named in the application, but for its menus: a menu opened
// by the user or by a delivery's Paste item gives the keyboard back to where it was when it
// closes, and LibreOffice says nothing of it then.
Object keyboardTaker(const Object& app) {
    for (const Object& taken : AtspiFocus::lastFocused(app.get()))
        if (!isMenu(taken.get()))
            return taken;
    return nullptr;
}

// The field inside a container that took the keyboard: the one below it marked focused, else a
// child of it on screen that takes text. LibreOffice names its formula bar's panel, and leaves
// the bar's paragraph, which has the caret, unmarked.
Object fieldBelow(const Object& container) {
    if (AtspiWalkNode(container).states().managesDescendants)
        return nullptr;
    if (Object focused = focusedBelow(container); focused && AtspiWalkNode(focused).takesText())
        return focused;
    for (const Object& child : childrenOf(container).list) {
        AtspiWalkNode node(child);
        if (node.states().showing && node.takesText() && !node.isMenu())
            return child;
    }
    return nullptr;
}

// The element with the keyboard in an application's active window: the object the focus events
// named last, else the one its tree marks focused, else, when a Paste menu item cleared the
// focused state, the object the focus events named last all the same, or where none did, the
// window's first editable field that can take the focus.
Object focusedIn(const Object& app) {
    Object window = activeWindow(app);
    if (!window)
        return nullptr;
    Object taken = keyboardTaker(app);
    if (taken) {
        const bool holds = stillHasKeyboard(taken);
        if (holds && AtspiWalkNode(taken).takesText())
            return taken;
        // A container's field has the keys whatever the container's own states say: LibreOffice
        // marks its formula bar's panel neither focused nor on screen.
        if (Object field = fieldBelow(taken))
            return field;
        // Qt may name an item of a list beside an editor focused as the user types (Kate: a
        // table cell), while the keyboard stays in the editor, which the tree still marks
        // focused.
        if (holds) {
            if (Object focused = focusedBelow(window);
                focused && AtspiWalkNode(focused).takesText())
                return focused;
            return taken;
        }
    }
    if (Object focused = focusedBelow(window)) {
        AtspiFocus::noteFound(app.get(), focused);
        return focused;
    }
    // GTK clears the focused state of the object with the keyboard when a menu item is pressed
    // through the bus (a delivery's Paste), though the keyboard stays there, in a page an
    // application draws itself (AbiWord's) as in a text view: another field of the window, a
    // toolbar's, never had it.
    if (taken) {
        const WalkStates states = AtspiWalkNode(taken).states();
        if (states.showing && !states.defunct)
            return taken;
    }
    return firstMatch(window, {ATSPI_STATE_EDITABLE, ATSPI_STATE_FOCUSABLE, ATSPI_STATE_SHOWING},
                      std::nullopt);
}

// The application whose window has the keyboard. The one that last took the keyboard is asked
// first; one that let a call run out of time is not asked again until it answers.
Object focusedApplication() {
    std::vector<Object> apps = applications();
    AtspiFocus::byRecentFocus(apps);
    for (const Object& app : apps) {
        if (AtspiBudget::deadline().passed())
            break;
        if (AtspiSilence::isSilent(app.get(), AtspiBudget::callTimeout()))
            continue;
        const AtspiBudget::Scope asked(AtspiBudget::callTimeout());
        if (activeWindow(app))
            return app;
        if (asked.timedOut())
            AtspiSilence::noteSilent(app.get(), AtspiBudget::callTimeout());
    }
    return nullptr;
}

// An object's text, read on the library's thread a piece at a time, each call within the job's
// time. The first failure is kept as the platform's error code.
class AtspiTextNode : public TextNode {
public:
    explicit AtspiTextNode(Object accessible)
        : accessible(std::move(accessible)),
          textIface(adoptInterface(atspi_accessible_get_text_iface(this->accessible.get()))) {}

    std::optional<long> characterCount() override {
        if (!textIface)
            return std::nullopt;
        AtspiBudget::applyCallTimeout();
        GError* error = nullptr;
        const int count = atspi_text_get_character_count(textIface.get(), &error);
        if (failed(error) || count < 0)
            return std::nullopt;
        return count;
    }

    std::optional<QString> text(long start, long end) override {
        if (!textIface)
            return std::nullopt;
        AtspiBudget::applyCallTimeout();
        GError* error = nullptr;
        gchar* contents = atspi_text_get_text(textIface.get(), int(start), int(end), &error);
        if (failed(error))
            return std::nullopt;
        return AtspiRefs::text(contents);
    }

    long caret() override {
        if (!textIface)
            return -1;
        AtspiBudget::applyCallTimeout();
        GError* error = nullptr;
        const int offset = atspi_text_get_caret_offset(textIface.get(), &error);
        return failed(error) ? -1 : offset;
    }

    std::optional<std::pair<long, long>> selection() override {
        if (!textIface)
            return std::nullopt;
        AtspiBudget::applyCallTimeout();
        if (atspi_text_get_n_selections(textIface.get(), nullptr) <= 0)
            return std::nullopt;
        AtspiRange* selected = atspi_text_get_selection(textIface.get(), 0, nullptr);
        if (!selected)
            return std::nullopt;
        const std::pair<long, long> found{std::min(selected->start_offset, selected->end_offset),
                                          std::max(selected->start_offset, selected->end_offset)};
        g_free(selected);
        return found;
    }

    std::unique_ptr<TextNode> embedded(long offset) override {
        auto hypertext = adoptInterface(atspi_accessible_get_hypertext_iface(accessible.get()));
        if (!hypertext)
            return nullptr;
        AtspiBudget::applyCallTimeout();
        GError* error = nullptr;
        const int index = atspi_hypertext_get_link_index(hypertext.get(), int(offset), &error);
        if (failed(error) || index < 0)
            return nullptr;
        auto link = adoptInterface(atspi_hypertext_get_link(hypertext.get(), index, &error));
        if (failed(error) || !link)
            return nullptr;
        Object object = adopt(atspi_hyperlink_get_object(link.get(), 0, &error));
        if (failed(error))
            return nullptr;
        return object ? std::make_unique<AtspiTextNode>(object) : nullptr;
    }

    // The browsers name an object's layout in its "display" attribute, as the page's style
    // has it; without one, only links and pictures stand inside a line.
    bool isBlock() override {
        if (GHashTable* attributes = atspi_accessible_get_attributes(accessible.get(), nullptr)) {
            const auto* display =
                static_cast<const char*>(g_hash_table_lookup(attributes, "display"));
            const std::optional<bool> block =
                display ? std::optional(!QByteArray(display).startsWith("inline")) : std::nullopt;
            g_hash_table_unref(attributes);
            if (block)
                return *block;
        }
        const AtspiRole role = atspi_accessible_get_role(accessible.get(), nullptr);
        return role != ATSPI_ROLE_LINK && role != ATSPI_ROLE_IMAGE;
    }

    bool takesText() const { return textIface != nullptr; }
    // The error of the first call that failed; a plain failure when none said why.
    int failure() const { return firstFailure ? firstFailure : AccessibilityError::failure; }

private:
    bool failed(GError* error) {
        if (!error)
            return false;
        const int code = errorCode(error);
        if (!firstFailure)
            firstFailure = code;
        return true;
    }

    Object accessible;
    std::shared_ptr<AtspiText> textIface;
    int firstFailure = 0;
};

// A position in UTF-16 units of `text` as a count of its characters, and back.
long characterOffset(const QString& text, long units) {
    return long(text.left(units).toUcs4().size());
}
long unitOffset(const QString& text, long characters) {
    const auto codePoints = text.toUcs4();
    return long(QString::fromUcs4(reinterpret_cast<const char32_t*>(codePoints.constData()),
                                  std::min<qsizetype>(characters, codePoints.size()))
                    .size());
}

class Element : public AccessibilityElement, public std::enable_shared_from_this<Element> {
public:
    enum class Kind { systemWide, application, node, menuTitle, systemMenu };

    Element(Kind kind, Object accessible, std::optional<pid_t> pid = std::nullopt)
        : kind(kind), accessible(std::move(accessible)), owner(pid) {}

    AccessibilityResult copyAttributeValue(const QString& attribute) override;
    AccessibilityResult
    copyParameterizedAttributeValue(const QString& attribute,
                                    const AccessibilityValue& parameter) override;
    QStringList copyActionNames() override;
    int performAction(const QString& action) override;
    int setMessagingTimeout(float seconds) override;
    int getPid(pid_t& pid) override;
    int setAttributeValue(const QString& attribute, const AccessibilityValue& value) override;
    bool isEqual(const AccessibilityElement& other) const override;

private:
    float effectiveTimeout() const;
    // Runs `call` on the library's thread within this element's time-out; `late` is the answer
    // when it did not end in time. The job holds the element while it runs.
    template <class Answer> Answer onLibrary(Answer late, std::function<Answer(Element&)> call);
    AccessibilityResult attributeValue(const QString& attribute);
    AccessibilityResult parameterizedValue(const QString& attribute,
                                           const AccessibilityValue& parameter);
    int press();
    AccessibilityResult systemWideAttribute(const QString& attribute);
    AccessibilityResult applicationAttribute(const QString& attribute);
    AccessibilityResult nodeAttribute(const QString& attribute);
    AccessibilityResult children();
    AccessibilityResult selectedRange();
    AccessibilityResult value();
    AccessibilityResult shortcut(bool modifiers);
    AccessibilityResult role();
    AccessibilityResult characterCount();
    AccessibilityResult window();
    AccessibilityResult position();
    int setNodeAttribute(const QString& attribute, const AccessibilityValue& value);

    Kind kind;
    Object accessible;
    std::optional<pid_t> owner;
    // Set by the caller's thread, read by the library's.
    std::atomic<float> timeout = 0;
};

AccessibilityElementRef make(Element::Kind kind, Object accessible) {
    return std::make_shared<Element>(kind, std::move(accessible));
}

float Element::effectiveTimeout() const {
    const float own = timeout;
    return own > 0 ? own : sharedTimeout();
}

// An application that let a call run out of time is not asked again until it answers a ping:
// each later read answers at once as timed out.
template <class Answer>
Answer Element::onLibrary(Answer late, std::function<Answer(Element&)> call) {
    return runBudgeted<Answer>(effectiveTimeout(),
                               [self = shared_from_this(), call = std::move(call), late] {
                                   AtspiAccessible* asked = self->accessible.get();
                                   const float timeout = AtspiBudget::callTimeout();
                                   if (asked && AtspiSilence::isSilent(asked, timeout))
                                       return late;
                                   Answer answer = call(*self);
                                   if (asked && AtspiBudget::timedOut())
                                       AtspiSilence::noteSilent(asked, timeout);
                                   return answer;
                               })
        .value_or(late);
}

int Element::setMessagingTimeout(float seconds) {
    if (seconds < 0)
        return AccessibilityError::illegalArgument;
    if (kind == Kind::systemWide)
        systemTimeout = seconds;
    else
        timeout = seconds;
    return AccessibilityError::success;
}

int Element::getPid(pid_t& pid) {
    if (owner) {
        pid = *owner;
        return AccessibilityError::success;
    }
    if (!accessible)
        return AccessibilityError::invalidUIElement;
    const auto process = onLibrary<std::optional<pid_t>>(
        std::nullopt, [](Element& self) { return processOf(self.accessible.get()); });
    if (!process)
        return AccessibilityError::cannotComplete;
    pid = *process;
    return AccessibilityError::success;
}

// An application's whole-tree switches are the bus's, not the application's.
std::optional<AccessibilityResult> treeSwitch(const QString& attribute) {
    if (attribute == AccessibilityAttribute::enhancedUserInterface)
        return AccessibilityResult{AccessibilityError::success, false};
    if (attribute != AccessibilityAttribute::manualAccessibility)
        return std::nullopt;
    const auto enabled = AccessibilityStatus::isEnabled();
    if (!enabled)
        return AccessibilityResult{AccessibilityError::cannotComplete, {}};
    return AccessibilityResult{AccessibilityError::success, *enabled};
}

AccessibilityResult Element::copyAttributeValue(const QString& attribute) {
    if (kind == Kind::application)
        if (auto answer = treeSwitch(attribute))
            return *answer;
    return onLibrary<AccessibilityResult>(
        {AccessibilityError::cannotComplete, {}},
        [attribute](Element& self) { return self.attributeValue(attribute); });
}

AccessibilityResult Element::attributeValue(const QString& attribute) {
    if (!connected())
        return {AccessibilityError::apiDisabled, {}};
    switch (kind) {
    case Kind::systemWide:
        return systemWideAttribute(attribute);
    case Kind::application:
        return applicationAttribute(attribute);
    case Kind::systemMenu:
        if (attribute == AccessibilityAttribute::children)
            return {AccessibilityError::success, QList<AccessibilityElementRef>{}};
        return {AccessibilityError::noValue, {}};
    case Kind::menuTitle:
        if (attribute == AccessibilityAttribute::children)
            return {AccessibilityError::success,
                    QList<AccessibilityElementRef>{make(Kind::node, accessible)}};
        break;
    case Kind::node:
        break;
    }
    return nodeAttribute(attribute);
}

AccessibilityResult Element::systemWideAttribute(const QString& attribute) {
    if (attribute == AccessibilityAttribute::focusedApplication) {
        Object app = focusedApplication();
        if (!app)
            return {AccessibilityError::noValue, {}};
        return {AccessibilityError::success,
                AccessibilityElementRef(std::make_shared<Element>(Kind::application, app))};
    }
    if (attribute == AccessibilityAttribute::focusedUIElement) {
        Object app = focusedApplication();
        Object focused = app ? focusedIn(app) : nullptr;
        if (!focused)
            return {AccessibilityError::noValue, {}};
        return {AccessibilityError::success, make(Kind::node, focused)};
    }
    return {AccessibilityError::attributeUnsupported, {}};
}

// What a search of an application that found nothing answers: that the application did not
// answer in time, when a call of the search got no answer.
AccessibilityResult notFound() {
    return {AtspiBudget::timedOut() ? AccessibilityError::cannotComplete
                                    : AccessibilityError::noValue,
            {}};
}

AccessibilityResult Element::applicationAttribute(const QString& attribute) {
    // An application that is not on the bus exposes nothing.
    if (!accessible)
        return {AccessibilityError::attributeUnsupported, {}};
    if (attribute == AccessibilityAttribute::focusedWindow) {
        Object window = activeWindow(accessible);
        if (!window)
            return notFound();
        return {AccessibilityError::success, make(Kind::node, window)};
    }
    if (attribute == AccessibilityAttribute::focusedUIElement) {
        Object focused = focusedIn(accessible);
        if (!focused)
            return notFound();
        return {AccessibilityError::success, make(Kind::node, focused)};
    }
    if (attribute == AccessibilityAttribute::menuBar) {
        Object window = activeWindow(accessible);
        std::vector<Object> windows =
            window ? std::vector<Object>{window} : childrenOf(accessible).list;
        for (const Object& candidate : windows)
            if (Object bar = firstMatch(candidate, {}, ATSPI_ROLE_MENU_BAR))
                return {AccessibilityError::success, make(Kind::node, bar)};
        return notFound();
    }
    return nodeAttribute(attribute);
}

// An object that manages its descendants (a sheet's cells, a long list's rows) makes them as they
// are asked for, however many it reports: it lists none.
AccessibilityResult Element::children() {
    if (hasState(accessible.get(), ATSPI_STATE_MANAGES_DESCENDANTS))
        return {AccessibilityError::success, QList<AccessibilityElementRef>{}};
    const AtspiChildren found = childrenOf(accessible);
    if (found.error != AccessibilityError::success)
        return {found.error, {}};
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible.get(), &error);
    if (error)
        return {errorCode(error), {}};
    QList<AccessibilityElementRef> list;
    const bool menuBar = role == ATSPI_ROLE_MENU_BAR;
    if (menuBar)
        list.append(make(Kind::systemMenu, nullptr));
    for (const Object& child : found.list)
        list.append(make(menuBar ? Kind::menuTitle : Kind::node, child));
    return {AccessibilityError::success, list};
}

// What an element's text shows near its caret; an error when it holds no text or could not be
// read.
struct TextRead {
    AccessibilityResult result;
    CaretView view;
};

TextRead textNearCaret(const Object& accessible) {
    AtspiTextNode node(accessible);
    if (!node.takesText())
        return {{AccessibilityError::attributeUnsupported, {}}, {}};
    const auto view = caretView(node);
    if (!view)
        return {{node.failure(), {}}, {}};
    return {{AccessibilityError::success, {}}, *view};
}

AccessibilityResult Element::selectedRange() {
    const TextRead read = textNearCaret(accessible);
    if (!read.result.ok())
        return read.result;
    if (!read.view.range)
        return {AccessibilityError::noValue, {}};
    return {AccessibilityError::success, *read.view.range};
}

// The count alone costs the application the same however much text it holds.
AccessibilityResult Element::characterCount() {
    auto textIface = adoptInterface(atspi_accessible_get_text_iface(accessible.get()));
    if (!textIface)
        return {AccessibilityError::attributeUnsupported, {}};
    GError* error = nullptr;
    const gint count = atspi_text_get_character_count(textIface.get(), &error);
    if (error)
        return {errorCode(error), {}};
    return {AccessibilityError::success, double(count)};
}

// A text too long to be read whole has no value to give: only the text near its caret is read.
AccessibilityResult Element::value() {
    const TextRead read = textNearCaret(accessible);
    if (read.result.ok())
        return read.view.whole ? AccessibilityResult{AccessibilityError::success, read.view.text}
                               : AccessibilityResult{AccessibilityError::noValue, {}};
    if (read.result.error != AccessibilityError::attributeUnsupported)
        return read.result;
    auto valueIface = adoptInterface(atspi_accessible_get_value_iface(accessible.get()));
    if (!valueIface)
        return {AccessibilityError::attributeUnsupported, {}};
    GError* error = nullptr;
    const double current = atspi_value_get_current_value(valueIface.get(), &error);
    if (error)
        return {errorCode(error), {}};
    return {AccessibilityError::success, current};
}

AccessibilityResult Element::shortcut(bool modifiers) {
    auto action = adoptInterface(atspi_accessible_get_action_iface(accessible.get()));
    if (!action)
        return {AccessibilityError::noValue, {}};
    GError* error = nullptr;
    const QString binding = text(atspi_action_get_key_binding(action.get(), 0, &error));
    if (error)
        return {errorCode(error), {}};
    const MenuShortcut found = menuShortcut(binding);
    if (!found.key)
        return {AccessibilityError::noValue, {}};
    if (modifiers)
        return {AccessibilityError::success, double(*found.modifiers)};
    return {AccessibilityError::success, *found.key};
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
    case ATSPI_ROLE_TABLE:
        return "AXTable";
    case ATSPI_ROLE_TABLE_CELL:
        return "AXCell";
    default:
        return std::nullopt;
    }
}

AccessibilityResult Element::role() {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible.get(), &error);
    if (error)
        return {errorCode(error), {}};
    if (const auto named = platformRole(accessible.get(), role))
        return {AccessibilityError::success, *named};
    const QString name = text(atspi_accessible_get_role_name(accessible.get(), &error));
    if (error)
        return {errorCode(error), {}};
    return {AccessibilityError::success, name};
}

// The top-level window that holds the element: the ancestor whose parent is the application.
AccessibilityResult Element::window() {
    Object current = accessible;
    for (int depth = 0; current && depth < 64 && !AtspiBudget::deadline().passed(); ++depth) {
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
            return {AccessibilityError::success, make(Kind::node, current)};
        current = parent;
    }
    return {AccessibilityError::noValue, {}};
}

AccessibilityResult Element::nodeAttribute(const QString& attribute) {
    GError* error = nullptr;
    if (attribute == AccessibilityAttribute::title) {
        const QString name = text(atspi_accessible_get_name(accessible.get(), &error));
        if (error)
            return {errorCode(error), {}};
        return {AccessibilityError::success, name.trimmed()};
    }
    if (attribute == AccessibilityAttribute::description) {
        const QString description =
            text(atspi_accessible_get_description(accessible.get(), &error));
        if (error)
            return {errorCode(error), {}};
        return {AccessibilityError::success, description};
    }
    if (attribute == AccessibilityAttribute::role)
        return role();
    if (attribute == AccessibilityAttribute::window)
        return window();
    if (attribute == AccessibilityAttribute::position)
        return position();
    if (attribute == AccessibilityAttribute::children)
        return children();
    if (attribute == AccessibilityAttribute::value)
        return value();
    if (attribute == AccessibilityAttribute::selectedTextRange)
        return selectedRange();
    if (attribute == AccessibilityAttribute::numberOfCharacters)
        return characterCount();
    if (attribute == AccessibilityAttribute::autocompletes)
        return {AccessibilityError::success,
                hasState(accessible.get(), ATSPI_STATE_SUPPORTS_AUTOCOMPLETION)};
    if (attribute == AccessibilityAttribute::enabled)
        return {AccessibilityError::success, hasState(accessible.get(), ATSPI_STATE_ENABLED) &&
                                                 hasState(accessible.get(), ATSPI_STATE_SENSITIVE)};
    if (attribute == AccessibilityAttribute::menuItemCmdChar)
        return shortcut(false);
    if (attribute == AccessibilityAttribute::menuItemCmdModifiers)
        return shortcut(true);
    return {AccessibilityError::attributeUnsupported, {}};
}

AccessibilityResult Element::position() {
    auto component = adoptInterface(atspi_accessible_get_component_iface(accessible.get()));
    if (!component)
        return {AccessibilityError::attributeUnsupported, {}};
    GError* error = nullptr;
    AtspiPoint* point =
        atspi_component_get_position(component.get(), ATSPI_COORD_TYPE_SCREEN, &error);
    if (error)
        return {errorCode(error), {}};
    if (!point)
        return {AccessibilityError::noValue, {}};
    const AccessibilityPoint found{double(point->x), double(point->y)};
    g_free(point);
    return {AccessibilityError::success, found};
}

int Element::setAttributeValue(const QString& attribute, const AccessibilityValue& value) {
    if (kind == Kind::application) {
        // No toolkit here has a second switch: the enhanced interface maps to nothing.
        if (attribute != AccessibilityAttribute::manualAccessibility)
            return AccessibilityError::attributeUnsupported;
        const bool* on = std::get_if<bool>(&value);
        if (!on)
            return AccessibilityError::illegalArgument;
        return AccessibilityStatus::setEnabled(*on) ? AccessibilityError::success
                                                    : AccessibilityError::cannotComplete;
    }
    if (kind != Kind::node || !accessible)
        return AccessibilityError::attributeUnsupported;
    return onLibrary<int>(AccessibilityError::cannotComplete, [attribute, value](Element& self) {
        return self.setNodeAttribute(attribute, value);
    });
}

int Element::setNodeAttribute(const QString& attribute, const AccessibilityValue& value) {
    if (!connected())
        return AccessibilityError::apiDisabled;
    GError* error = nullptr;
    bool done = false;
    if (attribute == AccessibilityAttribute::value) {
        const QString* text = std::get_if<QString>(&value);
        if (!text)
            return AccessibilityError::illegalArgument;
        auto editable = adoptInterface(atspi_accessible_get_editable_text_iface(accessible.get()));
        if (!editable)
            return AccessibilityError::attributeUnsupported;
        done = atspi_editable_text_set_text_contents(editable.get(), text->toUtf8().constData(),
                                                     &error);
    } else if (attribute == AccessibilityAttribute::focused) {
        const bool* on = std::get_if<bool>(&value);
        if (!on)
            return AccessibilityError::illegalArgument;
        // Focus can be taken, not given away.
        if (!*on)
            return AccessibilityError::attributeUnsupported;
        auto component = adoptInterface(atspi_accessible_get_component_iface(accessible.get()));
        if (!component)
            return AccessibilityError::attributeUnsupported;
        done = atspi_component_grab_focus(component.get(), &error);
    } else {
        return AccessibilityError::attributeUnsupported;
    }
    if (error)
        return errorCode(error);
    return answerCode(std::nullopt, done);
}

// One element on the bus is one object path of one connection, however many references
// stand for it.
bool Element::isEqual(const AccessibilityElement& other) const {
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

AccessibilityResult Element::copyParameterizedAttributeValue(const QString& attribute,
                                                             const AccessibilityValue& parameter) {
    return onLibrary<AccessibilityResult>({AccessibilityError::cannotComplete, {}},
                                          [attribute, parameter](Element& self) {
                                              return self.parameterizedValue(attribute, parameter);
                                          });
}

AccessibilityResult Element::parameterizedValue(const QString& attribute,
                                                const AccessibilityValue& parameter) {
    if (!connected())
        return {AccessibilityError::apiDisabled, {}};
    const AccessibilityRange* range = std::get_if<AccessibilityRange>(&parameter);
    if (attribute != AccessibilityAttribute::stringForRange || !accessible || kind != Kind::node)
        return {AccessibilityError::attributeUnsupported, {}};
    if (!range || range->location < 0 || range->length < 0)
        return {AccessibilityError::illegalArgument, {}};
    const TextRead read = textNearCaret(accessible);
    if (!read.result.ok())
        return read.result;
    const CaretView& view = read.view;
    const long location = range->location - view.start;
    if (location + range->length > view.text.size())
        return {view.whole ? AccessibilityError::illegalArgument : AccessibilityError::noValue, {}};
    if (location < 0)
        return {AccessibilityError::noValue, {}};
    // Whole characters only: a range that splits a surrogate pair is widened.
    const long first = characterOffset(view.text, location);
    const long last = characterOffset(view.text, location + range->length);
    const long from = unitOffset(view.text, first);
    return {AccessibilityError::success, view.text.mid(from, unitOffset(view.text, last) - from)};
}

QStringList Element::copyActionNames() {
    if (!accessible || kind != Kind::node)
        return {};
    return onLibrary<QStringList>({}, [](Element& self) -> QStringList {
        auto action = adoptInterface(atspi_accessible_get_action_iface(self.accessible.get()));
        if (!action || atspi_action_get_n_actions(action.get(), nullptr) <= 0)
            return {};
        return {AccessibilityAttribute::press};
    });
}

int Element::performAction(const QString& name) {
    if (name != AccessibilityAttribute::press || !accessible || kind != Kind::node)
        return AccessibilityError::actionUnsupported;
    return onLibrary<int>(AccessibilityError::cannotComplete,
                          [](Element& self) { return self.press(); });
}

int Element::press() {
    if (!connected())
        return AccessibilityError::apiDisabled;
    auto action = adoptInterface(atspi_accessible_get_action_iface(accessible.get()));
    // Disabled items expose no action.
    if (!action || atspi_action_get_n_actions(action.get(), nullptr) <= 0)
        return AccessibilityError::actionUnsupported;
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
            return AccessibilityError::cannotComplete;
        return AccessibilityError::failure;
    }
    // An application that answers in time but did not do the action has refused it: nothing
    // will happen later, so this is no time-out.
    return done ? AccessibilityError::success : AccessibilityError::failure;
}

MenuShortcut menuShortcut(const QString& keyBinding) {
    const QString accelerator = keyBinding.section(';', 2, 2);
    static const Regex modifierPattern(u"<([^>]+)>");
    const QString key = modifierPattern.replaced(accelerator, {});
    if (key.size() != 1)
        return {};
    bool primary = false;
    long modifiers = 0;
    for (const auto& found : modifierPattern.matches(accelerator)) {
        const QString name = found.captured(1).toLower();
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

// The library's thread may be held up by another caller's job: trust is then what it was at the
// last look, rather than a wait. The focus events are listened for once the bus is there, in a
// job of their own that no caller waits for.
bool AtspiAccessibility::isProcessTrusted() {
    static std::atomic<bool> lastSeen = false;
    if (!accessibilityBusAnswers())
        return false;
    const auto up = AtspiThread::call<bool>(
        [] { return lastSeen = AtspiConnection::connected(accessibilityBusAnswers); },
        leastStartLimit, connectLimit);
    if (up.value_or(false))
        AtspiThread::post([] {
            AtspiBudget::Scope budget(defaultTimeout);
            connected();
        });
    return up.value_or(lastSeen);
}

std::optional<bool> AtspiAccessibility::applicationsExposed() {
    return AccessibilityStatus::isEnabled();
}

bool AtspiAccessibility::exposeApplications() {
    return AccessibilityStatus::setEnabled(true);
}

AccessibilityElementRef AtspiAccessibility::systemWide() {
    return make(Element::Kind::systemWide, nullptr);
}

AccessibilityElementRef AtspiAccessibility::application(pid_t pid) {
    const auto found = runBudgeted<Object>(sharedTimeout(), [pid]() -> Object {
        for (const Object& app : applications())
            if (processOf(app.get()) == pid)
                return app;
        return nullptr;
    });
    return std::make_shared<Element>(Element::Kind::application, found.value_or(nullptr), pid);
}

} // namespace Platform::Linux
