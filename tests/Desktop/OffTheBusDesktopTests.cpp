#include "App/ProgramServices.h"
#include "DesktopSupport.h"
#include "Dictation/AppContext.h"
#include "OwnApplications.h"
#include "Platform/Linux/AccessibilityStatus.h"
#include "Platform/Linux/DesktopFileBundleInfo.h"
#include "QtPrinters.h"
#include "RealServices.h"
#include "RunningApp.h"
#include "Tools/EndToEndBoxes.h"

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace Platform;
using namespace DesktopSupport;

// Applications that never join the accessibility bus: terminals that draw their own window and
// browsers started while assistive technologies were off. They tell the window server their
// class and title, and nothing else.
class OffTheBusOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_PLAIN_WINDOW") ||
            qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
            GTEST_SKIP() << "needs the test desktop, TAVRIN_PLAIN_WINDOW and TAVRIN_EXE";
        services.emplace(RealServices::Choice{.keys = false, .clipboard = false});
    }
    void TearDown() override {
        if (window.state() != QProcess::NotRunning) {
            window.kill();
            window.waitForFinished(3000);
        }
        services.reset();
    }

    // Opens a plain window of this class, titled in WM_NAME alone when a title is given and
    // naming its process unless told not to, and answers its X id once it is the active window;
    // empty when it never gets there.
    QString openInFront(const QString& instance, const QString& windowClass,
                        const QStringList& title, bool namesItsProcess) {
        const QStringList pidOption = namesItsProcess ? QStringList() : QStringList{"--no-pid"};
        window.start(qEnvironmentVariable("TAVRIN_PLAIN_WINDOW"),
                     pidOption + QStringList{instance, windowClass} + title);
        if (!window.waitForStarted(5000) || !waitUntil([&] { return window.canReadLine(); }))
            return {};
        const QString id = QString::fromLatin1(window.readLine()).trimmed();
        const bool inFront = waitUntil([&] { return activeWindow() == id; });
        return inFront ? id : QString();
    }

    // The X id of the window the window manager marks active.
    static QString activeWindow() {
        QProcess xdotool;
        xdotool.start("xdotool", {"getactivewindow"});
        xdotool.waitForFinished(3000);
        return QString::fromLatin1(xdotool.readAllStandardOutput()).trimmed();
    }

    QProcess window;
    std::optional<RealServices> services;
};

TEST_F(OffTheBusOnDesktop, TheKindOfAWindowComesFromItsTitleOnTheWindowServer) {
    // As a user's desktop is with assistive technologies on: the bus answers, the windows are
    // still not on it.
    switchOnAssistiveTechnologies();
    // No desktop file names these windows, whichever applications the machine has.
    const OwnApplications noneInstalled;
    struct Case {
        QString instance;
        QString windowClass;
        QString title;
        bool namedByXdotool; // else the window's own WM_NAME alone
        AppCategory expected;
        bool namesItsProcess = true; // _NET_WM_PID set
    };
    const Case cases[] = {
        {"kitty", "kitty", "claude", true, AppCategory::aiChat},
        {"Alacritty", "Alacritty", "claude", true, AppCategory::aiChat},
        {"kitty", "kitty", "vim notes.txt", true, AppCategory::terminal},
        {"google-chrome", "Google-chrome", "Inbox (3) - Gmail", true, AppCategory::email},
        {"chromium", "Chromium", "Inbox (3) - Gmail", false, AppCategory::email},
        {"chromium", "Chromium", "Inbox (3) - Gmail", false, AppCategory::email, false},
        {"kitty", "kitty", "claude", true, AppCategory::aiChat, false},
    };
    for (const auto& row : cases) {
        const std::string label = (row.windowClass + " titled " + row.title +
                                   (row.namesItsProcess ? "" : ", no process named"))
                                      .toStdString();
        const QString id = openInFront(row.instance, row.windowClass,
                                       row.namedByXdotool ? QStringList() : QStringList{row.title},
                                       row.namesItsProcess);
        ASSERT_FALSE(id.isEmpty()) << label << ": the window never came to the front";
        if (row.namedByXdotool) {
            ASSERT_EQ(QProcess::execute("xdotool", {"set_window", "--name", row.title, id}), 0);
        }
        DictationTarget target;
        // The title is judged below, with the rest of what was captured.
        paceUntil([&] {
            target = AppContext::capture(ProgramServices::target(), {});
            return target.windowTitle == row.title;
        });
        EXPECT_EQ(target.bundleID, row.windowClass) << label;
        // A window that names no process is known by the process whose client made it.
        EXPECT_EQ(target.pid, pid_t(window.processId())) << label;
        EXPECT_EQ(target.windowTitle, row.title) << label;
        EXPECT_EQ(target.category, row.expected) << label;
        window.kill();
        window.waitForFinished(3000);
    }
}

// A program that an interpreter runs (python3 running a GTK script, the one its desktop entry
// names) is known by that entry, whose categories give its kind.
TEST_F(OffTheBusOnDesktop, AProgramAnInterpreterRunsIsKnownByItsDesktopEntry) {
    const OwnApplications installed;
    QTemporaryDir folder;
    const QString script = folder.filePath("scribble");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import gi\ngi.require_version('Gtk', '3.0')\nfrom gi.repository import Gtk\n"
               "window = Gtk.Window(title='Scribble notes')\nwindow.add(Gtk.TextView())\n"
               "window.connect('destroy', Gtk.main_quit)\nwindow.show_all()\nGtk.main()\n");
    file.close();
    installed.install("org.example.Scribble", ("[Desktop Entry]\nType=Application\nName=Scribble\n"
                                               "Exec=" +
                                               script + " %F\nCategories=Development;\n")
                                                  .toUtf8());
    setBundleInfo(std::make_unique<Linux::DesktopFileBundleInfo>());
    const auto bundlesBack = qScopeGuard([] { setBundleInfo(nullptr); });
    window.start("/usr/bin/python3", {script});
    ASSERT_TRUE(waitUntil(
        [] { return workspace().frontmostWindowTitle() == QString("Scribble notes"); }, 15000));
    const DictationTarget target = AppContext::capture(ProgramServices::target(), {});
    EXPECT_EQ(target.bundleID, "org.example.Scribble");
    EXPECT_EQ(target.category, AppCategory::code);
}

// A window that names no process (Tk's) is known by the process the X server says made it: a Tk
// program's desktop entry, found by the script the interpreter runs, gives its kind.
TEST_F(OffTheBusOnDesktop, AWindowThatNamesNoProcessIsKnownByTheProcessThatMadeIt) {
    const OwnApplications installed;
    QTemporaryDir folder;
    const QString script = folder.filePath("sketchpad");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("wm title . {Sketch pad}\ntext .t\npack .t\nfocus -force .t\n");
    file.close();
    installed.install("org.example.Sketchpad", ("[Desktop Entry]\nType=Application\n"
                                                "Name=Sketchpad\nExec=" +
                                                script + " %F\nCategories=Development;\n")
                                                   .toUtf8());
    setBundleInfo(std::make_unique<Linux::DesktopFileBundleInfo>());
    const auto bundlesBack = qScopeGuard([] { setBundleInfo(nullptr); });
    window.start("wish", {script});
    ASSERT_TRUE(waitUntil(
        [] { return workspace().frontmostWindowTitle() == QString("Sketch pad"); }, 15000));
    QProcess names;
    names.start("xprop", {"-id", activeWindow(), "_NET_WM_PID"});
    names.waitForFinished(3000);
    ASSERT_TRUE(names.readAllStandardOutput().contains("not found"))
        << "the window names its process after all";
    const DictationTarget target = AppContext::capture(ProgramServices::target(), {});
    EXPECT_EQ(target.pid, pid_t(window.processId()));
    EXPECT_EQ(target.bundleID, "org.example.Sketchpad");
    EXPECT_EQ(target.category, AppCategory::code);
}

// Xvfb gives a client that connects after another has gone the ids the other had: the window of
// a program opened again has the id of the one closed, and is another window all the same.
TEST_F(OffTheBusOnDesktop, AWindowWithAClosedWindowsIdIsAnotherWindow) {
    const QString closed = openInFront("notes", "Notes", {"Notes"}, true);
    ASSERT_FALSE(closed.isEmpty()) << "the window never came to the front";
    const auto closedNumber = workspace().frontmostWindowNumber();
    ASSERT_TRUE(closedNumber);
    window.kill();
    window.waitForFinished(3000);
    ASSERT_TRUE(waitUntil([&] {
        QProcess look;
        look.start("xwininfo", {"-id", closed});
        look.waitForFinished(3000);
        return look.exitCode() != 0;
    })) << "the closed window is still there";
    const QString opened = openInFront("notes", "Notes", {"Notes"}, true);
    ASSERT_EQ(opened, closed) << "the server gave the new window another id";
    EXPECT_NE(workspace().frontmostWindowNumber(), closedNumber);
    EXPECT_EQ(workspace().frontmostWindowNumber(), workspace().frontmostWindowNumber())
        << "a window keeps its number while it lasts";
}

// A Mousepad whose window carries no GTK application id is known to the window server by its
// class alone, its desktop file naming none: the end-to-end test still sees it come forward.
TEST_F(OffTheBusOnDesktop, TheEndToEndTestSeesAnEditorKnownByItsClassComeToTheFront) {
    const auto& apps = EndToEnd::apps();
    const auto editor = std::find_if(apps.begin(), apps.end(), [](const EndToEnd::App& app) {
        return app.key == EndToEnd::documentKey;
    });
    ASSERT_NE(editor, apps.end());
    ASSERT_FALSE(openInFront("mousepad", "Mousepad", {"Untitled 1 - Mousepad"}, true).isEmpty());
    std::optional<Outcome<pid_t>> front;
    spawn(EndToEnd::cameToFront(*editor), [&](Outcome<pid_t> outcome) { front = outcome; });
    ASSERT_TRUE(waitUntil([&] { return front.has_value(); }, 15000));
    ASSERT_TRUE(front->succeeded()) << "it didn't come to the front";
    EXPECT_EQ(front->take(), pid_t(window.processId()));
}

// Started on a desktop whose assistive technologies are off, the app switches them on once, so
// that browsers and Electron apps started after it join the bus.
TEST_F(OffTheBusOnDesktop, TheStartSwitchesAssistiveTechnologiesOnAndSaysSoOnce) {
    ASSERT_TRUE(Linux::AccessibilityStatus::setEnabled(false));
    ASSERT_EQ(Linux::AccessibilityStatus::isEnabled(), false);
    RunningApp tavrin;
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 20000)) << tavrin.story();
    EXPECT_TRUE(waitUntil([] { return Linux::AccessibilityStatus::isEnabled() == true; }))
        << tavrin.story();
    // Later on, with the speech model loaded, the line has not come again.
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    EXPECT_EQ(tavrin.logCount("switched on assistive technologies"), 1) << tavrin.story();
}

} // namespace
