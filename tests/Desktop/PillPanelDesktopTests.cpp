#include "AccessibleTree.h"
#include "DesktopSupport.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Pill/PillController.h"
#include "Pill/PillPanelPainter.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/QtScreens.h"
#include "Platform/Linux/XConnection.h"
#include "Platform/Linux/XOverlayPanel.h"
#include "Platform/Services.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Workspace.h"
#include "Runtime/RealScheduler.h"
#include "ScreenCapture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <unistd.h>
// Last: its macros clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

// The window that has the keyboard once it is the same one in two looks in a row: a window just
// mapped or raised may still be given it, or None if no window kept it.
unsigned long settledFocus() {
    return settled<unsigned long>(
               []() -> std::optional<unsigned long> {
                   const unsigned long now = inputFocus();
                   return now > PointerRoot ? std::optional(now) : std::nullopt;
               },
               std::equal_to<unsigned long>())
        .value_or(None);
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

// The screen once two grabs in a row show the same.
QImage stillScreen() {
    QImage last;
    QImage now;
    paceUntil([&] {
        now = grabScreen();
        const bool same = now == last;
        last = now;
        return same;
    });
    return now;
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

// The screen once the pill is drawn over `rect`, which showed `before`, and has come to rest
// there; as it stands at the deadline when it never does.
QImage withPillDrawn(const QImage& before, const QRect& rect) {
    QImage last;
    QImage now;
    paceUntil(
        [&] {
            now = grabScreen();
            const auto pixels = compare(before, now, rect);
            const bool still =
                pixels.changed > 300 && pixels.bright > 20 && now.copy(rect) == last.copy(rect);
            last = now;
            return still;
        },
        15000);
    return now;
}

// A plain white window of another program over the lower part of the screen, as the application
// the user writes in lies under the pill.
class WhiteWindow {
public:
    explicit WhiteWindow(const QRect& area) : display(XOpenDisplay(nullptr)) {
        if (!display)
            return;
        const int screen = DefaultScreen(display);
        window = XCreateSimpleWindow(display, RootWindow(display, screen), area.x(), area.y(),
                                     unsigned(area.width()), unsigned(area.height()), 0,
                                     BlackPixel(display, screen), WhitePixel(display, screen));
        XSizeHints place{};
        place.flags = USPosition | USSize;
        place.x = area.x();
        place.y = area.y();
        place.width = area.width();
        place.height = area.height();
        XSetWMNormalHints(display, window, &place);
        // No title bar or border: the window lies exactly where it asked to.
        const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        const long undecorated[5] = {2, 0, 0, 0, 0};
        XChangeProperty(display, window, motif, motif, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(undecorated), 5);
        XMapWindow(display, window);
        XFlush(display);
    }
    ~WhiteWindow() {
        if (display)
            XCloseDisplay(display);
    }
    QRect frame() const { return window ? ScreenCapture::frameOf(window) : QRect(); }

private:
    Display* display;
    ::Window window = 0;
};

// The real pill painter, keeping the last frames it drew: where the pill's own pixels are.
class KeptFrames : public PillFramePainter {
public:
    QImage frame(const PillInput& input, const PillLook& look, double t, QSizeF size,
                 double pixelRatio) override {
        previous = std::exchange(last, real->frame(input, look, t, size, pixelRatio));
        return last;
    }
    QString label() const override { return real->label(); }
    QString hint() const override { return real->hint(); }

    QImage previous;
    QImage last;

private:
    std::unique_ptr<PillFramePainter> real = makePillFramePainter();
};

// The points of a frame of the panel's size within `band` pixels of a pixel the pill drew.
QRegion pillOutline(const QImage& frame, int band) {
    QRegion drawn;
    for (int y = 0; y < frame.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            const int start = x;
            while (x < frame.width() && qAlpha(row[x]) > 0)
                ++x;
            drawn += QRect(start - band, y - band, x - start + 2 * band, 1 + 2 * band);
        }
    }
    return drawn;
}

QRect drawnBounds(const QImage& frame) {
    QRect bounds;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qAlpha(frame.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The share of the pill's half-transparent pixels through which a capture shows the white
// window rather than the backdrop a pill has where nothing composites.
double seenThrough(const QImage& frame, const QImage& shot, QPoint origin) {
    const QImage drawn = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb backdrop = Linux::backdropArgb;
    const std::array<int (*)(QRgb), 3> channels{qRed, qGreen, qBlue};
    int counted = 0;
    int through = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QPoint at = QPoint(x, y) + origin;
            if (!drawn.rect().contains(at))
                continue;
            // Premultiplied: the colour over a background is c + (1 - a) × background.
            const QRgb c = drawn.pixel(at);
            const int a = qAlpha(c);
            if (a < 64 || a > 224)
                continue;
            const QRgb seen = shot.pixel(x, y);
            int overWhite = 0;
            int overBackdrop = 0;
            for (const auto channel : channels) {
                overWhite += std::abs(channel(seen) - (channel(c) + 255 - a));
                overBackdrop +=
                    std::abs(channel(seen) - (channel(c) + (255 - a) * channel(backdrop) / 255));
            }
            ++counted;
            through += overWhite < overBackdrop;
        }
    return counted ? double(through) / counted : 0;
}

bool nearWhite(QRgb pixel) {
    return qRed(pixel) >= 240 && qGreen(pixel) >= 240 && qBlue(pixel) >= 240;
}

class PillPanelOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onDesktopWithTheApp())
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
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
        Runtime::setScheduler(nullptr);
    }

    pid_t launchEditor() { return launchInFront(editor, "mousepad", {}, home.path()); }

    // Starts the preview in a phase and answers the rectangle it printed.
    std::optional<QRect> startPreview(const QString& phase) {
        preview.start(qEnvironmentVariable("TAVRIN_EXE"), {"--hudpreview", phase, "--text"});
        if (!preview.waitForStarted(5000))
            return std::nullopt;
        if (!waitUntil([this] { return preview.canReadLine(); }, 20000))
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
    const unsigned long focused = settledFocus();
    for (const QString phase :
         {"listening", "latched", "loading", "transcribing", "failed", "copied", "paused"}) {
        SCOPED_TRACE(phase.toStdString());
        const QImage before = grabScreen();
        const auto rect = startPreview(phase);
        ASSERT_TRUE(rect) << "no \"HUD rect\" line";
        EXPECT_EQ(rect->size(), QSize(420, 100));
        const QImage after = withPillDrawn(before, *rect);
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
    const QImage before = stillScreen();
    const auto rect = startPreview("failed");
    ASSERT_TRUE(rect) << "no \"HUD rect\" line";
    const QImage after = withPillDrawn(before, *rect);
    after.copy(*rect).save(artifactPath("hud-composited-failed.png"));
    const auto pixels = compare(before, after, *rect);
    EXPECT_GT(pixels.changed, 300) << "no pill was drawn";
    EXPECT_GT(pixels.bright, 20) << "the pill is a black shape";
    EXPECT_TRUE(pixels.cornersKept) << "the panel shows a box round the pill";
}

// Whatever the phase, the words, the look or the compositing, the application under the pill
// shows everywhere but where the pill itself is drawn.
TEST_F(PillPanelOnDesktop, OnlyThePillCoversTheApplicationBehindIt) {
    ASSERT_FALSE(ScreenCapture::compositing()) << "the test desktop composites already";
    // As the app's start does: windows of the screen's visual share its colour map.
    prepareWindows(*qApp);
    setScreens(std::make_unique<Linux::QtScreens>());
    setOverlays(std::make_unique<Linux::XOverlays>());
    Preferences prefs(std::make_shared<Sim::MemorySettingsStore>());
    Usage usage(std::make_shared<Sim::MemorySettingsStore>());
    AppState state;
    auto painter = std::make_unique<KeptFrames>();
    KeptFrames& drawn = *painter;
    PillController hud(state, prefs, std::move(painter), usage);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    WhiteWindow application(screen.adjusted(0, screen.height() / 2, 0, 0));
    ASSERT_TRUE(waitUntil([&] { return application.frame().bottom() == screen.bottom(); }))
        << "the white window never came";

    // The pill's outline holds still for a while (its springs have settled).
    const auto settled = [&] {
        QRect before;
        QElapsedTimer since;
        since.start();
        return waitUntil(
            [&] {
                if (since.elapsed() < 150)
                    return false;
                since.restart();
                const QRect now = drawnBounds(drawn.last);
                const bool still = !now.isEmpty() && std::abs(now.left() - before.left()) <= 1 &&
                                   std::abs(now.right() - before.right()) <= 1 &&
                                   std::abs(now.top() - before.top()) <= 1;
                before = now;
                return still;
            },
            8000);
    };
    // A capture of the screen where the panel lies, judged against the frames the pill drew.
    const auto onlyThePill = [&](const QString& moment, bool composited) {
        SCOPED_TRACE(moment.toStdString());
        ASSERT_TRUE(settled()) << "the pill never came to rest";
        const QRect frame = rectFrom(hud.captureRect());
        const QRect panel = frame & screen;
        ASSERT_TRUE(application.frame().contains(panel)) << "the pill is not over the window";
        // xwd rebuilds the screen window by window, as screenshot tools of the X desktop do; it
        // cannot blend a translucent window, which only a compositing manager does, so under
        // one the screen is read as the manager left it.
        const QImage shot =
            composited ? grabScreen().copy(panel) : ScreenCapture::screenImage(panel);
        ASSERT_EQ(shot.size(), panel.size());
        shot.save(artifactPath("pill-over-app-" + moment + ".png"));
        const QPoint origin = panel.topLeft() - frame.topLeft();
        const QRegion pill = pillOutline(drawn.last, 2) | pillOutline(drawn.previous, 2);
        int covered = 0;
        int outside = 0;
        int pillShown = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QPoint at = QPoint(x, y) + origin;
                if (pill.contains(at)) {
                    pillShown +=
                        qAlpha(drawn.last.pixel(at)) >= 128 && !nearWhite(shot.pixel(x, y));
                    continue;
                }
                ++outside;
                covered += !nearWhite(shot.pixel(x, y));
            }
        EXPECT_GT(outside, panel.width() * panel.height() / 3);
        EXPECT_EQ(covered, 0) << "of " << outside << " pixels outside the pill, " << covered
                              << " hide the application";
        EXPECT_GT(pillShown, 300) << "the pill is not on screen";
        if (composited) {
            EXPECT_GT(seenThrough(drawn.last, shot, origin), 0.8)
                << "the glass does not let the application show through";
        }
    };
    const auto hidden = [&] {
        hud.hide();
        state.setPhase(AppState::Phase::idle);
        return waitUntil([] { return ScreenCapture::shownWindows(getpid()).empty(); });
    };
    // One dictation: listening to a voice, then writing.
    const auto dictation = [&](const QString& name, bool composited) {
        state.setPhase(AppState::Phase::listening);
        state.setLevel(0.5);
        hud.show();
        onlyThePill(name + "-listening", composited);
        state.setLevel(0);
        state.setPhase(AppState::Phase::transcribing);
        onlyThePill(name + "-writing", composited);
        ASSERT_TRUE(hidden()) << "the pill never went";
    };

    prefs.setHudShowsText(true);
    dictation("words", false);
    state.setErrorMessage("Transcription failed");
    state.setPhase(AppState::Phase::failed);
    hud.show();
    onlyThePill("failed", false);
    ASSERT_TRUE(hidden());
    prefs.setHudShowsText(false);
    dictation("compact", false);
    prefs.setPillSize(PillSize::large);
    prefs.setPillColor(PillColor::blush);
    dictation("new-look", false);

    ASSERT_TRUE(ScreenCapture::startCompositor(compositor)) << "xcompmgr did not start";
    dictation("composited", true);
    compositor.kill();
    compositor.waitForFinished(3000);
    ASSERT_TRUE(waitUntil([] { return !ScreenCapture::compositing(); }));
    dictation("compositor-gone", false);
}

// A screen reader finds the pill by its words, and they follow the dictation; once the pill is
// hidden, its window says nothing more.
TEST_F(PillPanelOnDesktop, AScreenReaderReadsThePillByItsWords) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    preview.setProcessEnvironment(environment);
    // A whole dictation over and over, slowed so that each phase lasts some seconds.
    preview.start(qEnvironmentVariable("TAVRIN_EXE"), {"--hudloop", "--slow", "3"});
    ASSERT_TRUE(preview.waitForStarted(5000));
    ASSERT_TRUE(waitUntil([this] { return preview.canReadLine(); }, 20000));
    const QString line = QString::fromUtf8(preview.readLine()).trimmed();
    ASSERT_TRUE(line.startsWith("HUD rect ")) << line.toStdString();
    const QRect panel = rectFrom(line.mid(9));
    const pid_t pid = pid_t(preview.processId());
    const auto pill = [pid](const QString& words) {
        return AccessibleTree::named(AccessibleTree::showing(pid), words);
    };
    std::optional<AccessibleTree::Shown> listening;
    ASSERT_TRUE(waitUntil([&] { return (listening = pill("Listening")).has_value(); }, 20000))
        << "nothing on the bus reads \"Listening\"";
    EXPECT_EQ(listening->frame, panel) << "the words are not the pill's";
    EXPECT_TRUE(waitUntil([&] { return pill("Writing…").has_value(); }, 20000))
        << "the pill's words did not follow it to writing";
    // The pill's window, read while it is hidden: the loop keeps it so for a few seconds.
    std::optional<AccessibleTree::Shown> hidden;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto windows = AccessibleTree::everything(pid);
            if (!windows.empty() && !windows.front().onScreen)
                hidden = windows.front();
            return hidden.has_value();
        },
        20000))
        << "the pill was never hidden";
    EXPECT_EQ(hidden->name, QString()) << "the hidden pill still reads as it was shown";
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
    // Mapped where it says it is.
    ASSERT_TRUE(waitUntil([&] {
        const QRect placed = rectFrom(hud.captureRect());
        if (!placed.isValid() || !hud.panel().onActiveSpace())
            return false;
        for (const auto window : ScreenCapture::shownWindows(::getpid()))
            if (ScreenCapture::frameOf(window).contains(placed.center()))
                return true;
        return false;
    })) << "the pill's panel never showed";
    const QPoint pill = rectFrom(hud.captureRect()).center();
    ASSERT_TRUE(hud.panel().onActiveSpace());
    ASSERT_TRUE(hud.panel().ignoresMouseEvents()) << "the panel was given a new window";

    clickAt(pill);
    // Nothing shows that nothing comes: a click the pill took would run its action within this.
    EXPECT_TRUE(staysFalseFor([&runs] { return runs > 0; }, 300))
        << "a click-through pill took the click";

    // The input shape goes to the X server on the connection the click takes, so it comes first.
    hud.panel().setIgnoresMouseEvents(false);
    const unsigned long focused = settledFocus();
    clickAt(pill);
    ASSERT_TRUE(waitUntil([&runs] { return runs > 0; }, 2000))
        << "the click never reached the pill";
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(hud.panel().ignoresMouseEvents());
    EXPECT_EQ(inputFocus(), focused) << "clicking the pill moved the keyboard";

    clickAt(pill);
    // Nothing shows that nothing comes, as for the first click.
    EXPECT_TRUE(staysFalseFor([&runs] { return runs > 1; }, 300)) << "the action ran twice";
}

} // namespace
