/*
 * Looks through the menus of the application in front for its Paste item over the accessibility
 * service, and presses or rechecks an item once found. A search is one `Walk`: it first checks
 * that no other application has the keyboard, then goes from the menu bar to its menus and their
 * items, stopping at the first match. Its messages share one deadline, so `timeFor()` has to come
 * before each of them to shorten the wait to what is left. The first error met is kept and shapes
 * the reason given when nothing is found. `press()` and `recheck()` run outside that deadline,
 * each with a full message time-out of its own.
 */
#include "Dictation/PasteMenu.h"

#include "Runtime/Scheduler.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

using namespace Platform;

namespace PasteMenu {

namespace {

// The paste keys a menu item shows, where they are keys this program presses.
std::optional<PasteShortcut> shownKeys(const QString* key, std::optional<long> modifiers) {
    if (!key || key->toUpper() != "V" || !modifiers)
        return std::nullopt;
    if (*modifiers == 0)
        return PasteShortcut::standard;
    if (*modifiers == 1) // Shift beside the Command key
        return PasteShortcut::terminal;
    return std::nullopt;
}

// Menu 3 first (Edit, after the system menu, the application's menu and File), then the rest
// in order; never the system menu.
std::vector<int> menuOrder(int count) {
    // Index 0 is left out in both branches. A count of 3 gives 1, 2; a count of 0 or 1 gives an
    // empty order; a count of 6 gives 3, 1, 2, 4, 5.
    if (count < 4) {
        std::vector<int> order;
        for (int index = 1; index <= 2 && index < count; ++index)
            order.push_back(index);
        return order;
    }
    std::vector<int> order{3};
    for (int index = 1; index < count; ++index)
        if (index != 3)
            order.push_back(index);
    return order;
}

// One walk of the frontmost application's menus, against its deadline.
class Walk {
public:
    Walk(Accessibility& accessibility, pid_t front) : accessibility(accessibility), front(front) {}
    Search run();

private:
    // Whether there is time for the next message to `element`; sets its time-out when there is.
    bool timeFor(const AccessibilityElementRef& element, const QString& step);
    AccessibilityValue read(const AccessibilityElementRef& element, const char* attribute);
    std::optional<AccessibilityValue> readItem(const AccessibilityElementRef& element,
                                               const char* attribute);
    QList<AccessibilityElementRef> children(const AccessibilityElementRef& element);
    std::optional<Item> tryItem(const AccessibilityElementRef& item, int index);
    bool namedPaste(const AccessibilityElementRef& item, const QString& step);
    void readEnabled(Item& item);
    Search walk();
    // Leaves `settled` false, so an answer made here counts as worth asking for again unless the
    // caller sets it.
    Search skip(QString why) const { return {std::nullopt, std::move(why), noKeyboardAnswer}; }
    QString why() const;
    QString elapsed() const;

    Accessibility& accessibility;
    pid_t front;
    // The clock starts when the object is built, so the deadline is this plus `searchBudget`.
    double start = Runtime::scheduler().now();
    bool noKeyboardAnswer = false;
    // The first error worth reporting; later ones do not replace it, and nothing clears it during
    // the walk.
    std::optional<int> error;
    // Set once the budget is spent. `tryItem()` returns nothing both for an item that is not Paste
    // and for lack of time; this tells the two apart.
    std::optional<QString> outOfTime;
};

QString Walk::elapsed() const {
    return QString::number(long(std::floor((Runtime::scheduler().now() - start) * 1000)));
}

QString Walk::why() const {
    if (!error)
        return {};
    if (*error == AccessibilityError::cannotComplete)
        return QStringLiteral(", timed out");
    return QStringLiteral(", error ") + QString::number(*error);
}

bool Walk::timeFor(const AccessibilityElementRef& element, const QString& step) {
    // With 0.1 s gone, 0.2 s are left and the message gets the full 0.1 s; with 0.25 s gone it
    // gets 0.05 s; with 0.295 s gone the search ends.
    const auto timeout = searchTimeout(start + searchBudget - Runtime::scheduler().now());
    if (!timeout) {
        outOfTime = "out of time at " + step + ", " + elapsed() + " ms";
        return false;
    }
    element->setMessagingTimeout(*timeout);
    return true;
}

AccessibilityValue Walk::read(const AccessibilityElementRef& element, const char* attribute) {
    const AccessibilityResult result = element->copyAttributeValue(QString::fromLatin1(attribute));
    if (result.ok())
        return result.value;
    // A missing value or an unsupported attribute is an ordinary answer, not a failure, so it must
    // not make the search look incomplete.
    if (result.error != AccessibilityError::noValue &&
        result.error != AccessibilityError::attributeUnsupported && !error)
        error = result.error;
    return {};
}

// A menu item's shortcut: only a time-out is worth remembering, other failures skip the item.
std::optional<AccessibilityValue> Walk::readItem(const AccessibilityElementRef& element,
                                                 const char* attribute) {
    const AccessibilityResult result = element->copyAttributeValue(QString::fromLatin1(attribute));
    if (result.ok())
        return result.value;
    // Remembering the time-out keeps a search that finds nothing from being reported as settled.
    if (result.error == AccessibilityError::cannotComplete && !error)
        error = result.error;
    return std::nullopt;
}

QList<AccessibilityElementRef> Walk::children(const AccessibilityElementRef& element) {
    QList<AccessibilityElementRef> elements;
    const AccessibilityValue value = read(element, AccessibilityAttribute::children);
    // A failed read and an element without children both give an empty list; only `error` tells
    // them apart. Null children are dropped, so callers can use each entry without a check.
    if (const auto* list = std::get_if<QList<AccessibilityElementRef>>(&value))
        for (const auto& child : *list)
            if (child)
                elements.append(child);
    return elements;
}

// An item named Paste is the application's Paste whatever keys it shows (Emacs shows C-y, a
// terminal Ctrl+Shift+V); one that shows Ctrl+V is, whatever its name in the user's language.
std::optional<Item> Walk::tryItem(const AccessibilityElementRef& item, int index) {
    const QString step = "menu " + QString::number(index);
    if (!timeFor(item, step))
        return std::nullopt;
    const auto key = readItem(item, AccessibilityAttribute::menuItemCmdChar);
    const auto* text = key ? std::get_if<QString>(&*key) : nullptr;
    std::optional<long> modifiers;
    // The modifiers cost another message, so they are asked for only where the key is V.
    if (text && text->toUpper() == "V") {
        if (!timeFor(item, "the Paste item"))
            return std::nullopt;
        const auto read = readItem(item, AccessibilityAttribute::menuItemCmdModifiers);
        const auto* number = read ? std::get_if<double>(&*read) : nullptr;
        // The number arrives as a double; one that is not whole leaves the modifiers unknown, and
        // then only the title can make the item Paste.
        if (number && *number == std::trunc(*number))
            modifiers = long(*number);
    }
    // The title is read only when the keys do not settle it. An item showing V with modifiers 1
    // fails the first test and is taken only if it is named Paste.
    if (!isPasteShortcut(text ? std::optional(*text) : std::nullopt, modifiers) &&
        !namedPaste(item, step))
        return std::nullopt;
    Item found{item, shownKeys(text, modifiers), std::nullopt, {}};
    readEnabled(found);
    return found;
}

bool Walk::namedPaste(const AccessibilityElementRef& item, const QString& step) {
    if (!timeFor(item, step))
        return false;
    const auto title = readItem(item, AccessibilityAttribute::title);
    const auto* name = title ? std::get_if<QString>(&*title) : nullptr;
    // The whole title must match once trimmed: " paste " does, "Paste Special" does not.
    return name && name->trimmed().compare(QLatin1String("Paste"), Qt::CaseInsensitive) == 0;
}

void Walk::readEnabled(Item& item) {
    if (!timeFor(item.element, "the Paste item")) {
        // Running out of time here does not lose the item: it is still returned, with `enabled`
        // empty and this reason.
        item.unreadable = *outOfTime;
        return;
    }
    const AccessibilityResult enabled =
        item.element->copyAttributeValue(AccessibilityAttribute::enabled);
    if (!enabled.ok() && enabled.error != AccessibilityError::noValue &&
        enabled.error != AccessibilityError::attributeUnsupported) {
        if (!error)
            error = enabled.error;
        item.unreadable = "couldn't read whether Paste is on" + why();
        return;
    }
    // A missing or unsupported attribute ends up here too, as does a value that is not a bool;
    // none of them is taken as on or off.
    item.enabled = enabled.ok() ? enabled.as<bool>() : std::nullopt;
    if (!item.enabled)
        item.unreadable = QStringLiteral("couldn't read whether Paste is on");
}

Search Walk::run() {
    Search outcome = walk();
    outcome.noKeyboardAnswer = noKeyboardAnswer;
    return outcome;
}

Search Walk::walk() {
    const AccessibilityElementRef wide = accessibility.systemWide();
    if (!timeFor(wide, "start"))
        return skip(*outOfTime);
    const AccessibilityValue answer = read(wide, AccessibilityAttribute::focusedApplication);
    const auto* focused = std::get_if<AccessibilityElementRef>(&answer);
    // Comes before the returns below, so the search's short time-out is not left on the
    // system-wide element on any of those paths.
    wide->setMessagingTimeout(0);
    if (focused && *focused) {
        pid_t owner = 0;
        if ((*focused)->getPid(owner) != AccessibilityError::success)
            return skip("couldn't tell which app has the keyboard");
        if (owner != front)
            return skip("another app's window has the keyboard");
    } else if (error) {
        return skip("couldn't read which app has the keyboard" + why() + ", " + elapsed() + " ms");
    } else {
        // No application named and no error does not stop the search; the flag hands the doubt to
        // the caller.
        noKeyboardAnswer = true;
    }

    const AccessibilityElementRef app = accessibility.application(front);
    if (!timeFor(app, "the app"))
        return skip(*outOfTime);
    const AccessibilityValue barValue = read(app, AccessibilityAttribute::menuBar);
    const auto* bar = std::get_if<AccessibilityElementRef>(&barValue);
    if (!bar || !*bar)
        return skip(error ? "couldn't read the app's menus" + why() + ", " + elapsed() + " ms"
                          : "no app menus, " + elapsed() + " ms");
    if (!timeFor(*bar, "the app's menus"))
        return skip(*outOfTime);
    const QList<AccessibilityElementRef> menus = children(*bar);
    for (const int index : menuOrder(int(menus.size()))) {
        const QString step = "menu " + QString::number(index);
        if (!timeFor(menus[index], step))
            return skip(*outOfTime);
        // An entry of the bar holds its menu as a child, and the items are one level below that.
        // The items' own children are not read, so a Paste inside a submenu is not found.
        for (const AccessibilityElementRef& menu : children(menus[index])) {
            if (!timeFor(menu, step))
                return skip(*outOfTime);
            for (const AccessibilityElementRef& item : children(menu)) {
                // Tested before `outOfTime`, because an item can be found just as the time runs
                // out.
                if (auto found = tryItem(item, index))
                    return {std::move(found), {}, noKeyboardAnswer, true};
                if (outOfTime)
                    return skip(*outOfTime);
            }
        }
    }
    const QString count = QString::number(menus.size());
    // A menu that could not be read may have held Paste, so this answer is not marked settled.
    if (error)
        return skip("no Paste item found, some menus couldn't be read" + why() + ", " + count +
                    " menus, " + elapsed() + " ms");
    Search none = skip("no Paste item, " + count + " menus, " + elapsed() + " ms");
    none.settled = true;
    return none;
}

} // namespace

Search find(Accessibility& accessibility, pid_t front) {
    return Walk(accessibility, front).run();
}

Press press(const Item& item) {
    // The search may have left a time-out of little more than 0.01 s on this element, so the full
    // one is set again.
    item.element->setMessagingTimeout(float(messageTimeout));
    const int pressed = item.element->performAction(AccessibilityAttribute::press);
    if (pressed == AccessibilityError::success)
        return {Press::Kind::pressed, {}};
    // No answer in time does not show that the press had no effect, so it is kept apart from a
    // failure.
    if (pressed == AccessibilityError::cannotComplete)
        return {Press::Kind::slow, {}};
    return {Press::Kind::failed, "press failed (" + QString::number(pressed) + ")"};
}

void recheck(Item& item) {
    item.element->setMessagingTimeout(float(messageTimeout));
    const AccessibilityResult enabled =
        item.element->copyAttributeValue(AccessibilityAttribute::enabled);
    // Only a bool that was really read replaces the old answer, and the reason is cleared with it,
    // so an item with `enabled` set carries no stale reason.
    if (const auto on = enabled.ok() ? enabled.as<bool>() : std::nullopt) {
        item.enabled = on;
        item.unreadable.clear();
    }
}

bool isPasteShortcut(const std::optional<QString>& key, const std::optional<long>& modifiers) {
    // Modifiers of 0 mean the Command key alone; unknown modifiers do not count as 0.
    return key && key->toUpper() == "V" && modifiers && *modifiers == 0;
}

std::optional<float> searchTimeout(double secondsLeft) {
    // Exactly 0.01 s left already ends the search, as does a deadline that has passed and left a
    // negative number.
    if (secondsLeft <= leastTimeLeft)
        return std::nullopt;
    return float(std::min(secondsLeft, messageTimeout));
}

} // namespace PasteMenu
