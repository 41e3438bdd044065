/*
 * Drives real programs on a test desktop and observes them through the window manager, the
 * accessibility tree, the clipboard, the X server and the sound server. Nearly all waiting goes
 * through `waitUntil`, which keeps Qt's and the shared X connection's events moving between
 * checks. Programs are started with a home folder of their own and count as launched only once
 * they are in front. Failures come back as false, 0, -1, null or an empty value, so callers have
 * to check the results.
 */
#include "DesktopSupport.h"

#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/Linux/XConnection.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "ScreenCapture.h"
#include "XTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <csignal>

namespace DesktopSupport {

using namespace Platform;

bool onTestDesktop() {
    return qEnvironmentVariable("TAVRIN_DESKTOP_TEST") == "1" &&
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

namespace {

// One turn of waiting: Qt's events for up to 20 ms, then those of the shared X connection, then a
// short sleep so that a wait does not keep a core busy.
void runEventsOnce() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (auto* x = Linux::XConnection::shared())
        x->dispatchPending();
    QThread::msleep(5);
}

} // namespace

bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    // The condition is checked before the deadline, so one that already holds succeeds even with 0
    // ms, and a change during the last turn still counts.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        runEventsOnce();
    }
    return true;
}

void paceUntil(const std::function<bool()>& done, int milliseconds) {
    static_cast<void>(waitUntil(done, milliseconds));
}

// Returns false as soon as the thing happens; a true result takes the whole time.
bool staysFalseFor(const std::function<bool()>& happened, int milliseconds) {
    return !waitUntil(happened, milliseconds);
}

// Unlike a plain sleep, this keeps events running, so whatever the test process itself serves goes
// on working meanwhile.
void pause(int milliseconds) {
    const QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        runEventsOnce();
}

pid_t startWithHome(QProcess& app, const QString& program, const QStringList& arguments,
                    const QString& home) {
    // Applications fall back to the user's own profile when these folders are missing, where a
    // copy already running on another desktop takes the start over.
    QDir().mkpath(home + "/.config");
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    app.setProcessEnvironment(environment);
    app.start(program, arguments);
    return app.waitForStarted(30000) ? pid_t(app.processId()) : 0;
}

// A loaded two-core machine may take more than 15 s to show a browser's first window.
constexpr int comesToFrontWithin = 40000;

// Matches by identity, not by process, so it also finds a program whose window belongs to another
// process than the one started.
std::optional<pid_t> identifiedInFront(const QString& identity) {
    std::optional<pid_t> pid;
    const bool came = waitUntil(
        [&] {
            const auto front = workspace().frontmostApplication();
            if (front && front->bundleIdentifier == identity)
                pid = front->processIdentifier;
            return pid.has_value();
        },
        comesToFrontWithin);
    return came ? pid : std::nullopt;
}

// The window in front must belong to the very process started. A launcher that hands over to a
// child with another id runs into the time limit and gives 0, while the process itself is left
// running for the owner of `app` to end.
pid_t launchInFront(QProcess& app, const QString& program, const QStringList& arguments,
                    const QString& home) {
    const pid_t pid = startWithHome(app, program, arguments, home);
    if (pid == 0)
        return 0;
    const bool inFront = waitUntil(
        [pid] {
            const auto front = workspace().frontmostApplication();
            return front && front->processIdentifier == pid;
        },
        comesToFrontWithin);
    return inFront ? pid : 0;
}

LaunchedApps::~LaunchedApps() {
    endAll();
}

pid_t LaunchedApps::launch(const QString& program, const QStringList& arguments,
                           const QString& home) {
    // The process is stored before it starts, so one that never comes to the front is still ended
    // by `endAll`. QProcess cannot be moved, hence the pointer.
    apps.push_back(std::make_unique<QProcess>());
    return launchInFront(*apps.back(), program, arguments, home);
}

void LaunchedApps::endAll() {
    for (const auto& app : apps) {
        // A process id of 0 means it is not running, and `kill` with 0 would signal the test's own
        // process group. SIGCONT wakes a process that was stopped.
        if (app->processId() > 0)
            ::kill(pid_t(app->processId()), SIGCONT);
        app->kill();
        app->waitForFinished(3000);
    }
    apps.clear();
}

std::optional<pid_t> openOffice(QProcess& app, const QString& program, const QString& title,
                                const QString& home) {
    if (startWithHome(app, "env", {"SAL_USE_VCLPLUGIN=gtk3", program, "--norestore", "--nologo"},
                      home) == 0)
        return std::nullopt;
    // The process that owns the window may not be the one started, so its id is taken from
    // whatever is in front in the same turn in which the title matches.
    std::optional<pid_t> office;
    const bool inFront = waitUntil(
        [&] {
            const auto front = workspace().frontmostApplication();
            office = front ? std::optional(front->processIdentifier) : std::nullopt;
            return workspace().frontmostWindowTitle().value_or(QString()).contains(title);
        },
        120000);
    const QRect screen(0, 0, 1440, 900);
    // A title alone is not enough: without a still image of the screen within another minute, the
    // start counts as failed.
    if (!inFront || ScreenCapture::stillImage(screen, QRegion(screen), 60000).isNull())
        return std::nullopt;
    return office;
}

namespace {

// Searches depth first and returns the first text area or field that has a value; one without a
// value is passed over for its siblings. Children are followed down to depth 12, so the deepest
// elements looked at are at 13.
std::optional<QString> textBelow(const AccessibilityElementRef& element, int depth) {
    const auto role = element->copyAttributeValue(AccessibilityAttribute::role).as<QString>();
    if (role == "AXTextArea" || role == "AXTextField")
        return element->copyAttributeValue(AccessibilityAttribute::value).as<QString>();
    const auto children = element->copyAttributeValue(AccessibilityAttribute::children)
                              .as<QList<AccessibilityElementRef>>();
    if (!children || depth > 12)
        return std::nullopt;
    for (const auto& child : *children)
        if (auto found = textBelow(child, depth + 1))
            return found;
    return std::nullopt;
}

} // namespace

QString windowFieldText(pid_t pid) {
    const auto app = accessibility().application(pid);
    const auto window = app->copyAttributeValue(AccessibilityAttribute::focusedWindow)
                            .as<AccessibilityElementRef>();
    if (window && *window)
        if (auto text = textBelow(*window, 0))
            return *text;
    // A window that lost its focused state to a key grab is still found among the
    // application's own.
    return textBelow(app, -1).value_or(QString());
}

QString clipboardText() {
    return clipboard().stringForType(ClipboardType::string).value_or(QString());
}

bool clipboardBecomes(const QString& text, int milliseconds) {
    QElapsedTimer sinceRead;
    QString held;
    return waitUntil(
        [&] {
            // Each turn takes only milliseconds, but the clipboard is read at most every 250 ms;
            // in between, the last text is compared again. A 600 ms wait thus reads at about 0,
            // 250 and 500 ms.
            if (!sinceRead.isValid() || sinceRead.elapsed() >= 250) {
                held = clipboardText();
                sinceRead.start();
            }
            return held == text;
        },
        milliseconds);
}

namespace {

// An empty string stands both for no focused element and for an attribute that is missing or not
// text.
QString focusedAttribute(const char* attribute) {
    const auto focused = accessibility()
                             .systemWide()
                             ->copyAttributeValue(AccessibilityAttribute::focusedUIElement)
                             .as<AccessibilityElementRef>();
    if (!focused || !*focused)
        return {};
    return (*focused)->copyAttributeValue(attribute).as<QString>().value_or(QString());
}

} // namespace

QString focusedRole() {
    return focusedAttribute(AccessibilityAttribute::role);
}

QString focusedValue() {
    return focusedAttribute(AccessibilityAttribute::value);
}

// Starts the application on the first call and hands the same one to later callers. `shared` keeps
// ownership, so the pointer is valid only as long as it holds the object.
RunningApp* readyTavrin(std::unique_ptr<RunningApp>& shared) {
    if (!shared) {
        shared = std::make_unique<RunningApp>();
        if (!shared->start())
            return nullptr;
    }
    const bool ready =
        waitUntil([&] { return shared->hasModel() && shared->logHas("launch v"); }, 60000);
    return ready ? shared.get() : nullptr;
}

QStringList ownChromium(const QString& profile) {
    // A profile of its own keeps a browser that is already running from taking the start over. The
    // resolver rule makes every host name fail, so pages cannot reach the network by name, and the
    // last switch has the accessibility tree built without a screen reader being detected.
    return {"--user-data-dir=" + profile,
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--host-resolver-rules=MAP * ~NOTFOUND",
            "--no-sandbox",
            "--force-renderer-accessibility"};
}

bool playIntoMicrophone(const QString& path) {
    QProcess player;
    player.start("paplay", {"--device=tavrin_mic_feed", path});
    if (!player.waitForStarted(5000))
        return false;
    // Waiting this way keeps events running while the clip plays. The 15 s include the clip's own
    // length; a player still running after that is killed when `player` goes out of scope.
    if (!waitUntil([&] { return player.state() == QProcess::NotRunning; }, 15000))
        return false;
    return player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0;
}

bool dictate(const RunningApp& app, XTestClient& keyboard, const QString& clip) {
    // Counted before the key goes down, so that an earlier press in the log is not taken for this
    // one.
    const int presses = app.logCount("key down: ");
    keyboard.key(RunningApp::talkKeycode, true);
    // The clip starts only once the recording stream exists, or its first words would be lost.
    const bool recording = waitUntil(
        [&] { return app.logCount("key down: ") > presses && recordsFromMicrophone(app.pid()); },
        10000);
    const bool played = recording && playIntoMicrophone(clip);
    // Released on every path, even when nothing was recorded, so the key does not stay down for
    // what follows.
    keyboard.key(RunningApp::talkKeycode, false);
    return played;
}

std::optional<AccessibleTree::Shown>
atRest(const std::function<std::optional<AccessibleTree::Shown>()>& find, int milliseconds) {
    return settled<AccessibleTree::Shown>(
        find,
        [](const AccessibleTree::Shown& now, const AccessibleTree::Shown& last) {
            // Only name, frame and text have to agree; a change of focus or of a checked state
            // alone does not count as movement.
            return now.name == last.name && now.frame == last.frame && now.text == last.text;
        },
        milliseconds);
}

bool recordsFromMicrophone(pid_t pid) {
    QProcess pactl;
    pactl.start("pactl", {"--format=json", "list", "source-outputs"});
    if (!pactl.waitForFinished(5000))
        return false;
    const auto streams = QJsonDocument::fromJson(pactl.readAllStandardOutput()).array();
    return std::any_of(streams.begin(), streams.end(), [pid](const QJsonValue& stream) {
        const auto properties = stream.toObject().value("properties").toObject();
        // The sound server gives the process id as a string. The stream's name must match too, so
        // another stream of the same process does not count. Output that is not valid JSON gives
        // an empty list and so false.
        return properties.value("application.process.id").toString().toInt() == pid &&
               properties.value("media.name").toString() == "Tavrin dictation";
    });
}

void switchOnAssistiveTechnologies() {
    // With `--print-reply` the command waits for the bus to answer, so the setting has been
    // handled when this returns. Its exit code is not looked at.
    QProcess::execute("dbus-send",
                      {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                       "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                       "string:IsEnabled", "variant:boolean:true"});
}

int speakerVolume() {
    QProcess pactl;
    pactl.start("pactl", {"get-sink-volume", "tavrin_speakers"});
    pactl.waitForFinished(5000);
    // The first percentage stands for all channels: "26214 / 40%" gives 40. Without one, as when
    // pactl fails, the result is -1.
    const auto match =
        QRegularExpression("(\\d+)%").match(QString::fromUtf8(pactl.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString artifactPath(const QString& name) {
    const QString folder = QStringLiteral(TAVRIN_ARTIFACT_DIR);
    QDir().mkpath(folder);
    return folder + "/" + name;
}

bool somethingSelected() {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // Asks only whether the primary selection has an owner, not what it holds, so an owner with
    // empty text counts too.
    const bool owned = XGetSelectionOwner(display, XA_PRIMARY) != None;
    XCloseDisplay(display);
    return owned;
}

} // namespace DesktopSupport
