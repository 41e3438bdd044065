#include "DesktopSupport.h"
#include "Model/Preferences.h"
#include "Pill/PillController.h"
#include "Pill/PillPanelPainter.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/QtScreens.h"
#include "Platform/Linux/XConnection.h"
#include "Platform/Linux/XOverlayPanel.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Workspace.h"
#include "Runtime/RealScheduler.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
// Last: its macros clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace Platform;
using namespace DesktopSupport;

bool onDesktopWithTheApp() {
    return onTestDesktop() && !qEnvironmentVariableIsEmpty("TAVRIN_EXE");
}

// The window that has the keyboard, as the X server sees it.
unsigned long inputFocus() {
    auto* display = Linux::XConnection::shared()->display();
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

// A left click at a point of the screen, as the user's mouse would make it.
void clickAt(QPoint point) {
    auto* display = Linux::XConnection::shared()->display();
    XTestFakeMotionEvent(display, -1, point.x(), point.y(), 0);
    XTestFakeButtonEvent(display, 1, True, 10);
    XTestFakeButtonEvent(display, 1, False, 10);
    XFlush(display);
}

QRect rectFrom(const QString& text) {
    const auto parts = text.split(',');
    return parts.size() == 4
               ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt())
               : QRect();
}

QImage grabScreen() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// What the preview put on screen compared with the same place before it ran.
struct PillPixels {
    int changed = 0;
    int bright = 0;          // changed pixels that are clearly not black
    bool cornersKept = true; // the panel's corners still show what was under them
};

PillPixels compare(const QImage& before, const QImage& after, const QRect& rect) {
    PillPixels pixels;
    const QRect seen = rect.intersected(after.rect());
    for (int y = seen.top(); y <= seen.bottom(); ++y)
        for (int x = seen.left(); x <= seen.right(); ++x) {
            const QRgb now = after.pixel(x, y);
            if (now == before.pixel(x, y))
                continue;
            ++pixels.changed;
            if (qRed(now) + qGreen(now) + qBlue(now) > 60)
                ++pixels.bright;
        }
    for (const QPoint corner :
         {seen.topLeft() + QPoint(2, 2), seen.topRight() + QPoint(-2, 2),
          seen.bottomLeft() + QPoint(2, -2), seen.bottomRight() + QPoint(-2, -2)})
        if (after.pixel(corner) != before.pixel(corner))
            pixels.cornersKept = false;
    return pixels;
}

class PillPanelOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onDesktopWithTheApp())
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        setScheduler(std::make_unique<RealScheduler>());
        setWorkspace(std::make_unique<Linux::EwmhWorkspace>());
    }
    void TearDown() override {
        for (auto* process : {&preview, &editor, &compositor})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(3000);
            }
        setOverlays(nullptr);
        setScreens(nullptr);
        setWorkspace(nullptr);
        setScheduler(nullptr);
    }

    pid_t launchEditor() { return launchInFront(editor, "mousepad", {}, home.path()); }

    // Starts the preview in a phase and answers the rectangle it printed.
    std::optional<QRect> startPreview(const QString& phase) {
        preview.start(qEnvironmentVariable("TAVRIN_EXE"), {"--hudpreview", phase, "--text"});
        if (!preview.waitForStarted(5000))
            return std::nullopt;
        if (!waitUntil([this] { return preview.canReadLine(); }, 8000))
            return std::nullopt;
        const QString line = QString::fromUtf8(preview.readLine()).trimmed();
        if (!line.startsWith("HUD rect "))
            return std::nullopt;
        const QRect rect = rectFrom(line.mid(9));
        return rect.isValid() ? std::optional(rect) : std::nullopt;
    }

    void stopPreview() {
        preview.kill();
        preview.waitForFinished(3000);
    }

    QTemporaryDir home;
    QProcess editor;
    QProcess preview;
    QProcess compositor;
};

TEST_F(PillPanelOnDesktop, ThePillIsDrawnInEveryPhaseAndTheEditorKeepsTheFocus) {
    const pid_t pid = launchEditor();
    ASSERT_NE(pid, 0) << "mousepad never came to the front";
    pause(500);
    const unsigned long focused = inputFocus();
    for (const QString phase :
         {"listening", "latched", "loading", "transcribing", "failed", "copied", "paused"}) {
        SCOPED_TRACE(phase.toStdString());
        const QImage before = grabScreen();
        const auto rect = startPreview(phase);
        ASSERT_TRUE(rect) << "no \"HUD rect\" line";
        EXPECT_EQ(rect->size(), QSize(420, 100));
        pause(1200);
        const QImage after = grabScreen();
        after.copy(*rect).save(artifactPath("hud-" + phase + ".png"));
        const auto pixels = compare(before, after, *rect);
        EXPECT_GT(pixels.changed, 300) << "no pill was drawn";
        EXPECT_GT(pixels.bright, 20) << "the pill is a black shape";
        EXPECT_TRUE(pixels.cornersKept) << "the panel shows a box round the pill";
        EXPECT_EQ(inputFocus(), focused) << "the pill took the keyboard";
        const auto front = workspace().frontmostApplication();
        EXPECT_TRUE(front && front->processIdentifier == pid) << "the editor left the front";
        stopPreview();
    }
}

TEST_F(PillPanelOnDesktop, UnderACompositorThePillIsSeeThroughWithoutABox) {
    ASSERT_FALSE(Linux::compositorRunning()) << "the test desktop composites already";
    compositor.start("xcompmgr", {});
    ASSERT_TRUE(compositor.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([] { return Linux::compositorRunning(); }, 5000));
    pause(300);
    const QImage before = grabScreen();
    const auto rect = startPreview("failed");
    ASSERT_TRUE(rect) << "no \"HUD rect\" line";
    pause(1200);
    const QImage after = grabScreen();
    after.copy(*rect).save(artifactPath("hud-composited-failed.png"));
    const auto pixels = compare(before, after, *rect);
    EXPECT_GT(pixels.changed, 300) << "no pill was drawn";
    EXPECT_GT(pixels.bright, 20) << "the pill is a black shape";
    EXPECT_TRUE(pixels.cornersKept) << "the panel shows a box round the pill";
}

TEST_F(PillPanelOnDesktop, AClickOnThePillRunsItsActionOnceAndOnlyWhileItTakesTheMouse) {
    ASSERT_NE(launchEditor(), 0) << "mousepad never came to the front";
    setScreens(std::make_unique<Linux::QtScreens>());
    setOverlays(std::make_unique<Linux::XOverlays>());
    Preferences prefs(std::make_shared<Sim::MemorySettingsStore>());
    AppState state;
    state.setPhase(AppState::Phase::unlocked);
    state.setNotice(PillNotice{"Enjoying it?", "Click to tell us", PillNotice::Action::review});
    PillController hud(state, prefs, makePillFramePainter());
    int runs = 0;
    hud.onClick = [&runs] {
        ++runs;
    };
    hud.show();
    pause(800);
    const QPoint pill = rectFrom(hud.captureRect()).center();
    ASSERT_TRUE(hud.panel().onActiveSpace());
    ASSERT_TRUE(hud.panel().ignoresMouseEvents()) << "the panel was given a new window";

    clickAt(pill);
    pause(300);
    EXPECT_EQ(runs, 0) << "a click-through pill took the click";

    hud.panel().setIgnoresMouseEvents(false);
    pause(100);
    const unsigned long focused = inputFocus();
    clickAt(pill);
    ASSERT_TRUE(waitUntil([&runs] { return runs > 0; }, 2000))
        << "the click never reached the pill";
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(hud.panel().ignoresMouseEvents());
    EXPECT_EQ(inputFocus(), focused) << "clicking the pill moved the keyboard";

    clickAt(pill);
    pause(300);
    EXPECT_EQ(runs, 1) << "the action ran twice";
}

} // namespace
