/*
 * Drives another application's text box through the accessibility tree and a few synthetic key
 * presses, refusing to act whenever the situation isn't exactly as expected. openEmptyBox launches
 * the application, waits for it in front and leaves an empty box focused; sameEmptyBox checks that
 * box again before a paste, and clear empties it afterwards. checkFront guards these steps by
 * comparing the system's idle time with the start and last-own-input times, so key must stamp
 * every press it makes. showPage and putBackPage share the attribute values remembered per
 * process. A refusal travels as a Stop whose flag tells whether one application or the whole run
 * ends.
 */
#include "Tools/EndToEndBoxes.h"

#include "Dictation/CorrectionWatcher.h"
#include "Dictation/Paster.h"
#include "Platform/InputIdle.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyEvents.h"
#include "Platform/Workspace.h"
#include "Runtime/Regex.h"
#include "Runtime/Scheduler.h"

#include <QDir>
#include <QSaveFile>
#include <algorithm>
#include <deque>
#include <stdexcept>

using namespace Platform;

namespace EndToEnd {

namespace {

// Seconds between the test's key presses, and the messaging time-outs.
constexpr double keyPause = 0.05;
constexpr float appTimeout = 1.0f;
constexpr float searchTimeout = 0.3f;
// Coming to the front: checks and the pause between them; then the wait before acting.
constexpr int frontChecks = 40;
constexpr double frontPause = 0.25;
constexpr double settlePause = 1;
constexpr double newChatPause = 1.5;
constexpr int boxAttempts = 4;
constexpr double focusPause = 0.5;
// The waits of a clear: after setting the value, and after the keys.
constexpr double setValuePause = 0.3;
constexpr double keysPause = 0.5;

// Without a timeout the element keeps whatever messaging time-out it already has. A null element
// is handed on to the caller.
AccessibilityElementRef applicationElement(pid_t pid, std::optional<float> timeout) {
    AccessibilityElementRef app = accessibility().application(pid);
    if (app && timeout)
        app->setMessagingTimeout(*timeout);
    return app;
}

// A role that can't be read compares unequal, so such an element is never taken for a message box.
bool isMessageBox(const AccessibilityElementRef& element) {
    return AccessibilityRead::string(element, AccessibilityAttribute::role) == messageBoxRole;
}

bool isDocumentEditor(const App& app) {
    return app.key == documentKey;
}

// A step that may wait: a cancelled wait is ignored and the step goes on.
Task<void> pause(double seconds) {
    try {
        co_await sleepFor(seconds);
    } catch (const CancellationError&) {
    }
}

bool sameOrRebuilt(const AccessibilityElementRef& focused, const AccessibilityElementRef& box) {
    return sameElement(focused, box) || rebuiltBox(focused, box);
}

// Screen coordinates grow downwards; an unreadable position counts as the top.
double verticalPosition(const AccessibilityElementRef& element) {
    const AccessibilityResult read = element->copyAttributeValue(AccessibilityAttribute::position);
    const auto point = read.ok() ? read.as<AccessibilityPoint>() : std::nullopt;
    return point ? point->y : 0.0;
}

// Writes the test document empty, so the editor opens it as the test's own.
void emptyTestDocument(const QString& folder) {
    // QSaveFile replaces the target only on commit, so committing with nothing written leaves an
    // empty file in place of one from an earlier run. When it can't be opened the old file stays,
    // and emptyField later refuses a box that has text.
    QSaveFile file(QDir(folder).filePath(testDocumentName));
    if (file.open(QIODevice::WriteOnly))
        file.commit();
}

// Asks the workspace to open, and waits for the answer; a failure is left to what follows.
Task<void> openWith(const QStringList& documents, const QString& application) {
    // The answer may arrive before open returns or afterwards. In the first case `waiting` is
    // still null and the flag skips the suspension; in the second the callback resumes this
    // coroutine. The references it captures stay valid because the locals live in the suspended
    // frame.
    bool answered = false;
    std::coroutine_handle<> waiting;
    workspace().open(documents, application, true, [&answered, &waiting](bool) {
        answered = true;
        if (waiting)
            waiting.resume();
    });
    if (!answered)
        co_await Handover([&waiting](std::coroutine_handle<> caller) { waiting = caller; });
}

void checkTestDocument(const App& app, pid_t pid) {
    const auto window = AccessibilityRead::element(applicationElement(pid, appTimeout),
                                                   AccessibilityAttribute::focusedWindow);
    const auto title =
        window ? AccessibilityRead::string(*window, AccessibilityAttribute::title) : std::nullopt;
    if (!title || !documentTitle(*title).startsWith(testDocumentTitle))
        throw Stop(app.name + "'s front window isn't the test document", false);
}

// Looks for the box in the focused window and focuses it; the empty field, or nothing when no
// box was found this time.
Task<std::optional<AccessibilityElementRef>> focusFoundBox(pid_t pid) {
    // Nothing is returned only when no box was found, which is the case worth another attempt. A
    // box that was found but holds text, or didn't take the focus, makes emptyField throw and so
    // ends the attempts.
    checkFront(pid);
    const auto window = AccessibilityRead::element(applicationElement(pid, appTimeout),
                                                   AccessibilityAttribute::focusedWindow);
    const AccessibilityElementRef box = window ? findTextBox(*window, searchSeconds) : nullptr;
    if (!box)
        co_return std::nullopt;
    box->setAttributeValue(AccessibilityAttribute::focused, true);
    co_await pause(focusPause);
    co_return emptyField(pid);
}

} // namespace

Task<pid_t> cameToFront(const App& app) {
    for (int check = 0; check < frontChecks; ++check) {
        // The wait precedes each look, so even an application already in front costs one pause,
        // and the Stop comes after 40 × 0.25 = 10 s.
        co_await pause(frontPause);
        const auto front = workspace().frontmostApplication();
        if (front && knownAs(app, front->bundleIdentifier))
            co_return front->processIdentifier;
    }
    throw Stop("it didn't come to the front", false);
}

void checkFront(pid_t pid) {
    // After a signal the run only waits to end: no step acts on the application any more.
    if (stopping())
        throw Stop("the test was stopped", true);
    const auto front = workspace().frontmostApplication();
    if (!front || front->processIdentifier != pid)
        throw Stop("another app came to the front, so the test stopped to be safe", true);
    // Own key presses also reset the system's idle time, so only events later than the last of
    // them count. If the test's last input was 2 s ago, the limit is 1.95 s: an idle time of 1.98
    // s passes as the test's own key, while 0.5 s means somebody else typed or moved the mouse.
    const double since = Runtime::scheduler().now() - std::max(started(), lastOwnInput());
    if (inputIdle().secondsSinceLastEvent() < since - inputAllowance)
        throw Stop("the keyboard or mouse was used, so the test stopped to be safe", true);
}

// A forbidden key raises a logic_error rather than a Stop, so code that catches Stop to carry on
// doesn't swallow it.
Task<void> key(std::uint16_t code, bool control) {
    // Keys that could send a message are never asked for.
    if (code == KeyCode::returnKey || code == KeyCode::keypadEnter)
        throw std::logic_error("the end-to-end test never presses Return or Enter");
    // After a signal the press is silently skipped; callers find out at their next checkFront.
    if (stopping())
        co_return;
    keyEvents().postChord({control ? EventFlag::control : 0, code}, Paster::ownEventTag);
    co_await pause(keyPause);
    // Stamped after the pause, so that the press has been delivered and lies before the stamp.
    // Stamping earlier could make the test's own key look like the user's input.
    lastOwnInput() = Runtime::scheduler().now();
}

bool isEmpty(const AccessibilityElementRef& element) {
    const auto value = AccessibilityRead::string(element, AccessibilityAttribute::value);
    // An unreadable value counts as holding text, so callers leave the box alone rather than
    // overwrite what they can't see.
    if (!value)
        return false;
    const QString text = value->trimmed();
    return text.isEmpty() || placeholders.contains(text);
}

// Returns null instead of throwing and doesn't check the front application; callers that need the
// guard call checkFront themselves.
AccessibilityElementRef focusedBox(pid_t pid) {
    const auto focused = AccessibilityRead::element(applicationElement(pid, std::nullopt),
                                                    AccessibilityAttribute::focusedUIElement);
    return focused && isMessageBox(*focused) ? *focused : nullptr;
}

AccessibilityElementRef emptyField(pid_t pid) {
    checkFront(pid);
    const auto focused = AccessibilityRead::element(applicationElement(pid, appTimeout),
                                                    AccessibilityAttribute::focusedUIElement);
    if (!focused || !isMessageBox(*focused))
        throw Stop("no message box is focused", false);
    if (!isEmpty(*focused))
        throw Stop("the text box has text in it (or couldn't be read), so it was left alone",
                   false);
    return *focused;
}

AccessibilityElementRef findTextBox(const AccessibilityElementRef& root, double seconds) {
    // Time and element limits are tested between elements, so one slow element can overrun the
    // budget a little. The short time-out set on each element bounds that. When a limit is
    // reached, the best box so far is returned, or null if there was none.
    const double deadline = Runtime::scheduler().now() + seconds;
    std::deque<AccessibilityElementRef> queue{root};
    AccessibilityElementRef best;
    double bestY = 0;
    int visited = 0;
    while (!queue.empty() && visited < searchLimit && Runtime::scheduler().now() < deadline) {
        AccessibilityElementRef element = queue.front();
        queue.pop_front();
        element->setMessagingTimeout(searchTimeout);
        if (isMessageBox(element)) {
            const double y = verticalPosition(element);
            // The first box is taken whatever its position, even one that can't be read and counts
            // as 0. After that only a strictly lower one wins: with boxes at 120 and 840, the one
            // at 840 is returned.
            if (!best || bestY < y) {
                best = element;
                bestY = y;
            }
        }
        for (const AccessibilityElementRef& child : AccessibilityRead::children(element))
            queue.push_back(child);
        ++visited;
    }
    return best;
}

// An application may replace its box element while the user sees the same box. The new element is
// accepted only if it shares the old one's window, is the box the search would choose there, and
// is what its own process reports as focused. Anything unreadable on the way means no.
bool rebuiltBox(const AccessibilityElementRef& focused, const AccessibilityElementRef& box) {
    const auto focusedWindow = AccessibilityRead::element(focused, AccessibilityAttribute::window);
    const auto boxWindow = AccessibilityRead::element(box, AccessibilityAttribute::window);
    if (!focusedWindow || !boxWindow || !sameElement(*focusedWindow, *boxWindow))
        return false;
    if (!sameElement(findTextBox(*focusedWindow, rebuiltSearchSeconds), focused))
        return false;
    pid_t pid = 0;
    if (focused->getPid(pid) != AccessibilityError::success)
        return false;
    const auto reported = AccessibilityRead::element(applicationElement(pid, std::nullopt),
                                                     AccessibilityAttribute::focusedUIElement);
    return reported && sameElement(*reported, focused);
}

AccessibilityElementRef sameEmptyBox(const AccessibilityElementRef& box, pid_t pid) {
    checkFront(pid);
    const AccessibilityElementRef focused = focusedBox(pid);
    if (!focused || !sameOrRebuilt(focused, box))
        throw Stop("the focus moved to another box, so nothing was pasted", false);
    if (!isEmpty(focused))
        throw Stop("the text box got text in it (or couldn't be read), so nothing was pasted",
                   false);
    // The focused element is returned rather than `box`, since after a rebuild the old element no
    // longer stands for what is on screen.
    return focused;
}

Task<pid_t> openEmptyBox(const App& app, QString folder) {
    const auto location = workspace().urlForApplication(app.bundleID);
    if (!location)
        throw Stop("not installed", false);
    QStringList documents;
    if (isDocumentEditor(app)) {
        emptyTestDocument(folder);
        documents << QDir(folder).filePath(testDocumentName);
    }
    co_await openWith(documents, *location);
    const pid_t pid = co_await cameToFront(app);
    co_await pause(settlePause);
    checkFront(pid);
    if (isDocumentEditor(app)) {
        checkTestDocument(app, pid);
    } else {
        // The tree has to be exposed before the search, which otherwise may not reach the box.
        // Ctrl+N then asks for a new chat, so the test doesn't type into an existing one.
        showPage(app, true);
        co_await key(KeyCode::n, true);
        co_await pause(newChatPause);
        checkFront(pid);
    }
    // The box is often focused already, which saves a search. A Stop here isn't final: each
    // attempt below starts with its own checkFront. The attempts stand outside the handler because
    // C++ doesn't allow co_await inside a catch block.
    try {
        emptyField(pid);
        co_return pid;
    } catch (const Stop&) {
    }
    for (int attempt = 0; attempt < boxAttempts; ++attempt) {
        if (attempt > 0)
            co_await pause(1);
        if (co_await focusFoundBox(pid))
            co_return pid;
    }
    // The last try either succeeds, if the focus has arrived in the meantime, or throws the Stop
    // that names the actual reason.
    emptyField(pid);
    co_return pid;
}

void showPage(const App& app, bool on) {
    if (app.expected != AppCategory::aiChat)
        return;
    const auto running = workspace().runningApplications();
    const auto found = std::find_if(running.begin(), running.end(), [&](const auto& candidate) {
        return knownAs(app, candidate.bundleIdentifier);
    });
    if (found == running.end())
        return;
    const pid_t pid = found->processIdentifier;
    if (!on) {
        putBackPage(pid);
        return;
    }
    const AccessibilityElementRef element = applicationElement(pid, appTimeout);
    PageValues before;
    // Each value is read before it is overwritten, and an unreadable one is recorded as off. On a
    // repeated switch these reads see the test's own values, which rememberPage discards in favour
    // of the first ones.
    for (const QString& attribute : pageAttributes) {
        const AccessibilityResult read = element->copyAttributeValue(attribute);
        before[attribute] = read.ok() && read.as<bool>().value_or(false);
        element->setAttributeValue(attribute, true);
    }
    rememberPage(pid, std::move(before));
}

void putBackPage(pid_t pid) {
    const auto values = takePage(pid);
    if (!values)
        return;
    const AccessibilityElementRef element = applicationElement(pid, appTimeout);
    for (const auto& [attribute, value] : *values)
        element->setAttributeValue(attribute, value);
}

// Makes texts comparable when an editor has restyled a list: "1. Milk\r\n2. Eggs" and "- Milk\n-
// Eggs" both become "Milk Eggs". A marker needs a blank after it and at most two digits, so a line
// starting "3.5 litres" or "2024. " keeps its number.
QString flat(const QString& text) {
    static const Regex lineBreaks(uR"(\r\n?|[\n\x{0B}\x{0C}\x{85}\x{2028}\x{2029}])");
    static const Regex marker(uR"(^[ \t\n\x0B\f\r]*(?:[0-9]{1,2}[.)]|[-•])[ \t\n\x0B\f\r]+)");
    static const Regex blanks(uR"([\t\p{Zs}]+)");
    QStringList lines = lineBreaks.split(text);
    for (QString& line : lines)
        line = marker.replaced(line, {});
    QStringList words = blanks.split(lines.join(' '));
    words.removeIf([](const QString& word) { return word.isEmpty(); });
    return words.join(' ');
}

Task<void> clear(AccessibilityElementRef box, pid_t pid, QString expected, QString pasted,
                 bool web) {
    checkFront(pid);
    // Two conditions guard the deletion: the box still holds exactly the text expected, and that
    // text is the pasted one apart from markers and spacing. Otherwise something foreign may be in
    // the box, and the whole run ends.
    if (AccessibilityRead::string(box, AccessibilityAttribute::value) != expected ||
        flat(expected) != flat(pasted))
        throw Stop("the text box holds more than the test pasted, so it wasn't cleared", true);
    bool emptied = false;
    // Web boxes skip the direct write and go straight to the keys. Elsewhere an unreadable value
    // passes as emptied here, but the isEmpty checks at the end turn it into a Stop.
    if (!web) {
        box->setAttributeValue(AccessibilityAttribute::value, QString());
        co_await pause(setValuePause);
        emptied = AccessibilityRead::string(box, AccessibilityAttribute::value)
                      .value_or(QString())
                      .trimmed()
                      .isEmpty();
    }
    if (!emptied) {
        // Select-all and delete act on whatever has the focus, so the focused box must be this
        // one, or its replacement, and still hold the expected text right before the keys are
        // sent.
        const AccessibilityElementRef focused = focusedBox(pid);
        if (!focused || !sameOrRebuilt(focused, box) ||
            AccessibilityRead::string(focused, AccessibilityAttribute::value) != expected)
            throw Stop("the focus moved, so the text box wasn't cleared", false);
        co_await key(KeyCode::a, true);
        co_await key(KeyCode::deleteBack, false);
        co_await pause(keysPause);
    }
    // Both the original element and the one now focused must be empty, because the box may have
    // been rebuilt during the clear. With no box focused, only the original is judged.
    const AccessibilityElementRef after = focusedBox(pid);
    if (!isEmpty(box) || !isEmpty(after ? after : box))
        throw Stop("the text box didn't clear", true);
}

QString documentTitle(const QString& title) {
    QString shown = title;
    if (shown.startsWith('*'))
        shown.remove(0, 1);
    // The editor shows the file's full path; the rule is about its name.
    const qsizetype nameStart = shown.lastIndexOf('/', shown.indexOf(testDocumentTitle));
    return nameStart < 0 ? shown : shown.mid(nameStart + 1);
}

} // namespace EndToEnd
