/*
 * Runs the real pill panel from the command line with made-up phases and sound levels, and can
 * write a widget to a PNG. The preview sets up one state and feeds it levels from a timer, while
 * the loop walks the state through listening, transcribing and idle in a coroutine. Both build the
 * state before the controller that refers to it, then turn the event loop until a scheduled exit.
 * The snapshot functions work on whatever widget they are given.
 */
#include "Modes/PillPanelModes.h"

#include "App/Dispatch.h"
#include "Model/Preferences.h"
#include "Modes/ModeOptions.h"
#include "Orb/OrbEngine.h"
#include "Pill/PillController.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/Scheduler.h"
#include "Ui/ImageBounds.h"
#include "Ui/WindowPlacement.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <numbers>

namespace PillPanelModes {

namespace {

constexpr double previewSeconds = 10;
constexpr double snapshotDelay = 2;

using Runtime::printLine;

void exitAfter(double seconds, int status) {
    Runtime::scheduler().after(seconds, [status] { QCoreApplication::exit(status); });
}

// A plain dark window under the pill, for looking at it against a known colour.
std::unique_ptr<QWidget> openBackdrop() {
    const auto screen = WindowPlacement::activeScreen();
    if (!screen)
        return nullptr;
    auto backdrop = std::make_unique<QWidget>();
    backdrop->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    backdrop->setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.16f, 0.17f, 0.23f));
    backdrop->setPalette(palette);
    backdrop->setAutoFillBackground(true);
    const auto& visible = screen->visibleFrame;
    backdrop->resize(480, 200);
    auto window = Platform::windowFor(backdrop.get());
    window->setFrameOrigin({visible.midX() - 240, visible.y - 40});
    window->orderFrontRegardless();
    return backdrop;
}

} // namespace

double previewLevel(double t) {
    return std::max(0.0, 0.6 * std::sin(3.1 * t) + 0.3 * std::sin(7.3 * t));
}

double loopLevel(double t) {
    // The envelope repeats every 2.8 s. Halfway through the speech, at 0.9 s, the arch is 1, and
    // full syllables would give (0.45 + 0.55) × 1.1 = 1.1, so the result is capped at 1.
    const double m = std::fmod(t, 2.8);
    if (m >= 1.8)
        return 0.03;
    const double syllables = 0.45 * std::abs(std::sin(9.5 * t)) * (0.3 * std::sin(2.3 * t) + 0.7);
    return std::min(std::sin(std::numbers::pi * m / 1.8) * (syllables + 0.55) * 1.1, 1.0);
}

double slowFactor(const QStringList& arguments) {
    return ModeOptions::number(arguments, "--slow").value_or(1);
}

LoopTimes loopTimes(double slow, bool quick) {
    // Quick shortens only the transcribing phase: with slow at 2 the times are 4.8, 2.4 and 2.4 s,
    // or 4.8, 0.24 and 2.4 s when quick.
    return {2.4 * slow, (quick ? 0.12 : 1.2) * slow, 1.2 * slow};
}

int preview(const QStringList& arguments) {
    AppState state;
    Dispatch::prepareHudPreview(arguments, state);
    Preferences::shared().setHudShowsText(arguments.contains("--text"));
    PillController hud(state);
    hud.show();
    std::unique_ptr<QWidget> backdrop;
    if (arguments.contains("--backdrop"))
        backdrop = openBackdrop();
    printLine("HUD rect " + hud.captureRect());
    QTimer levels;
    QObject::connect(&levels, &QTimer::timeout,
                     [&state] { state.pushLevel(float(previewLevel(OrbClock::sinceOrigin()))); });
    levels.start(1000 / 30);
    exitAfter(previewSeconds, 0);
    return qApp->exec();
}

Task<void> loopScript(AppState& state, PillController& hud, LoopTimes times, double slow,
                      std::function<void()> firstShown, std::stop_token stop) {
    auto& clock = Runtime::scheduler();
    const auto nap = [&stop](double seconds) -> Task<void> {
        // Swallowing the cancellation lets the script run on through idle and hide, then leave by
        // the loop's own stop check instead of unwinding in the middle of a phase.
        try {
            co_await sleepFor(seconds, stop);
        } catch (const CancellationError&) {
        }
    };
    bool first = true;
    while (!stop.stop_requested()) {
        state.setPhase(AppState::Phase::listening);
        hud.show();
        if (std::exchange(first, false) && firstShown)
            firstShown();
        const auto began = clock.date();
        // Elapsed time is read from the clock, not summed from the naps, so late wake-ups do not
        // lengthen the phase. Dividing by slow stretches the level curve alike: at slow 2, 1.8 s
        // in gives the level for 0.9 s.
        for (double passed = 0; passed < times.listening && !stop.stop_requested();
             passed = began.msecsTo(clock.date()) / 1000.0) {
            state.setLevel(loopLevel(passed / slow));
            co_await nap(0.016);
        }
        state.setLevel(0);
        state.setPhase(AppState::Phase::transcribing);
        co_await nap(times.transcribing);
        state.setPhase(AppState::Phase::idle);
        hud.hide();
        co_await nap(times.hidden);
    }
}

int loop(const QStringList& arguments) {
    AppState state;
    const double slow = slowFactor(arguments);
    // At slow 2 the pill clock runs at half speed, in step with the doubled phases.
    OrbClock::setTimeScale(1 / slow);
    PillController hud(state);
    // The script never ends by itself; the stop lets it go quietly when the process exits.
    std::stop_source stop;
    spawn(loopScript(
        state, hud, loopTimes(slow, arguments.contains("--quick")), slow,
        [&hud] { printLine("HUD rect " + hud.captureRect()); }, stop.get_token()));
    exitAfter(Dispatch::seconds(arguments, 20), 0);
    const int status = qApp->exec();
    // The script holds references to state and hud, so it has to finish before they are destroyed
    // on return.
    stop.request_stop();
    // The stop resumes the script through the event queue, which no loop turns any more.
    QCoreApplication::sendPostedEvents();
    return status;
}

bool writeSnapshot(QWidget* window, const QString& path) {
    if (!window)
        return false;
    const QSizeF pixels = QSizeF(window->size()) * snapshotScale;
    if (ImageBounds::refusal("the snapshot", pixels))
        return false;
    QImage image(pixels.toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    image.setDevicePixelRatio(snapshotScale);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the window's own background out, so uncovered parts
    // stay transparent in the PNG.
    window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.save(path, "PNG");
}

void snapshotWindow(QWidget* window, const QString& path) {
    // The window is captured as a bare pointer, so it must outlive the delay.
    Runtime::scheduler().after(snapshotDelay, [window, path] {
        if (writeSnapshot(window, path)) {
            QCoreApplication::exit(0);
            return;
        }
        Runtime::printErrorLine("Tavrin: could not write the snapshot to " + path);
        QCoreApplication::exit(1);
    });
}

} // namespace PillPanelModes
