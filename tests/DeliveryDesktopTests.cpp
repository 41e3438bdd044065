/*
 * Tries text delivery and talk keys against real programs on an X desktop instead of the
 * simulation. The fixture installs the Linux services, starts Mousepad or xfce4-terminal and waits
 * for its window to come to the front; the tests then paste through Paster, read the window
 * through accessibility, or press keys from a second X client. Nearly everything here arrives
 * later than the call that caused it, so results are awaited with waitUntil, which also keeps the
 * event loop turning.
 */
#include "HotkeyManager.h"
#include "Log.h"
#include "Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyEvents.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Linux/XConnection.h"
#include "Platform/Linux/XHotKeys.h"
#include "Platform/Linux/XKeyEvents.h"
#include "Platform/Pasteboard.h"
#include "Platform/RealScheduler.h"
#include "Platform/Workspace.h"
#include "QtPrinters.h"
#include "Text/AppContext.h"
#include "XTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using namespace Platform;

// Needs both the explicit switch and a display, so an ordinary test run on someone's own desktop
// does not type into their windows.
bool onTestDesktop() {
    return qEnvironmentVariable("TAVRIN_DESKTOP_TEST") == "1" &&
           !qEnvironmentVariableIsEmpty("DISPLAY");
}

// Lets the event loop run (the clipboard is served from it, X events arrive through it) until
// `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    // The condition is tested before the deadline, so something that already holds succeeds
    // whatever the time limit, and it is tested once more after each round of events.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // X events are handed out here as well; with no shared connection there is nothing to
        // dispatch.
        if (auto* x = Linux::XConnection::shared())
            x->dispatchPending();
        // A short rest, so the loop does not take the processor from the programs it is waiting
        // for.
        QThread::msleep(5);
    }
    return true;
}

// The real Linux services and real time, put back to the simulation afterwards.
class DeliveryOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        setScheduler(std::make_unique<RealScheduler>());
        setAccessibility(std::make_unique<Linux::AtspiAccessibility>());
        setKeyEvents(std::make_unique<Linux::XKeyEvents>());
        setHotKeys(std::make_unique<Linux::XHotKeys>());
        setPasteboard(std::make_unique<Linux::QtPasteboard>());
        setWorkspace(std::make_unique<Linux::EwmhWorkspace>());
    }
    void TearDown() override {
        // The programs go first, while the real services are still in place. After a skipped SetUp
        // the list is empty and the loop does nothing.
        for (auto& app : apps) {
            app->kill();
            app->waitForFinished(3000);
        }
        apps.clear();
        // Taken down in the reverse of the order in which SetUp installed them.
        setWorkspace(nullptr);
        setPasteboard(nullptr);
        setHotKeys(nullptr);
        setKeyEvents(nullptr);
        setAccessibility(nullptr);
        setScheduler(nullptr);
    }

    // Starts an application with a HOME of its own and waits until its window is in front.
    pid_t launch(const QString& program, const QStringList& arguments) {
        auto app = std::make_unique<QProcess>();
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        // Set along with HOME, since a value inherited from the session would take precedence and
        // lead the program to the user's own settings.
        environment.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        app->setProcessEnvironment(environment);
        app->start(program, arguments);
        if (!app->waitForStarted(5000))
            return 0;
        // Read before the move below, after which `app` is empty.
        const pid_t pid = pid_t(app->processId());
        // Kept before the wait for the window, so that a program whose window never comes to the
        // front is still ended by TearDown.
        apps.push_back(std::move(app));
        // The window must belong to the very process started here; a program that passes its
        // window on to another process would never match.
        const bool inFront = waitUntil(
            [pid] {
                const auto front = workspace().frontmostApplication();
                return front && front->processIdentifier == pid;
            },
            15000);
        return inFront ? pid : 0;
    }

    // The text of the first text field in the window in front of `pid`; after a menu's action
    // the field no longer reads as focused, so it is looked for by its role.
    static QString fieldText(pid_t pid) {
        // Goes from the application to its focused window and searches down from there. An empty
        // result can mean an empty field as well as no window or no field.
        const auto window =
            accessibility().application(pid)->copyAttributeValue(AXName::focusedWindow);
        const auto root = window.as<AXElementRef>();
        return root && *root ? textBelow(*root, 0).value_or(QString()) : QString();
    }
    // Searches depth first, so the first field in child order wins. A field whose value is not
    // text yields nothing, and the search moves on to the next sibling.
    static std::optional<QString> textBelow(const AXElementRef& element, int depth) {
        const auto role = element->copyAttributeValue(AXName::role).as<QString>();
        if (role == "AXTextArea" || role == "AXTextField")
            return element->copyAttributeValue(AXName::value).as<QString>();
        const auto children =
            element->copyAttributeValue(AXName::children).as<QList<AXElementRef>>();
        // The window is depth 0. Children are still visited from depth 12, so elements down to
        // depth 13 are looked at; the limit keeps a deep or circular tree from running on.
        if (!children || depth > 12)
            return std::nullopt;
        for (const auto& child : *children)
            if (auto found = textBelow(child, depth + 1))
                return found;
        return std::nullopt;
    }

    static QString focusedRole() {
        const auto focused =
            accessibility().systemWide()->copyAttributeValue(AXName::focusedUIElement);
        const auto element = focused.as<AXElementRef>();
        // Two cases: the attribute is missing or of another type, or it is there but refers to no
        // element.
        if (!element || !*element)
            return {};
        return (*element)->copyAttributeValue(AXName::role).as<QString>().value_or(QString());
    }

    void copyByUser(const QString& text) {
        auto& board = pasteboard();
        // Cleared first, as a user's copy replaces everything on the clipboard and not just its
        // plain text.
        board.clearContents();
        board.setString(text, PasteboardType::string);
    }
    QString clipboardText() {
        return pasteboard().stringForType(PasteboardType::string).value_or(QString());
    }

    // The last lines of the log, to tell how a delivery went.
    static std::string logTail() {
        // Without this, lines logged a moment ago might not be in the file yet.
        Log::flush();
        QFile file(Log::url());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n').mid(-4).join('\n').toStdString();
    }

    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> apps;
};

TEST_F(DeliveryOnDesktop, AGtkEditorReceivesThePasteAndTheClipboardComesBack) {
    const pid_t editor = launch("mousepad", {});
    ASSERT_NE(editor, 0) << "mousepad never came to the front";
    ASSERT_TRUE(accessibility().isProcessTrusted());
    // The editor has to start out empty, because the check below compares the whole field with the
    // dictated text.
    ASSERT_TRUE(waitUntil([&] { return fieldText(editor).isEmpty(); }));
    // Put there before the delivery, so there is something for it to give back.
    copyByUser("the user's own clipboard");

    // The result comes back before the editor has taken the paste, so the text itself is awaited
    // separately.
    EXPECT_EQ(Paster::deliver("dictated into the editor", true, false), Paster::Delivery::sent);
    EXPECT_TRUE(waitUntil([&] { return fieldText(editor) == "dictated into the editor"; }))
        << "the editor holds: " << fieldText(editor).toStdString() << "\n"
        << logTail();
    // The clipboard returns later still, once the paste has had time to be read, so this is polled
    // as well.
    EXPECT_TRUE(waitUntil([this] { return clipboardText() == "the user's own clipboard"; }, 4000))
        << "the clipboard holds: " << clipboardText().toStdString();
}

TEST_F(DeliveryOnDesktop, ATerminalReceivesThePasteAndTheClipboardComesBack) {
    const QString out = home.filePath("typed.txt");
    // The shell reads one line and writes it to a file. An empty IFS and -r keep blanks and
    // backslashes as they are, and printf adds no line break, so the file holds exactly what was
    // typed.
    const pid_t terminal =
        launch("xfce4-terminal", {"--disable-server", "-x", "sh", "-c",
                                  "IFS= read -r line; printf '%s' \"$line\" > '" + out + "'"});
    ASSERT_NE(terminal, 0) << "xfce4-terminal never came to the front";
    // Keys reach the shell once the terminal's own field has the keyboard.
    ASSERT_TRUE(waitUntil([] { return focusedRole() == "terminal"; }, 8000));
    copyByUser("copied before");

    EXPECT_EQ(Paster::deliver("dictated into the terminal", true, true), Paster::Delivery::sent);
    // The shell's read ends only with Enter, and the file is not created before that.
    Paster::press(TextProcessor::TrailingKey::enter, true);
    // A missing file has size 0, and so has one the shell has just opened; waiting for more than 0
    // covers both.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(out).size() > 0; }, 8000))
        << "nothing reached the shell\n"
        << logTail();
    QFile typed(out);
    ASSERT_TRUE(typed.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(typed.readAll()), "dictated into the terminal");
    EXPECT_TRUE(waitUntil([this] { return clipboardText() == "copied before"; }, 4000));
}

TEST_F(DeliveryOnDesktop, TheFrontmostApplicationAndItsKindComeFromTheRealWindows) {
    const pid_t editor = launch("mousepad", {});
    ASSERT_NE(editor, 0);
    DictationTarget target;
    // Each try captures anew, and the last one stays in `target` for the checks below. The title
    // may not be readable as soon as the window is in front.
    ASSERT_TRUE(waitUntil([&] {
        target = AppContext::capture({});
        return target.windowTitle.has_value();
    })) << "no window title read";
    EXPECT_EQ(target.pid, editor);
    EXPECT_EQ(target.bundleID, QStringLiteral("org.xfce.mousepad"));
    EXPECT_EQ(target.appName, "Mousepad");
    EXPECT_EQ(target.category, AppCategory::documents);
    EXPECT_TRUE(target.windowTitle->contains("Mousepad")) << target.windowTitle->toStdString();
    // In an empty document no character stands before the caret and the recent text is empty.
    EXPECT_EQ(target.insertion, (InsertionContext{std::nullopt, true, ""}));

    // Text typed by the user stands before the caret.
    XTestClient keyboard;
    // X keycodes that spell "hello world" on a US layout; 65 is the space bar.
    for (const unsigned key : {43u, 26u, 46u, 46u, 32u, 65u, 25u, 32u, 27u, 46u, 40u}) {
        keyboard.key(key, true);
        keyboard.key(key, false);
    }
    // The character before the caret is "d", and the recent text is the last 8 of the 11
    // characters typed.
    EXPECT_TRUE(waitUntil([] {
        return AppContext::capture({}).insertion == InsertionContext{"d", true, "lo world"};
    })) << AppContext::capture({}).insertion.recent.toStdString();

    // Without this option the terminal may hand its window to a server already running, and the
    // process started here would never own the window in front.
    const pid_t terminal = launch("xfce4-terminal", {"--disable-server"});
    ASSERT_NE(terminal, 0);
    const DictationTarget inTerminal = AppContext::capture({});
    EXPECT_EQ(inTerminal.pid, terminal);
    EXPECT_EQ(inTerminal.bundleID, QStringLiteral("xfce4-terminal"));
    EXPECT_EQ(inTerminal.category, AppCategory::terminal);
}

TEST_F(DeliveryOnDesktop, ARightControlTalkKeyFromAnotherClientPressesAndReleases) {
    constexpr unsigned rightControl = 105; // by keycode: a keysym would also press Control_L
    constexpr unsigned letterA = 38;
    HotkeyManager watcher;
    // Collects the callbacks in the order they come. Comparing the whole string also catches one
    // that is missing, doubled or out of place.
    std::string heard;
    watcher.onPress = [&] {
        heard += "press ";
    };
    watcher.onRelease = [&] {
        heard += "release ";
    };
    watcher.onInterrupt = [&] {
        heard += "interrupt ";
    };
    // Hotkey codes and X keycodes are different numberings: the key registered here as 62 is the
    // one pressed below as 105.
    watcher.registerHotkey(Hotkey{Hotkey::Kind::modifier, 62, 0});
    ASSERT_TRUE(watcher.isListening());

    XTestClient other;
    ASSERT_TRUE(other.connected());
    other.key(rightControl, true);
    EXPECT_TRUE(waitUntil([&] { return heard == "press "; })) << heard;
    // The program's own paste while the talk key is held reaches no gesture.
    for (const auto& event : Paster::commandVEvents(nullptr))
        ASSERT_TRUE(keyEvents().post(event));
    // Another key while the talk key is held counts as an interruption, and the release must still
    // be reported afterwards.
    other.key(letterA, true);
    other.key(letterA, false);
    EXPECT_TRUE(waitUntil([&] { return heard == "press interrupt "; })) << heard;
    other.key(rightControl, false);
    EXPECT_TRUE(waitUntil([&] { return heard == "press interrupt release "; })) << heard;
}

TEST_F(DeliveryOnDesktop, ACombinationAndEscAreSystemHotKeys) {
    HotkeyManager watcher;
    std::string heard;
    watcher.onPress = [&] {
        heard += "press ";
    };
    watcher.onRelease = [&] {
        heard += "release ";
    };
    watcher.onCancel = [&] {
        heard += "cancel ";
    };
    // Code 49 is the key that the X client below presses as keycode 65, the space bar.
    watcher.registerHotkey(Hotkey{Hotkey::Kind::combo, 49, Hotkey::control | Hotkey::shift});
    ASSERT_TRUE(watcher.isListening());
    // Esc is registered separately from the talk key and reports through onCancel.
    watcher.registerEscape();

    XTestClient other;
    constexpr unsigned control = 37, shift = 50, space = 65, escape = 9;
    // The modifiers go down before the space bar, because the combination is matched when its last
    // key is pressed.
    for (unsigned key : {control, shift, space})
        other.key(key, true);
    EXPECT_TRUE(waitUntil([&] { return heard == "press "; })) << heard;
    // Let go in the opposite order, so the space bar comes up while both modifiers are still held.
    for (unsigned key : {space, shift, control})
        other.key(key, false);
    EXPECT_TRUE(waitUntil([&] { return heard == "press release "; })) << heard;
    // Pressed after the combination has been let go, so that no modifier is held along with it.
    other.key(escape, true);
    other.key(escape, false);
    EXPECT_TRUE(waitUntil([&] { return heard == "press release cancel "; })) << heard;
}

TEST_F(DeliveryOnDesktop, ACombinationAnotherClientHoldsIsRefused) {
    XTestClient other;
    // The X masks for Control and Shift, the same combination the watcher asks for below.
    constexpr unsigned space = 65, controlShift = 0x4 | 0x1;
    // Must come before the watcher registers: X grants a key with given modifiers to one client at
    // a time and turns down the second.
    other.grab(space, controlShift);
    HotkeyManager watcher;
    watcher.registerHotkey(Hotkey{Hotkey::Kind::combo, 49, Hotkey::control | Hotkey::shift});
    EXPECT_FALSE(watcher.isListening());
    // The refusal must also leave a trace in the log, with its status, and not just a watcher that
    // stays silent.
    EXPECT_NE(logTail().find("registered=false status=-9878"), std::string::npos) << logTail();
}

} // namespace
