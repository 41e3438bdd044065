#pragma once

#include "AccessibleTree.h"
#include "Runtime/Task.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

class QProcess;
class RunningApp;
class XTestClient;

// What the tests on the real test desktop (scripts/with-desktop) share: telling whether they run
// there, waiting on the event loop and X, and real applications started for them.
namespace DesktopSupport {

bool onTestDesktop();

// Lets the event loop run (the clipboard is served from it, X events arrive through it) until
// `done` holds or the time is up.
[[nodiscard]] bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000);
// As waitUntil, for a caller that only paces itself by `done`: what it does next looks again and
// judges what it finds, so the time running out is no failure of its own.
void paceUntil(const std::function<bool()>& done, int milliseconds = 5000);
// Lets the event loop run for all of `milliseconds`: whether `happened` stayed false all along.
// For what must not happen, a quiet interval as long as the time it would have taken is the
// only evidence there is.
[[nodiscard]] bool staysFalseFor(const std::function<bool()>& happened, int milliseconds);
// Lets the event loop run for `milliseconds`, for a step whose timing is itself what a test
// reproduces (a key held that long, a pause a person makes).
void pause(int milliseconds);

// Reads `read` until two reads in a row give values `same` takes for one, the events handled
// between them (an absent read never counts): the value then, or none if it never settled in
// time. A page sliding in, a window being placed, a drawing easing in all end this way.
template <typename Value>
[[nodiscard]] std::optional<Value>
settled(const std::function<std::optional<Value>()>& read,
        const std::function<bool(const Value&, const Value&)>& same, int milliseconds = 10000) {
    std::optional<Value> last;
    std::optional<Value> now;
    const bool still = waitUntil(
        [&] {
            now = read();
            const bool agree = now && last && same(*now, *last);
            last = now;
            return agree;
        },
        milliseconds);
    return still ? now : std::nullopt;
}

// Starts `program` in `app` with `home` as its HOME and configuration, so that nothing the user
// keeps changes how it starts; answers its process id, or 0 if it did not start.
pid_t startWithHome(QProcess& app, const QString& program, const QStringList& arguments,
                    const QString& home);
// Waits until a window of the application named `identity` is in front; the process of that
// window (0 where it names none), or nothing if none came.
std::optional<pid_t> identifiedInFront(const QString& identity);
// As startWithHome, then waits until its window is in front; 0 if it never comes there.
pid_t launchInFront(QProcess& app, const QString& program, const QStringList& arguments,
                    const QString& home);

// Applications a test launched in front, each ended (woken first, should the test have stopped
// it) by endAll or when the list goes.
class LaunchedApps {
public:
    LaunchedApps() = default;
    LaunchedApps(const LaunchedApps&) = delete;
    LaunchedApps& operator=(const LaunchedApps&) = delete;
    ~LaunchedApps();

    // As launchInFront.
    pid_t launch(const QString& program, const QStringList& arguments, const QString& home);
    void endAll();

private:
    std::vector<std::unique_ptr<QProcess>> apps;
};

// A LibreOffice program (localc, loimpress) on GTK started in `app` with `home`, once its window
// titled with `title` is in front and drawn whole, as a person waits for it (keys that come
// earlier are lost): the office process, or none when it never got there.
std::optional<pid_t> openOffice(QProcess& app, const QString& program, const QString& title,
                                const QString& home);
// The text of the first text field in the window in front of `pid`; after a menu's action the
// field no longer reads as focused, so it is looked for by its role.
QString windowFieldText(pid_t pid);

QString clipboardText();

// Whether the clipboard holds `text` within the time, read four times a second: every read is a
// request Tavrin serves, and it puts the user's copy back once the reads of its paste pause.
[[nodiscard]] bool clipboardBecomes(const QString& text, int milliseconds);

// The role and the value of the element with the keyboard focus, as the accessibility bus tells
// them; empty when nothing has the focus.
QString focusedRole();
QString focusedValue();

// Tavrin in `shared`, started there when it is not yet, running with a model to dictate with;
// none when it never got there. A suite keeps one for all its cases.
RunningApp* readyTavrin(std::unique_ptr<RunningApp>& shared);

// The arguments of a Chromium of its own, its profile in `profile`, off the network, exposing
// itself to assistive technologies; the page or window to open follows them.
QStringList ownChromium(const QString& profile);

// Plays a sound file into the test desktop's virtual microphone, the event loop running
// meanwhile; whether it played to its end.
[[nodiscard]] bool playIntoMicrophone(const QString& path);

// One clip spoken while the talk key is held, as a user dictates: speaking as soon as the app
// records and letting go as soon as the clip has played, the app's own tail taking in the last
// word; false when the press started no recording or the clip did not play to its end.
[[nodiscard]] bool dictate(const RunningApp& app, XTestClient& keyboard, const QString& clip);

// Whether process `pid` records from the test desktop's microphone now: its dictation stream is
// open on the sound server.
bool recordsFromMicrophone(pid_t pid);

// What a desktop with assistive technologies switched on tells its applications, so that an
// application's own widgets are on the accessibility bus for a test to find.
void switchOnAssistiveTechnologies();

// Waits until `find` reads the same item, at the same place and with the same text, in two looks
// in a row, as a control stands once the page it is on has slid into place: the item then, or
// none if it never came to rest in time.
[[nodiscard]] std::optional<AccessibleTree::Shown>
atRest(const std::function<std::optional<AccessibleTree::Shown>()>& find, int milliseconds = 10000);

// The test speakers' volume in percent as PulseAudio reports it, -1 when it cannot be read.
int speakerVolume();

// Where a test leaves a picture for people to look at; the folder is made when missing.
QString artifactPath(const QString& name);

// Runs `task` on the event loop until it ends: its value, or nothing when it has not ended in time.
template <class T> [[nodiscard]] std::optional<T> finished(Task<T> task, int milliseconds = 10000) {
    auto ended = std::make_shared<std::optional<Outcome<T>>>();
    spawn(std::move(task), [ended](Outcome<T> outcome) { ended->emplace(std::move(outcome)); });
    if (!waitUntil([&] { return ended->has_value(); }, milliseconds))
        return std::nullopt;
    return (*ended)->take();
}

// Whether any client holds the primary selection.
bool somethingSelected();

} // namespace DesktopSupport
