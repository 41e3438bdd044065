/*
 * Runs the delegate with real platform services on the test desktop and copies the last dictation
 * through the tray menu, using clicks from outside the process. The fixture installs the services
 * globally before the test body builds the delegate, and clears them after the delegate has gone
 * out of scope. The test then follows one path: icon placed, menu open, item clicked, clipboard
 * filled, menu closed.
 */
#include "App/AppDelegate.h"
#include "DesktopSupport.h"
#include "Platform/Clipboard.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/NoSoftwareUpdates.h"
#include "Platform/Linux/QtClipboard.h"
#include "Platform/Linux/QtStatusTray.h"
#include "Platform/MenuBar.h"
#include "Platform/StatusTray.h"
#include "Runtime/RealScheduler.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

// A real click through the X server, as a person's would arrive.
void clickAt(const QPoint& point) {
    // With --sync, xdotool waits for the pointer to have moved before it clicks, so the click
    // lands on the new point.
    QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(point.x()),
                                  QString::number(point.y()), "click", "1"});
}

void saveScreen(const QRect& area, const QString& name) {
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(artifactPath(name));
}

class AppDelegateOnDesktop : public ::testing::Test {
protected:
    // Not owned: the platform holds the tray, so this dangles once TearDown clears it.
    Platform::Linux::QtStatusTray* tray = nullptr;

    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        Platform::setApplication(std::make_unique<Platform::Linux::LinuxApplication>());
        Platform::setClipboard(std::make_unique<Platform::Linux::QtClipboard>());
        Platform::setSoftwareUpdates(std::make_unique<Platform::Linux::NoSoftwareUpdates>());
        auto owned = std::make_unique<Platform::Linux::QtStatusTray>();
        tray = owned.get();
        Platform::setStatusTray(std::move(owned));
    }
    // Also runs after a skipped SetUp. Services go in the reverse order of their installation, the
    // scheduler last.
    void TearDown() override {
        Platform::setStatusTray(nullptr);
        Platform::setMenuBar(nullptr);
        Platform::setSoftwareUpdates(nullptr);
        Platform::setClipboard(nullptr);
        Platform::setApplication(nullptr);
        Runtime::setScheduler(nullptr);
    }
};

TEST_F(AppDelegateOnDesktop, CopyLastDictationFromTheTrayMenu) {
    AppDelegate delegate(AppDelegate::builtServices());
    delegate.dictation().state().setLastText("  from the tray\n");
    delegate.applicationDidFinishLaunching();
    QSystemTrayIcon& icon = tray->trayIcon();
    // The tray host places the icon after taking it: wait for the place to settle.
    QRect placed;
    // Every change of geometry restarts the 300 ms, so an icon that moves at 0 and again at 200 ms
    // counts as settled at 500 ms at the earliest.
    QDeadlineTimer settled(300);
    ASSERT_TRUE(waitUntil([&] {
        if (icon.geometry() != placed) {
            placed = icon.geometry();
            settled.setRemainingTime(300);
        }
        return icon.isVisible() && !placed.topLeft().isNull() && settled.hasExpired();
    })) << "the tray host did not take the icon";
    const QRect iconArea = icon.geometry();
    saveScreen(iconArea.adjusted(-60, -30, 20, 10), "tray-copy-icon.png");

    QMenu* menu = delegate.statusMenu();
    clickAt(iconArea.center());
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); })) << "no menu on a click";
    QAction* copy = nullptr;
    for (auto* action : menu->actions())
        if (action->text() == "Copy Last Dictation")
            copy = action;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    // The tooltip keeps the text as dictated, while the clipboard below gets it without the two
    // leading spaces but with its newline.
    EXPECT_EQ(copy->toolTip(), "  from the tray\n");
    // An empty rectangle would give no usable centre to click.
    ASSERT_TRUE(waitUntil([&] { return !menu->actionGeometry(copy).isEmpty(); }));
    saveScreen(menu->geometry(), "tray-copy-menu.png");

    clickAt(menu->mapToGlobal(menu->actionGeometry(copy).center()));
    EXPECT_TRUE(waitUntil([&] {
        return Platform::clipboard().stringForType(Platform::ClipboardType::string) ==
               QString("from the tray\n");
    }));
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
}

} // namespace
