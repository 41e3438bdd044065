#include "AccessibleTree.h"
#include "App/AppDelegate.h"
#include "DesktopSupport.h"
#include "Feedback/BugReport.h"
#include "Feedback/ReviewPrompt.h"
#include "LogLines.h"
#include "Model/Updates.h"
#include "Model/Usage.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/NoSoftwareUpdates.h"
#include "Platform/Linux/QtClipboard.h"
#include "Platform/Linux/QtStatusTray.h"
#include "Platform/Linux/XOverlayPanel.h"
#include "Platform/MenuBar.h"
#include "Platform/Screens.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Platform/StatusTray.h"
#include "Platform/Workspace.h"
#include "RunningApp.h"
#include "Runtime/Backend.h"
#include "Runtime/RealScheduler.h"
#include "ScreenCapture.h"
#include "SpokenSentenceOnDesktop.h"
#include "Ui/Contrast.h"
#include "Ui/ControlLook.h"
#include "Ui/KeyboardFocus.h"
#include "WidgetProbes.h"
#include "XTestClient.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace DesktopSupport;

void clickAt(const QPoint& point) {
    QProcess::execute("xdotool", {"mousemove", "--sync", QString::number(point.x()),
                                  QString::number(point.y()), "click", "1"});
}

// The application as the tray shows it, with a stand-in for xdg-open first on PATH that writes
// down what it was asked to open.
class FeedbackOnDesktop : public ::testing::Test {
protected:
    Platform::Linux::QtStatusTray* tray = nullptr;
    QTemporaryDir bin;
    QString opened;
    QByteArray savedPath = qgetenv("PATH");

    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        opened = bin.filePath("opened.txt");
        QFile script(bin.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.toUtf8() + "'\n");
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        qputenv("PATH", bin.path().toUtf8() + ":" + savedPath);
        qunsetenv("TAVRIN_REPORT_URL");
        // As the app does at its start, so that screen capture tools read its windows right and
        // its controls show where the keys are.
        static const bool prepared =
            (Platform::prepareWindows(*qApp), ControlLook::install(), true);
        (void)prepared;
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        Platform::setApplication(std::make_unique<Platform::Linux::LinuxApplication>());
        Platform::setClipboard(std::make_unique<Platform::Linux::QtClipboard>());
        Platform::setSoftwareUpdates(std::make_unique<Platform::Linux::NoSoftwareUpdates>());
        auto owned = std::make_unique<Platform::Linux::QtStatusTray>();
        tray = owned.get();
        Platform::setStatusTray(std::move(owned));
    }
    void TearDown() override {
        if (!onTestDesktop())
            return;
        for (bool feedback : {false, true})
            if (auto* window = BugReportWindowController::shared().window(feedback))
                window->close();
        qputenv("PATH", savedPath);
        Platform::setWorkspace(nullptr);
        Platform::setStatusTray(nullptr);
        Platform::setMenuBar(nullptr);
        Platform::setSoftwareUpdates(nullptr);
        Platform::setClipboard(nullptr);
        Platform::setApplication(nullptr);
        Runtime::setScheduler(nullptr);
    }

    QString openedText() {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Clicks the tray icon, then the item titled `title` in its menu.
    bool chooseFromTray(AppDelegate& delegate, const QString& title) {
        QSystemTrayIcon& icon = tray->trayIcon();
        QRect placed;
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
        if (!item || !waitUntil([&] { return !menu->actionGeometry(item).isEmpty(); }))
            return false;
        clickAt(menu->mapToGlobal(menu->actionGeometry(item).center()));
        return true;
    }
};

TEST_F(FeedbackOnDesktop, ReportABugFromTheTrayAndCopyItWithoutAReportService) {
    AppDelegate delegate(AppDelegate::builtServices());
    delegate.applicationDidFinishLaunching();
    // The placeholder site has no report service, and a plain http address is none either: the
    // upload never puts the log on the wire in clear, and the window says that only an https
    // address can be sent to, on a bare X server and under a compositing manager.
    const QString insecure = "Reports can be sent only to an https:// address, and this build's "
                             "report address is http://reports.example.org/api/report.";
    const struct {
        const char* address;
        bool composited;
        QString note;
        const char* capture;
    } cases[]{
        {"", false, "This build has no report service.", "bug-report-window.png"},
        {"http://reports.example.org/api/report", false, insecure, "bug-report-window-http.png"},
        {"http://reports.example.org/api/report", true, insecure,
         "bug-report-window-http-composited.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capture);
        QProcess compositor;
        if (c.composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        qputenv("TAVRIN_REPORT_URL", c.address);
        ASSERT_TRUE(chooseFromTray(delegate, "Report a Bug…"));
        auto& windows = BugReportWindowController::shared();
        ASSERT_TRUE(waitUntil([&] {
            return windows.window(false) && windows.window(false)->isVisible();
        })) << "no bug-report window";
        EXPECT_EQ(windows.window(false)->windowTitle(), "Report a Bug");

        BugReportView* view = windows.view(false);
        EXPECT_EQ(view->serviceNote(),
                  c.note + " Save the report or copy it to pass it on yourself.");
        auto* note = view->findChild<QLabel*>("serviceNote");
        ASSERT_NE(note, nullptr);
        ScreenCapture::Seen onScreen;
        EXPECT_TRUE(waitUntil([&] {
            onScreen = ScreenCapture::seen(*note);
            return onScreen.alike > 0.95 && onScreen.ink > 100;
        })) << "the screen shows "
            << int(onScreen.alike * 100) << "% of the note, " << onScreen.ink << " pixels of ink";
        QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath(c.capture));
        // The window says so at once, says nothing about sending, and the report goes out
        // through the clipboard instead of to a mailbox that receives nothing.
        for (auto* label : view->findChildren<QLabel*>())
            EXPECT_FALSE(label->isVisible() && label->text().contains("straight"))
                << label->text().toStdString();
        view->messageEditor()->setPlainText("Nothing was typed into the editor.");
        QStringList shown;
        for (auto* button : view->findChildren<QPushButton*>())
            if (button->isVisible() && !button->text().isEmpty())
                shown << button->text();
        shown.sort();
        EXPECT_EQ(shown, (QStringList{"Cancel", "Copy Report", "Save Report…",
                                      "See exactly what's in the report"}));
        QPushButton* copy = nullptr;
        for (auto* button : view->findChildren<QPushButton*>())
            if (button->text() == "Copy Report")
                copy = button;
        ASSERT_NE(copy, nullptr);
        copy->click();
        EXPECT_TRUE(waitUntil([] {
            return QGuiApplication::clipboard()->text().startsWith(
                "Nothing was typed into the editor.\n\nReply to: (no email)\n\nApp: Tavrin ");
        })) << QGuiApplication::clipboard()->text().toStdString();
        EXPECT_TRUE(openedText().isEmpty()) << "nothing is sent anywhere";
        windows.window(false)->close();
        ASSERT_TRUE(waitUntil([&] { return !windows.window(false); }));
        if (c.composited) {
            compositor.kill();
            compositor.waitForFinished(3000);
        }
    }
    qunsetenv("TAVRIN_REPORT_URL");
}

// With an https report address that cannot be reached, the window says where the report goes.
// Send, clicked, fails; Save Report… and Copy Report then stand beside it, on the screen bare and
// under a compositing manager, and Copy Report, clicked, puts the report on the clipboard.
TEST_F(FeedbackOnDesktop, AReportThatFailsToSendCanStillBeSavedOrCopied) {
    AppDelegate delegate(AppDelegate::builtServices());
    delegate.applicationDidFinishLaunching();
    const QString address = "https://127.0.0.1:9/api/report";
    qputenv("TAVRIN_REPORT_URL", address.toUtf8());
    const QString note = "Nothing was typed into the editor.";
    const auto buttonOf = [](BugReportView* view, const QString& title) -> QPushButton* {
        for (auto* button : view->findChildren<QPushButton*>())
            if (button->text() == title && button->isVisible())
                return button;
        return nullptr;
    };
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with xcompmgr" : "without a compositing manager");
        QProcess compositor;
        if (composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        ASSERT_TRUE(chooseFromTray(delegate, "Report a Bug…"));
        auto& windows = BugReportWindowController::shared();
        ASSERT_TRUE(waitUntil([&] {
            return windows.window(false) && windows.window(false)->isVisible();
        })) << "no bug-report window";
        BugReportView* view = windows.view(false);
        QStringList where;
        for (auto* label : view->findChildren<QLabel*>())
            if (label->isVisible() && label->text().contains(address))
                where << label->text();
        EXPECT_EQ(where.size(), 1) << "the window does not say where the report goes";
        view->messageEditor()->setPlainText(note);
        QPushButton* send = buttonOf(view, "Send");
        ASSERT_NE(send, nullptr);
        ASSERT_TRUE(waitUntil([&] { return ScreenCapture::seen(*send).alike > 0.95; }));
        clickAt(send->mapToGlobal(send->rect().center()));
        ASSERT_TRUE(
            waitUntil([&] { return view->state() == BugReportView::SendState::failed; }, 20000))
            << "the send never failed";
        EXPECT_EQ(view->failureMessage(), "Couldn't send it. Check your internet connection.");
        for (const QString title : {"Save Report…", "Copy Report"}) {
            QPushButton* offered = buttonOf(view, title);
            ASSERT_NE(offered, nullptr) << title.toStdString() << " is not offered";
            ScreenCapture::Seen onScreen;
            EXPECT_TRUE(waitUntil([&] {
                onScreen = ScreenCapture::seen(*offered);
                return onScreen.alike > 0.95 && onScreen.ink > 50;
            })) << title.toStdString()
                << ": the screen shows " << int(onScreen.alike * 100) << "% of it, " << onScreen.ink
                << " pixels of ink";
        }
        QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath(
            composited ? "bug-report-failed-composited.png" : "bug-report-failed.png"));
        QPushButton* copy = buttonOf(view, "Copy Report");
        clickAt(copy->mapToGlobal(copy->rect().center()));
        EXPECT_TRUE(waitUntil([&] {
            return QGuiApplication::clipboard()->text().startsWith(note + "\n\nReply to: ");
        })) << QGuiApplication::clipboard()->text().toStdString();
        windows.window(false)->close();
        ASSERT_TRUE(waitUntil([&] { return !windows.window(false); }));
        if (composited) {
            compositor.kill();
            compositor.waitForFinished(3000);
        }
    }
    qunsetenv("TAVRIN_REPORT_URL");
}

// A person at the keyboard, with no report service: a note written, Tab to Copy Report and
// Return copies the report, where the window's main button, Save Report…, would have asked for a
// file; the button that closes the window then reads Close, and Return on it closes the window.
TEST_F(FeedbackOnDesktop, ReturnPressesTheButtonWithTheKeys) {
    constexpr unsigned tabKey = 23;
    constexpr unsigned shiftKey = 50;
    constexpr unsigned returnKey = 36;
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    auto& windows = BugReportWindowController::shared();
    windows.show(false);
    ASSERT_TRUE(waitUntil([&] {
        return windows.window(false) && windows.window(false)->isActiveWindow();
    })) << "the window took no keys";
    BugReportView* view = windows.view(false);
    bool askedForAFile = false;
    view->chooseFile = [&](QWidget*, const QString&) -> std::optional<QString> {
        askedForAFile = true;
        return std::nullopt;
    };
    const QString note = "The talk key did nothing in the terminal.";
    view->messageEditor()->setPlainText(note);
    ASSERT_TRUE(waitUntil([&] { return view->messageEditor()->hasFocus(); }));
    // Tab, with Shift when `back`, until the button titled `title` has the keys.
    const auto tabTo = [&](const QString& title, bool back) {
        for (int press = 0; press < 12; ++press) {
            const auto* at = qobject_cast<QPushButton*>(QApplication::focusWidget());
            if (at && at->text() == title)
                return true;
            QWidget* from = QApplication::focusWidget();
            if (back)
                keyboard.key(shiftKey, true);
            keyboard.tap(tabKey);
            if (back)
                keyboard.key(shiftKey, false);
            paceUntil([&] { return QApplication::focusWidget() != from; }, 2000);
        }
        return false;
    };
    ASSERT_TRUE(tabTo("Copy Report", false)) << "Tab never reached Copy Report";
    keyboard.tap(returnKey);
    EXPECT_TRUE(waitUntil([&] {
        return QGuiApplication::clipboard()->text().startsWith(note + "\n\nReply to: ");
    })) << "Return did not copy the report";
    EXPECT_FALSE(askedForAFile) << "Return on Copy Report asked where to save";
    ASSERT_TRUE(tabTo("Close", true)) << "Shift+Tab never reached Close";
    keyboard.tap(returnKey);
    EXPECT_TRUE(waitUntil([&] { return !windows.window(false); })) << "Return on Close";
    EXPECT_FALSE(askedForAFile);
}

// Whether the top rows of `frame` on the screen carry ink, pixels far from the colour most of it
// has: the tops of words cut where their label is too short for them.
bool inkAlongTop(const QRect& frame) {
    const QImage shot = ScreenCapture::screenImage(frame);
    std::map<QRgb, int> counts;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[shot.pixel(x, y)];
    if (counts.empty())
        return false;
    const QColor ground(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                            return a.second < b.second;
                        })->first);
    for (int y = 0; y < std::min(2, shot.height()); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (std::abs(pixel.red() - ground.red()) + std::abs(pixel.green() - ground.green()) +
                    std::abs(pixel.blue() - ground.blue()) >
                150)
                return true;
        }
    return false;
}

// Report a Bug opened from the settings of a running Tavrin under qt6ct's dark colours and a
// 16-point desktop font: the window grows with the words on a screen with room for it, and shows
// every control and every line whole, none over another, without a scroll.
TEST_F(FeedbackOnDesktop, UnderA16PointFontReportABugGrowsAndShowsEverythingWhole) {
    if (qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs TAVRIN_EXE";
    switchOnAssistiveTechnologies();
    RunningApp tavrin;
    ASSERT_TRUE(tavrin.useDarkLook(16)) << "qt6ct is not installed (scripts/setup installs it)";
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 20000)) << tavrin.story();
    EXPECT_EQ(tavrin.runAgain().status, 0); // the running app's settings open
    const auto shown = [&] {
        return AccessibleTree::showing(tavrin.pid());
    };
    std::optional<AccessibleTree::Shown> general;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (general = AccessibleTree::named(shown(), "General", "list item")).has_value();
        },
        20000))
        << tavrin.story();
    XTestClient mouse;
    mouse.click(general->frame.center().x(), general->frame.center().y());
    ASSERT_TRUE(waitUntil([&] {
        return AccessibleTree::act(tavrin.pid(), "Report a Bug…", "push button", "Press");
    })) << "no Report a Bug… to press";
    const auto dialog =
        atRest([&] { return AccessibleTree::named(shown(), "Report a Bug", "dialog"); });
    ASSERT_TRUE(dialog) << "no bug report window came to rest" << tavrin.story();
    const QRect window = dialog->frame;
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("bug-report-16pt.png"));
    EXPECT_GT(window.width(), BugReportView::width) << "the window kept the body font's width";
    EXPECT_GT(window.height(), BugReportView::height);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(window));

    const std::vector<std::pair<QString, QString>> needed{
        {"What went wrong?", "text"},
        {"Your email (optional, so we can reply)", "text"},
        {"Include technical details", "check box"},
        {"See exactly what's in the report", "push button"},
        {"Cancel", "push button"},
        {"Copy Report", "push button"},
        {"Save Report…", "push button"}};
    const std::vector<AccessibleTree::Shown> now = shown();
    std::vector<AccessibleTree::Shown> controls;
    for (const auto& [name, role] : needed) {
        const auto control = AccessibleTree::named(now, name, role);
        ASSERT_TRUE(control) << name.toStdString();
        EXPECT_TRUE(window.contains(control->frame))
            << name.toStdString() << " lies outside the window, at " << control->frame.y();
        controls.push_back(*control);
    }
    for (const auto& item : now)
        if (item.role == "label" && !item.name.isEmpty() && item.window == "Report a Bug") {
            EXPECT_TRUE(window.contains(item.frame)) << item.name.toStdString();
            EXPECT_FALSE(inkAlongTop(item.frame)) << "cut: " << item.name.toStdString();
            controls.push_back(item);
        }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i].frame.intersects(controls[j].frame))
                << controls[i].name.toStdString() << " and " << controls[j].name.toStdString()
                << " overlap";
}

// The share of the pixels of a part of the screen that show `colour`.
double shareOf(const QRect& area, const QColor& colour) {
    const QImage shot = ScreenCapture::screenImage(area);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += distance(shot.pixelColor(x, y), colour) < 60;
    const double all = double(shot.width()) * double(shot.height());
    return all > 0 ? count / all : 0;
}

// The share of the pixels in the band `depth` deep inside the edge of `area` on the screen that
// `counts`, as a frame or a ring drawn there.
double edgeShare(const QRect& area, int depth, const std::function<bool(const QColor&)>& counts) {
    const QImage shot = ScreenCapture::screenImage(area);
    const QRect inner = shot.rect().adjusted(depth, depth, -depth, -depth);
    int edge = 0;
    int counted = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (inner.contains(x, y))
                continue;
            ++edge;
            counted += counts(shot.pixelColor(x, y));
        }
    return edge ? double(counted) / edge : 0;
}

// Where `widget` is on the screen.
QRect onScreen(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint()), widget.size()};
}

// Report a Bug at the keyboard on a light, a dark and a high-contrast palette: it opens with the
// ring round the note, which has the keys; Tab takes the ring on to the button with the keys,
// Copy Report, which then looks apart from the default one, Save Report…, filled with the
// highlight; and the email field keeps a frame that stands out from the window round it.
TEST_F(FeedbackOnDesktop, TheButtonWithTheKeysTheDefaultOneAndAFieldLookApartOnEveryPalette) {
    constexpr unsigned tabKey = 23;
    XTestClient keyboard;
    ASSERT_TRUE(keyboard.connected());
    const QPalette kept = QApplication::palette();
    QPalette highContrast = darkPalette(Qt::black);
    highContrast.setColor(QPalette::Highlight, Qt::yellow);
    highContrast.setColor(QPalette::HighlightedText, Qt::black);
    const std::vector<std::pair<const char*, QPalette>> palettes{
        {"light", kept}, {"dark", darkPalette(QColor("#2a2a2a"))}, {"high contrast", highContrast}};
    auto& windows = BugReportWindowController::shared();
    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        QApplication::setPalette(palette);
        windows.show(false);
        ASSERT_TRUE(waitUntil([&] {
            return windows.window(false) && windows.window(false)->isActiveWindow();
        })) << "the window took no keys";
        BugReportView* view = windows.view(false);
        QPlainTextEdit* note = view->messageEditor();
        ASSERT_TRUE(note->hasFocus()) << "the window opened with the keys elsewhere";
        const QColor ring = KeyboardFocus::ringColor(*note);
        const auto inRing = [&](const QColor& pixel) {
            return distance(pixel, ring) < 60;
        };
        ASSERT_FALSE(
            ScreenCapture::stillImage(onScreen(*note), QRegion(QRect(QPoint(), note->size())))
                .isNull());
        EXPECT_GT(edgeShare(onScreen(*note), 2, inRing), 0.6) << "no ring round the note";
        note->setPlainText("The talk key did nothing.");
        QPushButton* copy = nullptr;
        QPushButton* save = nullptr;
        for (auto* button : view->findChildren<QPushButton*>()) {
            if (button->text() == "Copy Report")
                copy = button;
            if (button->text() == "Save Report…")
                save = button;
        }
        ASSERT_TRUE(copy && save);
        ASSERT_TRUE(save->isDefault());
        for (int press = 0; press < 12 && !copy->hasFocus(); ++press) {
            QWidget* from = QApplication::focusWidget();
            keyboard.tap(tabKey);
            paceUntil([&] { return QApplication::focusWidget() != from; }, 2000);
        }
        ASSERT_TRUE(copy->hasFocus()) << "Tab never reached Copy Report";
        ASSERT_FALSE(
            ScreenCapture::stillImage(onScreen(*copy), QRegion(QRect(QPoint(), copy->size())))
                .isNull());
        QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath(
            QString("bug-report-keys-and-default-%1.png").arg(name).replace(' ', '-')));
        EXPECT_LT(edgeShare(onScreen(*note), 2, inRing), 0.2) << "the ring stayed on the note";
        EXPECT_GT(edgeShare(onScreen(*copy), 2, inRing), 0.6) << "no ring round Copy Report";
        // The highlight marks the one apart from the other, not the same outline on both.
        const QColor highlight = palette.color(QPalette::Highlight);
        const double withKeys = shareOf(onScreen(*copy), highlight);
        const double byDefault = shareOf(onScreen(*save), highlight);
        EXPECT_GT(std::abs(withKeys - byDefault), 0.3)
            << "in the highlight: Copy Report " << int(withKeys * 100) << "%, Save Report… "
            << int(byDefault * 100) << "%";
        const QColor ground = palette.color(QPalette::Window);
        EXPECT_GT(
            edgeShare(onScreen(*view->emailField()), 1,
                      [&](const QColor& pixel) { return Contrast::contrast(pixel, ground) >= 3; }),
            0.8)
            << "the email field's frame";
        windows.window(false)->close();
        ASSERT_TRUE(waitUntil([&] { return !windows.window(false); }));
    }
    QApplication::setPalette(kept);
}

// A launch after a version that is older than the running one: the log names the update and
// the pill brings the notice.
TEST_F(FeedbackOnDesktop, AnOlderLastRunVersionBringsTheUpdateNotice) {
    if (qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs TAVRIN_EXE";
    RunningApp app;
    QFile file(app.settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    settings.insert("lastRunVersion", "0.0.9");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(settings).toJson());
    file.close();

    ASSERT_TRUE(app.start());
    const QString line = "updated from 0.0.9 to " + QString(TAVRIN_VERSION);
    EXPECT_TRUE(waitUntil([&] { return app.logHas(line); }, 15000)) << app.story();

    // In process, the same launch shows the notice on the pill two seconds later.
    Platform::standardDefaults()->set("lastRunVersion", "0.0.9");
    AppDelegate delegate(AppDelegate::builtServices());
    delegate.applicationDidFinishLaunching();
    const auto& state = delegate.dictation().state();
    ASSERT_TRUE(waitUntil([&] { return state.notice().has_value(); }, 8000));
    EXPECT_EQ(state.notice()->title, "Updated to Tavrin " + QString(TAVRIN_VERSION));
}

// The windows of a process that are on screen, by X window id, with their rectangles.
QMap<QString, QRect> shownWindows(pid_t pid, const QString& title = {}) {
    QStringList arguments{"search", "--all", "--onlyvisible", "--pid", QString::number(pid)};
    if (!title.isEmpty())
        arguments << "--name"
                  << "^" + QRegularExpression::escape(title) + "$";
    QProcess search;
    search.start("xdotool", arguments);
    search.waitForFinished(5000);
    QMap<QString, QRect> found;
    for (const QString& id : QString::fromUtf8(search.readAll()).split('\n', Qt::SkipEmptyParts)) {
        QProcess geometry;
        geometry.start("xdotool", {"getwindowgeometry", "--shell", id});
        geometry.waitForFinished(5000);
        QMap<QString, int> values;
        for (const QString& line : QString::fromUtf8(geometry.readAll()).split('\n'))
            if (const auto parts = line.split('='); parts.size() == 2)
                values[parts[0]] = parts[1].toInt();
        found[id] = QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
    }
    return found;
}

// Pixels of `shot` far from what its corner shows, where the pill's rounded shape leaves the
// desktop behind it: what the pill draws.
int ink(const QImage& shot) {
    if (shot.isNull())
        return 0;
    const int behind = shot.pixelColor(0, 0).lightness();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += std::abs(shot.pixelColor(x, y).lightness() - behind) > 60;
    return count;
}

// The pill's panel among a process's windows: the one of the pill's size; with `ready`, only once
// it takes the pointer's clicks and has drawn itself.
std::optional<QRect> pillOnScreen(pid_t pid, bool ready = false) {
    const auto windows = shownWindows(pid);
    for (auto window = windows.begin(); window != windows.end(); ++window) {
        const unsigned long id = window.key().toULong();
        if (window->size() == QSize(420, 100) &&
            (!ready ||
             (!ScreenCapture::shapeOf(id, true).isEmpty() &&
              ink(QGuiApplication::primaryScreen()
                      ->grabWindow(0, window->x(), window->y(), window->width(), window->height())
                      .toImage()) > 300)))
            return *window;
    }
    return std::nullopt;
}

// Pixels of the review window's heart tile (its pink-to-violet gradient) in a part of the screen.
int heartPixels(const QRect& area) {
    const QImage seen = QGuiApplication::primaryScreen()
                            ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < seen.height(); ++y)
        for (int x = 0; x < seen.width(); ++x) {
            const QRgb pixel = seen.pixel(x, y);
            if (qRed(pixel) > 110 && qGreen(pixel) < 110 && qBlue(pixel) > 120)
                ++count;
        }
    return count;
}

// A user who has dictated enough for long enough finishes a dictation; the review nudge comes up
// on the pill and one click on it, where the pill is on the screen, brings the review window.
TEST_F(FeedbackOnDesktop, OneClickOnTheReviewNudgeOpensTheReviewWindow) {
    if (qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
        GTEST_SKIP() << "needs TAVRIN_EXE";
    Platform::setWorkspace(std::make_unique<Platform::Linux::EwmhWorkspace>());
    QTemporaryDir work;
    const QString clip = work.filePath("sentence.wav");
    ASSERT_EQ(QProcess::execute("flite", {"-voice", "kal16", "-t",
                                          "Please call me when you get home.", "-o", clip}),
              0);
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "with a compositor" : "without a compositor");
        QProcess compositor;
        if (composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        RunningApp app;
        QFile file(app.settingsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        // Past the words the request needs and short of the next reward, a week and more after
        // the first launch; the site has a review page.
        settings.insert("usageWords", 2100);
        const QString tenDaysAgo =
            QDateTime::currentDateTimeUtc().addDays(-10).toString(Qt::ISODateWithMs);
        settings.insert("reviewClockStart", QJsonObject{{"$date", tenDaysAgo}});
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        app.setEnvironment("TAVRIN_SITE_URL", "https://tavrin.example.org");
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(waitUntil([&] { return app.hasModel(); }, 60000)) << app.story();
        QProcess editor;
        ASSERT_NE(launchInFront(editor, "mousepad", {}, work.filePath("editor-home")), 0);

        XTestClient user;
        ASSERT_TRUE(dictate(app, user, clip)) << app.story();
        ASSERT_TRUE(waitUntil([&] { return app.logHas("review: asked"); }, 40000)) << app.story();
        std::optional<QRect> pill;
        // The nudge takes the mouse, drawn where it stands.
        ASSERT_TRUE(waitUntil([&] {
            const auto now = pillOnScreen(app.pid(), true);
            const bool still = now && pill == now;
            pill = now;
            return still;
        }));
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            artifactPath(composited ? "review-nudge-composited.png" : "review-nudge.png"));
        user.click(pill->center().x(), pill->center().y());

        QMap<QString, QRect> review;
        ASSERT_TRUE(waitUntil([&] {
            return !(review = shownWindows(app.pid(), "Enjoying Tavrin?")).isEmpty();
        })) << "no review window after the click"
            << app.story();
        EXPECT_TRUE(waitUntil([&] { return !pillOnScreen(app.pid()); }))
            << "the nudge stayed after the click";
        EXPECT_TRUE(waitUntil([&] { return heartPixels(review.first()) > 300; }))
            << "the review window is not what the screen shows";
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            artifactPath(composited ? "review-window-composited.png" : "review-window.png"));
        editor.kill();
        editor.waitForFinished(3000);
        if (composited) {
            compositor.kill();
            compositor.waitForFinished(3000);
        }
    }
}

// "Leave a Review" with an opener that hangs, as xdg-open waiting on a browser that shows
// nothing, and with one that fails after a while, as xdg-open on a desktop without a browser.
// All the while the review window stays on the screen, drawn, and says that the page is being
// opened; then it says that nothing opened the page: at once for the failing opener, after the
// limit for the hanging one. The log says what happened, never that the page opened.
TEST_F(FeedbackOnDesktop, LeaveAReviewSaysItIsOpeningAndGivesUpOnAHangingOpener) {
    Platform::setWorkspace(std::make_unique<Platform::Linux::EwmhWorkspace>());
    qputenv("TAVRIN_SITE_URL", "https://tavrin.example.org");
    XTestClient user;
    ASSERT_TRUE(user.connected());
    const struct {
        const char* name;
        QByteArray script;
        QString problem;
        QString logged;
        double atLeast; // seconds from the click to the line
    } openers[]{
        {"hanging", "exec sleep 60\n", "no browser showed it within 10 s",
         "review: gave up opening review page after 10 s", ReviewPrompt::openingSeconds},
        {"failing", "sleep 2\nexit 3\n", "no application here opens it",
         "review: couldn't open review page: no application here opens it", 2},
    };
    for (const bool composited : {false, true}) {
        QProcess compositor;
        if (composited) {
            ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
        }
        for (const auto& opener : openers) {
            SCOPED_TRACE(std::string(opener.name) + (composited ? ", composited" : ", bare"));
            const QString capture =
                QString("review-%1%2").arg(opener.name, composited ? "-composited" : "");
            QFile script(bin.filePath("xdg-open"));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
            script.write("#!/bin/sh\n" + opener.script);
            script.close();
            ReviewPrompt prompt(Platform::standardDefaults(), Usage::shared());
            prompt.open();
            QWidget* window = prompt.window();
            ASSERT_TRUE(waitUntil([&] { return heartPixels(window->geometry()) > 300; }))
                << "no review window on the screen";
            QPushButton* leave = nullptr;
            for (auto* button : window->findChildren<QPushButton*>())
                if (button->text() == "Leave a Review")
                    leave = button;
            ASSERT_NE(leave, nullptr);
            const qint64 mark = logMark();
            QElapsedTimer sinceClick;
            sinceClick.start();
            const QPoint at = leave->mapToGlobal(leave->rect().center());
            user.click(at.x(), at.y());

            auto* opening = window->findChild<QLabel*>("reviewOpening");
            auto* problem = window->findChild<QLabel*>("linkProblem");
            ASSERT_TRUE(opening && problem) << "no line says that the page is being opened";
            ASSERT_TRUE(waitUntil([&] { return opening->isVisible(); }));
            EXPECT_EQ(opening->text(), "Opening the review page in your browser…");
            ScreenCapture::Seen onScreen;
            EXPECT_TRUE(waitUntil([&] {
                onScreen = ScreenCapture::seen(*opening);
                return onScreen.alike > 0.95 && onScreen.ink > 50;
            })) << "the screen shows "
                << int(onScreen.alike * 100) << "% of the opening line";
            EXPECT_GT(heartPixels(window->geometry()), 300) << "the window left the screen";
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                artifactPath(capture + "-opening.png"));

            ASSERT_TRUE(waitUntil([&] { return problem->isVisible(); },
                                  int(ReviewPrompt::openingSeconds * 1000) + 8000));
            EXPECT_GE(sinceClick.elapsed(), qint64(opener.atLeast * 1000) - 200);
            EXPECT_FALSE(opening->isVisible());
            EXPECT_EQ(problem->text(),
                      "Couldn't open https://tavrin.example.org/review: " + opener.problem + ".");
            EXPECT_TRUE(waitUntil([&] {
                onScreen = ScreenCapture::seen(*problem);
                return onScreen.alike > 0.95 && onScreen.ink > 50;
            })) << "the screen shows "
                << int(onScreen.alike * 100) << "% of the line";
            EXPECT_GT(heartPixels(window->geometry()), 300);
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                artifactPath(capture + "-failed.png"));
            EXPECT_EQ(loggedSince(mark).filter("review: "),
                      (QStringList{"review: chose to leave a review", opener.logged}));
            window->close();
        }
        if (composited) {
            compositor.kill();
            compositor.waitForFinished(3000);
        }
    }
    qunsetenv("TAVRIN_SITE_URL");
}

// Tavrin as a user runs it, with Mousepad in front to dictate into, driven by clicks and keys.
class SaveReportOnDesktop : public SpokenSentenceOnDesktop {
protected:
    std::vector<AccessibleTree::Shown> shown() const {
        return AccessibleTree::showing(tavrin.pid());
    }
    // Waits for an item of Tavrin's called `name` and clicks it, as a person would.
    bool clickOn(const QString& name, const QString& role = {}) {
        std::optional<AccessibleTree::Shown> item;
        if (!waitUntil(
                [&] { return (item = AccessibleTree::named(shown(), name, role)).has_value(); },
                10000))
            return false;
        keyboard.click(item->frame.center().x(), item->frame.center().y());
        return true;
    }
    // Clicks Tavrin's icon in the tray, which opens its menu; the menu is not on the
    // accessibility bus, so it is worked with the keys.
    bool openTrayMenu() {
        QProcess search;
        search.start("xdotool",
                     {"search", "--onlyvisible", "--pid", QString::number(tavrin.pid())});
        if (!search.waitForFinished(5000))
            return false;
        const QString icon = QString::fromUtf8(search.readAllStandardOutput()).section('\n', 0, 0);
        QProcess geometry;
        geometry.start("xdotool", {"getwindowgeometry", "--shell", icon});
        if (icon.isEmpty() || !geometry.waitForFinished(5000))
            return false;
        std::map<QString, int> values;
        for (const auto& line : QString::fromUtf8(geometry.readAllStandardOutput()).split('\n'))
            values[line.section('=', 0, 0)] = line.section('=', 1).toInt();
        keyboard.click(values["X"] + values["WIDTH"] / 2, values["Y"] + values["HEIGHT"] / 2);
        return true;
    }
    // Save Report… with `path` typed into the file dialog; `replacing` what is there, which the
    // dialog asks about.
    bool saveTo(const QString& path, bool replacing = true) {
        if (!clickOn("Save Report…", "push button"))
            return false;
        // The dialog takes the keyboard once it is shown, in its name field.
        if (!waitUntil(
                [&] {
                    const auto now = shown();
                    const auto dialog = AccessibleTree::named(now, "Save Report", "dialog");
                    return dialog && std::any_of(now.begin(), now.end(), [&](const auto& item) {
                               return item.focused && item.role == "text" &&
                                      dialog->frame.contains(item.frame);
                           });
                },
                10000))
            return false;
        constexpr unsigned controlLeft = 37, a = 38, enter = 36;
        keyboard.key(controlLeft, true);
        keyboard.tap(a);
        keyboard.key(controlLeft, false);
        keyboard.type(path);
        keyboard.tap(enter);
        // The dialog asks before it replaces what is there.
        return !replacing || clickOn("Yes", "push button");
    }
    // The line under the form that says how the last save went.
    bool shows(const QString& line) {
        return waitUntil([&] { return AccessibleTree::named(shown(), line, "label").has_value(); },
                         5000);
    }
    // The line, as the screen captured by xwd -root shows it, is drawn as Tavrin's window draws
    // it: the pixels alike, and ink among them.
    bool drawnOnScreen(const QString& line) {
        const auto label = AccessibleTree::named(shown(), line, "label");
        if (!label)
            return false;
        return waitUntil([&] {
            for (const auto window : ScreenCapture::shownWindows(tavrin.pid())) {
                const QRect frame = ScreenCapture::frameOf(window);
                if (!frame.contains(label->frame))
                    continue;
                const QImage own =
                    ScreenCapture::ownImage(window).copy(label->frame.translated(-frame.topLeft()));
                const QImage seen = ScreenCapture::screenImage(label->frame);
                int ink = 0;
                for (int y = 0; y < seen.height(); ++y)
                    for (int x = 0; x < seen.width(); ++x)
                        ink += std::abs(seen.pixelColor(x, y).lightness() -
                                        seen.pixelColor(0, 0).lightness()) > 60;
                if (ScreenCapture::alike(own, seen, QRegion(own.rect())) > 0.95 && ink > 50)
                    return true;
            }
            return false;
        });
    }

    RunningApp tavrin;
};

// Save Report onto a FIFO, or a link to one, answers at once with one line, the FIFO left as it
// was; onto a link to a file of the user's it writes that file and keeps its mode. A name typed
// without an extension is saved as a text file, the dialog asking before it replaces one, as the
// screen shows on a bare X server and under a compositing manager; a name with its own extension
// keeps it. The app keeps answering all along: a dictation right after types.
TEST_F(SaveReportOnDesktop, OnlyRegularFilesAreWrittenAndTheAppKeepsDictating) {
    const QByteArray fifo = QFile::encodeName(work.filePath("report.fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    ::chmod(fifo.constData(), 0644);
    ASSERT_TRUE(QFile::link(work.filePath("report.fifo"), work.filePath("to-fifo.txt")));
    QFile notes(work.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("the user's own words\n");
    notes.close();
    ::chmod(QFile::encodeName(notes.fileName()).constData(), 0644);
    ASSERT_TRUE(QFile::link(notes.fileName(), work.filePath("to-notes.txt")));

    const pid_t editorPid = launchInFront(editor, "mousepad", {}, work.filePath("editor-home"));
    ASSERT_NE(editorPid, 0);
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    const auto windows = shownWindows(tavrin.pid()).size();
    ASSERT_TRUE(openTrayMenu());
    ASSERT_TRUE(waitUntil([&] { return shownWindows(tavrin.pid()).size() > windows; }))
        << "the tray menu did not open" << tavrin.story();
    // "Report a Bug…" is the last item but one.
    constexpr unsigned up = 111, enter = 36;
    keyboard.tap(up);
    keyboard.tap(up);
    keyboard.tap(enter);
    // The form opens with the keyboard in its message box.
    ASSERT_TRUE(shows("What went wrong?")) << "no bug-report form" << tavrin.story();
    ASSERT_TRUE(waitUntil([&] {
        const auto now = shown();
        return std::any_of(now.begin(), now.end(),
                           [](const auto& item) { return item.focused && item.role == "text"; });
    })) << "the message box never had the keys";
    keyboard.type("It froze.");

    ASSERT_TRUE(saveTo(work.filePath("report.fifo"))) << tavrin.story();
    EXPECT_TRUE(shows("Couldn't save the report: report.fifo is not a regular file. Your text is "
                      "still here."))
        << tavrin.story();
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("save-report-fifo.png"));
    ASSERT_TRUE(saveTo(work.filePath("to-fifo.txt"))) << tavrin.story();
    EXPECT_TRUE(shows("Couldn't save the report: to-fifo.txt is a link to something that is not a "
                      "regular file. Your text is still here."))
        << tavrin.story();
    struct stat status {};
    ASSERT_EQ(::lstat(fifo.constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0644u);

    ASSERT_TRUE(saveTo(work.filePath("to-notes.txt"))) << tavrin.story();
    EXPECT_TRUE(shows("Saved to " + work.filePath("to-notes.txt") + ".")) << tavrin.story();
    EXPECT_FALSE(AccessibleTree::named(shown(), "Couldn't save", "label"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(notes.readAll().startsWith("It froze.\n\nReply to: "));
    ASSERT_EQ(::stat(QFile::encodeName(notes.fileName()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u) << "the linked file keeps its mode";
    QGuiApplication::primaryScreen()->grabWindow(0).save(artifactPath("save-report.png"));

    // A name with an extension of its own keeps it.
    ASSERT_TRUE(saveTo(work.filePath("report.md"), false)) << tavrin.story();
    EXPECT_TRUE(shows("Saved to " + work.filePath("report.md") + ".")) << tavrin.story();
    EXPECT_TRUE(drawnOnScreen("Saved to " + work.filePath("report.md") + "."));
    EXPECT_FALSE(QFile::exists(work.filePath("report.md.txt")));
    // Typed without one, under a compositing manager, the name is a text file's: the dialog asks
    // before it replaces the user's earlier report of that name.
    QFile earlier(work.filePath("earlier.txt"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("an earlier report\n");
    earlier.close();
    QProcess compositor;
    ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
    ASSERT_TRUE(saveTo(work.filePath("earlier")))
        << "no question before replacing earlier.txt" << tavrin.story();
    EXPECT_TRUE(shows("Saved to " + work.filePath("earlier.txt") + ".")) << tavrin.story();
    EXPECT_TRUE(drawnOnScreen("Saved to " + work.filePath("earlier.txt") + "."));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_TRUE(earlier.readAll().startsWith("It froze.\n\nReply to: "));
    earlier.close();
    EXPECT_FALSE(QFile::exists(work.filePath("earlier")));
    QGuiApplication::primaryScreen()->grabWindow(0).save(
        artifactPath("save-report-typed-name-composited.png"));
    compositor.kill();
    compositor.waitForFinished(3000);

    // Done with the report, saved, the user closes the window and goes back to the editor.
    EXPECT_FALSE(AccessibleTree::named(shown(), "Cancel", "push button"));
    ASSERT_TRUE(clickOn("Close", "push button"));
    ASSERT_TRUE(waitUntil([&] { return !AccessibleTree::named(shown(), "Close"); }));
    ASSERT_TRUE(dictate(tavrin, keyboard, clip)) << tavrin.story();
    EXPECT_TRUE(waitUntil(
        [&] { return AccessibleTree::showsText(editorPid, "call me when you get"); }, 40000))
        << "the dictation typed nothing" << tavrin.story();
}

} // namespace
