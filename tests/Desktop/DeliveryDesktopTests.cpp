#include "App/ProgramServices.h"
#include "DesktopSupport.h"
#include "Dictation/AppContext.h"
#include "Dictation/HotkeyManager.h"
#include "Dictation/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/Clipboard.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyEvents.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Log.h"
#include "Platform/Workspace.h"
#include "QtPrinters.h"
#include "RealServices.h"
#include "XTestClient.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace Platform;
using namespace DesktopSupport;

// Has one of the hot key watcher's callbacks add `word` to what the test heard.
void hears(std::function<void()>& callback, std::string& heard, const char* word) {
    callback = [&heard, word] {
        heard += word;
    };
}

// The real Linux services and real time, put back to the simulation afterwards.
class DeliveryOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        services.emplace(RealServices::Choice{.hotKeys = true, .primarySelection = true});
        paster.emplace(ProgramServices::paste());
    }
    void TearDown() override {
        apps.endAll();
        services.reset();
    }

    // Starts an application with a HOME of its own and waits until its window is in front.
    pid_t launch(const QString& program, const QStringList& arguments) {
        return apps.launch(program, arguments, home.path());
    }

    // A terminal in front whose shell writes the first line it reads to a file; whether its own
    // field has the keyboard, which keys need to reach the shell.
    bool openLineReader() {
        const QString script =
            "IFS= read -r line; printf '%s' \"$line\" > '" + home.filePath("typed.txt") + "'";
        if (launch("xfce4-terminal", {"--disable-server", "-x", "sh", "-c", script}) == 0)
            return false;
        return waitUntil([] { return focusedRole() == "terminal"; }, 8000);
    }

    // Whether the application shows its focused window on the accessibility bus. (Its title
    // alone says nothing: the window server has that from the start.)
    static bool onBus(pid_t pid) {
        const auto window = accessibility().application(pid)->copyAttributeValue(
            AccessibilityAttribute::focusedWindow);
        return window.ok() && window.as<AccessibilityElementRef>().value_or(nullptr);
    }

    // An editor in front that takes keys, which it does once it is on the accessibility bus;
    // 0 when it never gets there.
    pid_t openEditor() {
        const pid_t editor = launch("mousepad", {});
        const bool ready = editor != 0 && waitUntil([&] { return onBus(editor); }, 8000);
        return ready ? editor : 0;
    }

    // The line the shell read; nothing when no line reached it.
    QString lineRead() {
        const QString out = home.filePath("typed.txt");
        if (!waitUntil([&] { return QFileInfo(out).exists(); }, 8000))
            return {};
        // The shell makes the file before it writes the line; the caller judges what it holds.
        paceUntil([&] { return QFileInfo(out).size() > 0; }, 1000);
        QFile typed(out);
        return typed.open(QIODevice::ReadOnly) ? QString::fromUtf8(typed.readAll()) : QString();
    }

    void copyByUser(const QString& text) {
        auto& board = clipboard();
        board.clearContents();
        board.setString(text, ClipboardType::string);
    }

    // The last lines of the log, to tell how a delivery went.
    static std::string logTail() {
        Log::flush();
        QFile file(Log::url());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n').mid(-4).join('\n').toStdString();
    }

    // Stops the accessibility bus, its launcher and its registry, then has the session bus start
    // them again, as it does for the next program that asks.
    static void restartAccessibilityBus() {
        // Only this desktop's: the launcher that owns the bus name on this session bus, the bus
        // it runs and the registry that bus started.
        const QString script =
            "launcher=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus "
            "/org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "
            "string:org.a11y.Bus | awk '/uint32/ {print $2}'); "
            "[ -n \"$launcher\" ] || exit 1; "
            "for bus in $(pgrep -P \"$launcher\"); do pkill -P \"$bus\"; kill \"$bus\"; done; "
            "kill \"$launcher\"";
        ASSERT_EQ(QProcess::execute("sh", {"-c", script}), 0);
        EXPECT_TRUE(waitUntil([] { return !Linux::accessibilityBusAnswers(); }, 3000))
            << "the accessibility bus still answered once stopped";
        QProcess::execute("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus",
                                        "/org/a11y/bus", "org.a11y.Bus.GetAddress"});
        EXPECT_TRUE(waitUntil([] { return Linux::accessibilityBusAnswers(); }, 5000))
            << "the session bus never started the accessibility bus again";
    }

    // Busy with other work, the event loop not running, until `seconds` after `from` on the
    // scheduler's clock and one poll of the paste's reads beyond: whatever the paste had due by
    // then is due when the loop runs again, together with the request for the text.
    static void busyUntil(double from, double seconds) {
        const double due = from + seconds + Paster::pasteReadPoll;
        while (Runtime::scheduler().now() < due)
            QThread::usleep(1000);
    }

    // The last paste line of the log, and how many pastes this process has sent.
    static QString lastPasteLine() {
        Log::flush();
        QFile file(Log::url());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split('\n').filter("paste sent #");
        return lines.isEmpty() ? QString() : lines.last().section(' ', 1);
    }
    static int pastes() { return lastPasteLine().section('#', 1).section(' ', 0, 0).toInt(); }

    QTemporaryDir home;
    LaunchedApps apps;
    std::optional<RealServices> services;
    std::optional<Paster> paster;
};

TEST_F(DeliveryOnDesktop, AGtkEditorReceivesThePasteAndTheClipboardComesBack) {
    const pid_t editor = launch("mousepad", {});
    ASSERT_NE(editor, 0) << "mousepad never came to the front";
    ASSERT_TRUE(accessibility().isProcessTrusted());
    ASSERT_TRUE(waitUntil([&] { return windowFieldText(editor).isEmpty(); }));
    copyByUser("the user's own clipboard");

    EXPECT_EQ(finished(paster->deliver("dictated into the editor", true)), Paster::Delivery::sent);
    EXPECT_TRUE(waitUntil([&] { return windowFieldText(editor) == "dictated into the editor"; }))
        << "the editor holds: " << windowFieldText(editor).toStdString() << "\n"
        << logTail();
    EXPECT_TRUE(waitUntil([] { return clipboardText() == "the user's own clipboard"; }, 4000))
        << "the clipboard holds: " << clipboardText().toStdString();
}

// The accessibility bus restarted (its launcher crashed, the session restarted it): the next
// delivery reaches the editor's Paste item again instead of falling back to keys for good.
TEST_F(DeliveryOnDesktop, AfterTheAccessibilityBusRestartsThePasteItemIsUsedAgain) {
    ASSERT_NE(openEditor(), 0) << "mousepad never came to the front and onto the accessibility bus";
    ASSERT_EQ(finished(paster->deliver("before", false)), Paster::Delivery::sent);
    ASSERT_EQ(lastPasteLine(),
              "paste sent #" + QString::number(pastes()) + " (keys: its Paste shows Ctrl+V)")
        << logTail();

    // The editor stays on the bus it started with; only programs started afterwards are on the
    // new one.
    apps.endAll();
    restartAccessibilityBus();
    ASSERT_TRUE(waitUntil([] { return accessibility().isProcessTrusted(); }, 8000))
        << "never connected to the new bus";
    const pid_t editor = openEditor();
    ASSERT_NE(editor, 0) << "a new editor never reached the new bus";
    ASSERT_EQ(finished(paster->deliver("after", false)), Paster::Delivery::sent);
    EXPECT_EQ(lastPasteLine(),
              "paste sent #" + QString::number(pastes()) + " (keys: its Paste shows Ctrl+V)")
        << logTail();
    EXPECT_TRUE(waitUntil([&] { return windowFieldText(editor) == "after"; }))
        << windowFieldText(editor).toStdString();
}

TEST_F(DeliveryOnDesktop, ACopyInAnotherApplicationBeforeTheRestoreStays) {
    const pid_t editor = openEditor();
    ASSERT_NE(editor, 0) << "mousepad never came to the front and onto the accessibility bus";
    copyByUser("the user's own clipboard");
    ASSERT_EQ(finished(paster->deliver("dictated", true)), Paster::Delivery::sent);
    // The delivery ends once the editor has asked for the text, after the paste.
    const double delivered = Runtime::scheduler().now();
    ASSERT_TRUE(waitUntil([&] { return windowFieldText(editor) == "dictated"; })) << logTail();

    // Before the clipboard is put back, the user adds a letter, selects all and copies it.
    XTestClient keyboard;
    constexpr unsigned control = 37, letterA = 38, letterC = 54, letterX = 53;
    keyboard.tap(letterX);
    keyboard.key(control, true);
    for (const unsigned key : {letterA, letterC})
        keyboard.tap(key);
    keyboard.key(control, false);
    ASSERT_TRUE(waitUntil([] { return clipboardText() == "dictatedx"; }, 3000))
        << "the editor's copy never reached the clipboard: " << clipboardText().toStdString();
    // A restore that leaves a newer copy alone shows nothing: the copy staying on the clipboard
    // until well past the time the restore was due is the evidence.
    const double restoreDue = delivered + Paster::restoreDelay + 0.5;
    const int quiet =
        std::max(0, int(std::lround((restoreDue - Runtime::scheduler().now()) * 1000)));
    EXPECT_TRUE(staysFalseFor([] { return clipboardText() != "dictatedx"; }, quiet))
        << "the restore undid the user's newer copy: " << clipboardText().toStdString();
}

TEST_F(DeliveryOnDesktop, AnFnTalkKeyRegistersNothing) {
    HotkeyManager watcher(ProgramServices::talkKey());
    const Hotkey fn{Hotkey::Kind::modifier, Platform::KeyCode::fn, 0};
    watcher.registerHotkey(fn);
    EXPECT_FALSE(watcher.isListening());
    EXPECT_NE(logTail().find("hotkey modifier " + fn.display().toStdString() +
                             " tap=false ax=true listen=true"),
              std::string::npos)
        << logTail();
}

TEST_F(DeliveryOnDesktop, ATerminalReceivesThePasteAndTheClipboardComesBack) {
    ASSERT_TRUE(openLineReader());
    copyByUser("copied before");

    EXPECT_EQ(finished(paster->deliver("dictated into the terminal", true)),
              Paster::Delivery::sent);
    paster->press(TextProcessor::TrailingKey::enter, true);
    EXPECT_EQ(lineRead(), "dictated into the terminal") << logTail();
    EXPECT_TRUE(waitUntil([] { return clipboardText() == "copied before"; }, 4000));
}

// This process serves the pasted text only when its event loop runs; a Return that reached the
// terminal before the text would send the line without it.
TEST_F(DeliveryOnDesktop, AReturnWaitsForTheTerminalToReadThePaste) {
    ASSERT_TRUE(openLineReader());

    const double pasted = Runtime::scheduler().now();
    EXPECT_EQ(finished(paster->deliver("served late", false)), Paster::Delivery::sent);
    paster->press(TextProcessor::TrailingKey::enter, true);
    // Busy past the trailing key's pause: the terminal's request for the text waits meanwhile.
    busyUntil(pasted, Paster::trailingKeyDelay);
    EXPECT_EQ(lineRead(), "served late") << logTail();
}

// The user's clipboard is put back 1.5 s after the paste; an editor that asks for the text only
// later must still get the text, not the user's clipboard.
TEST_F(DeliveryOnDesktop, TheClipboardComesBackOnlyOnceTheEditorHasReadThePaste) {
    const pid_t editor = openEditor();
    ASSERT_NE(editor, 0) << "mousepad never came to the front and onto the accessibility bus";
    copyByUser("the user's own clipboard");

    const double pasted = Runtime::scheduler().now();
    EXPECT_EQ(finished(paster->deliver("served after the restore time", true)),
              Paster::Delivery::sent);
    // Busy past the restore time: the editor's request for the text waits meanwhile.
    busyUntil(pasted, Paster::restoreDelay);
    EXPECT_TRUE(waitUntil([&] {
        return windowFieldText(editor) == "served after the restore time";
    })) << "the editor holds: "
        << windowFieldText(editor).toStdString();
    EXPECT_TRUE(waitUntil([] { return clipboardText() == "the user's own clipboard"; }, 4000))
        << "the clipboard holds: " << clipboardText().toStdString();
}

TEST_F(DeliveryOnDesktop, TheFrontmostApplicationAndItsKindComeFromTheRealWindows) {
    const pid_t editor = launch("mousepad", {});
    ASSERT_NE(editor, 0);
    ASSERT_TRUE(waitUntil([&] { return onBus(editor); })) << "the editor never joined the bus";
    const DictationTarget target = AppContext::capture(ProgramServices::target(), {});
    ASSERT_TRUE(target.windowTitle) << "no window title read";
    EXPECT_EQ(target.pid, editor);
    EXPECT_EQ(target.bundleID, QStringLiteral("org.xfce.mousepad"));
    EXPECT_EQ(target.appName, "Mousepad");
    EXPECT_EQ(target.category, AppCategory::documents);
    EXPECT_TRUE(target.windowTitle->contains("Mousepad")) << target.windowTitle->toStdString();
    EXPECT_EQ(target.insertion, (InsertionContext{std::nullopt, true, ""}));

    // Text typed by the user stands before the caret.
    XTestClient keyboard;
    for (const unsigned key : {43u, 26u, 46u, 46u, 32u, 65u, 25u, 32u, 27u, 46u, 40u})
        keyboard.tap(key);
    EXPECT_TRUE(waitUntil([] {
        return AppContext::capture(ProgramServices::target(), {}).insertion ==
               InsertionContext{"d", true, "lo world"};
    })) << AppContext::capture(ProgramServices::target(), {}).insertion.recent.toStdString();

    const pid_t terminal = launch("xfce4-terminal", {"--disable-server"});
    ASSERT_NE(terminal, 0);
    const DictationTarget inTerminal = AppContext::capture(ProgramServices::target(), {});
    EXPECT_EQ(inTerminal.pid, terminal);
    EXPECT_EQ(inTerminal.bundleID, QStringLiteral("xfce4-terminal"));
    EXPECT_EQ(inTerminal.category, AppCategory::terminal);
}

TEST_F(DeliveryOnDesktop, ARightControlTalkKeyFromAnotherClientPressesAndReleases) {
    constexpr unsigned rightControl = 105; // by keycode: a keysym would also press Control_L
    constexpr unsigned letterA = 38;
    HotkeyManager watcher(ProgramServices::talkKey());
    std::string heard;
    hears(watcher.onPress, heard, "press ");
    hears(watcher.onRelease, heard, "release ");
    hears(watcher.onInterrupt, heard, "interrupt ");
    watcher.registerHotkey(Hotkey{Hotkey::Kind::modifier, Platform::KeyCode::rightControl, 0});
    ASSERT_TRUE(watcher.isListening());

    XTestClient other;
    ASSERT_TRUE(other.connected());
    other.key(rightControl, true);
    EXPECT_TRUE(waitUntil([&] { return heard == "press "; })) << heard;
    // The program's own paste while the talk key is held reaches no gesture.
    ASSERT_TRUE(keyEvents().postChord(chordOf(PasteShortcut::standard), Paster::ownEventTag));
    other.tap(letterA);
    EXPECT_TRUE(waitUntil([&] { return heard == "press interrupt "; })) << heard;
    other.key(rightControl, false);
    EXPECT_TRUE(waitUntil([&] { return heard == "press interrupt release "; })) << heard;
}

// A paste made while no tap listened leaves nothing behind that could pass another client's
// keys off as ours once one does.
TEST_F(DeliveryOnDesktop, APasteBeforeTheTapListensClaimsNoLaterKeys) {
    constexpr unsigned rightControl = 105, leftControl = 37;
    HotkeyManager watcher(ProgramServices::talkKey());
    std::string heard;
    hears(watcher.onPress, heard, "press ");
    hears(watcher.onInterrupt, heard, "interrupt ");
    watcher.registerHotkey(
        Hotkey{Hotkey::Kind::combo, Platform::KeyCode::space, Hotkey::control | Hotkey::shift});
    ASSERT_TRUE(keyEvents().postChord(chordOf(PasteShortcut::standard), Paster::ownEventTag));
    watcher.registerHotkey(Hotkey{Hotkey::Kind::modifier, Platform::KeyCode::rightControl, 0});
    ASSERT_TRUE(watcher.isListening());

    XTestClient other;
    other.key(rightControl, true);
    EXPECT_TRUE(waitUntil([&] { return heard == "press "; })) << heard;
    other.key(leftControl, true);
    EXPECT_TRUE(waitUntil([&] { return heard == "press interrupt "; })) << heard;
    other.key(leftControl, false);
    other.key(rightControl, false);
}

TEST_F(DeliveryOnDesktop, ACombinationAndEscAreSystemHotKeys) {
    HotkeyManager watcher(ProgramServices::talkKey());
    std::string heard;
    hears(watcher.onPress, heard, "press ");
    hears(watcher.onRelease, heard, "release ");
    hears(watcher.onCancel, heard, "cancel ");
    watcher.registerHotkey(
        Hotkey{Hotkey::Kind::combo, Platform::KeyCode::space, Hotkey::control | Hotkey::shift});
    ASSERT_TRUE(watcher.isListening());
    watcher.registerEscape();

    XTestClient other;
    constexpr unsigned control = 37, shift = 50, space = 65, escape = 9;
    for (unsigned key : {control, shift, space})
        other.key(key, true);
    EXPECT_TRUE(waitUntil([&] { return heard == "press "; })) << heard;
    for (unsigned key : {space, shift, control})
        other.key(key, false);
    EXPECT_TRUE(waitUntil([&] { return heard == "press release "; })) << heard;
    other.tap(escape);
    EXPECT_TRUE(waitUntil([&] { return heard == "press release cancel "; })) << heard;
}

TEST_F(DeliveryOnDesktop, ACombinationAnotherClientHoldsIsRefused) {
    XTestClient other;
    constexpr unsigned space = 65, controlShift = 0x4 | 0x1;
    other.grab(space, controlShift);
    HotkeyManager watcher(ProgramServices::talkKey());
    watcher.registerHotkey(
        Hotkey{Hotkey::Kind::combo, Platform::KeyCode::space, Hotkey::control | Hotkey::shift});
    EXPECT_FALSE(watcher.isListening());
    EXPECT_NE(logTail().find("registered=false status=-9878"), std::string::npos) << logTail();
}

} // namespace
