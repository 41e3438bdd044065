/*
 * Drives the application on a real desktop: from a click on the tray icon to a copied bug report,
 * and through a launch after an older version. The fixture installs the Linux platform services
 * before a test builds its AppDelegate, and records what would be opened in a text file. Clicks
 * come back through the window system and another process may be involved, so the tests poll for
 * effects instead of expecting them at once. Without the test desktop they skip themselves.
 */
#include "AppDelegate.h"
#include "BugReport.h"
#include "DesktopSupport.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/NoSoftwareUpdates.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Linux/QtStatusTray.h"
#include "Platform/MenuBar.h"
#include "Platform/RealScheduler.h"
#include "Platform/StatusTray.h"
#include "Platform/UserDefaults.h"
#include "RunningApp.h"
#include "Updates.h"

#include <QAction>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace DesktopSupport;

// Sends a real click through the window system at screen coordinates; --sync holds the click until
// the pointer has arrived. The call blocks until xdotool ends, and this process handles the click
// only when its event loop runs again, so callers have to wait for the effect.
void clickAt(const QPoint& point) {
    QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(point.x()),
                                  QString::number(point.y()), "click", "1"});
}

// The application as the tray shows it, with a stand-in for xdg-open first on PATH that writes
// down what it was asked to open.
class FeedbackOnDesktop : public ::testing::Test {
protected:
    // Owned by the platform once SetUp hands it over; valid until TearDown unsets the status tray.
    Platform::Linux::QtStatusTray* tray = nullptr;
    QTemporaryDir bin;
    QString opened;
    // Read when the fixture is constructed, before SetUp changes PATH.
    QByteArray savedPath = qgetenv("PATH");

    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        opened = bin.filePath("opened.txt");
        QFile script(bin.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Appends one line for each argument, so the file exists only if something was opened.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.toUtf8() + "'\n");
        script.close();
        // A new file is not executable, and a PATH lookup would pass over it and find the real
        // xdg-open.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", bin.path().toUtf8() + ":" + savedPath);
        // An address in the environment could give the window a report service, and the bug-report
        // test needs a build without one.
        qunsetenv("TAVRIN_REPORT_URL");
        Platform::setScheduler(std::make_unique<Platform::RealScheduler>());
        Platform::setApplication(std::make_unique<Platform::Linux::LinuxApplication>());
        Platform::setPasteboard(std::make_unique<Platform::Linux::QtPasteboard>());
        Platform::setSoftwareUpdates(std::make_unique<Platform::Linux::NoSoftwareUpdates>());
        auto owned = std::make_unique<Platform::Linux::QtStatusTray>();
        // Taken before the move, which leaves `owned` empty.
        tray = owned.get();
        Platform::setStatusTray(std::move(owned));
    }
    void TearDown() override {
        // googletest calls TearDown even when SetUp skipped the test; nothing was installed then.
        if (!onTestDesktop())
            return;
        // Closed while the platform services are still installed. The pointer is null for a window
        // no test opened.
        for (bool feedback : {false, true})
            if (auto* window = BugReportWindowController::shared().window(feedback))
                window->close();
        qputenv("PATH", savedPath);
        Platform::setStatusTray(nullptr);
        Platform::setMenuBar(nullptr);
        Platform::setSoftwareUpdates(nullptr);
        Platform::setPasteboard(nullptr);
        Platform::setApplication(nullptr);
        Platform::setScheduler(nullptr);
    }

    // Empty also when the file does not exist, which here means that nothing was opened.
    QString openedText() {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Clicks the tray icon, then the item titled `title` in its menu.
    bool chooseFromTray(AppDelegate& delegate, const QString& title) {
        QSystemTrayIcon& icon = tray->trayIcon();
        QRect placed;
        // The icon may still move while the panel lays itself out, so the click waits until its
        // place has held for 300 ms. Each move restarts the count: with moves at 0 and 200 ms, it
        // ends at 500 ms. A top left corner of 0,0 counts as not placed yet.
        QDeadlineTimer settled(300);
        if (!waitUntil([&] {
                if (icon.geometry() != placed) {
                    placed = icon.geometry();
                    settled.setRemainingTime(300);
                }
                return icon.isVisible() && !placed.topLeft().isNull() && settled.hasExpired();
            }))
            return false;
        QMenu* menu = delegate.statusMenu();
        clickAt(icon.geometry().center());
        if (!waitUntil([&] { return menu->isVisible(); }))
            return false;
        QAction* item = nullptr;
        for (auto* action : menu->actions())
            if (action->text() == title)
                item = action;
        // An action has no area until the menu is laid out, and a click at its centre would miss.
        if (!item || !waitUntil([&] { return !menu->actionGeometry(item).isEmpty(); }))
            return false;
        // The action's area is relative to the menu, while the click needs screen coordinates.
        clickAt(menu->mapToGlobal(menu->actionGeometry(item).center()));
        // Says only that the click was sent; the caller has to wait for what the item does.
        return true;
    }
};

TEST_F(FeedbackOnDesktop, ReportABugFromTheTrayAndCopyItWithoutAReportService) {
    AppDelegate delegate(AppDelegate::builtServices());
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(chooseFromTray(delegate, "Report a Bug…"));
    auto& windows = BugReportWindowController::shared();
    ASSERT_TRUE(waitUntil([&] {
        return windows.window(false) && windows.window(false)->isVisible();
    })) << "no bug-report window";
    EXPECT_EQ(windows.window(false)->windowTitle(), "Report a Bug");
    windows.window(false)->grab().save(artifactPath("bug-report-window.png"));

    // The placeholder site has no report service: the window says so at once, and the report
    // goes out through the clipboard instead of to a mailbox that receives nothing.
    BugReportView* view = windows.view(false);
    EXPECT_TRUE(view->serviceNote().startsWith("This build has no report service."));
    view->messageEditor()->setPlainText("Nothing was typed into the editor.");
    QPushButton* copy = nullptr;
    for (auto* button : view->findChildren<QPushButton*>()) {
        if (button->text() == "Copy Report")
            copy = button;
        // These may exist but must be hidden; the test also passes if they are missing.
        if (button->text() == "Send" || button->text() == "Email It Instead") {
            EXPECT_FALSE(button->isVisible()) << button->text().toStdString();
        }
    }
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isVisible());
    copy->click();
    // The report begins with the typed message, and "(no email)" stands in because no address was
    // entered.
    EXPECT_TRUE(waitUntil([] {
        return QGuiApplication::clipboard()->text().startsWith(
            "Nothing was typed into the editor.\n\nReply to: (no email)\n\nApp: Tavrin ");
    })) << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(openedText().isEmpty()) << "nothing is sent anywhere";
}

// A launch after a version that is older than the running one: the log names the update and
// the pill brings the notice.
TEST_F(FeedbackOnDesktop, AnOlderLastRunVersionBringsTheUpdateNotice) {
    if (qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs TAVRIN_EXE";
    RunningApp app;
    // The file has to exist before the application starts. Only lastRunVersion is changed, and the
    // other settings are written back as they were read.
    QFile file(app.settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    settings.insert("lastRunVersion", "0.0.9");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(settings).toJson());
    // Closed before the start, so the new process reads the complete file.
    file.close();

    ASSERT_TRUE(app.start());
    const QString line = "updated from 0.0.9 to " + QString(TAVRIN_VERSION);
    // The line comes from another process, hence the long wait; app.story() goes into the failure
    // message.
    EXPECT_TRUE(waitUntil([&] { return app.logHas(line); }, 15000)) << app.story();

    // In process, the same launch shows the notice on the pill two seconds later.
    Platform::standardDefaults()->set("lastRunVersion", "0.0.9");
    AppDelegate delegate(AppDelegate::builtServices());
    delegate.applicationDidFinishLaunching();
    const auto& state = delegate.dictation().state();
    // Stops the test if no notice comes, since the next line reads the optional's value.
    ASSERT_TRUE(waitUntil([&] { return state.notice().has_value(); }, 8000));
    EXPECT_EQ(state.notice()->title, "Updated to Tavrin " + QString(TAVRIN_VERSION));
}

} // namespace
