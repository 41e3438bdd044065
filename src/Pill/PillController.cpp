/*
 * Shows and hides the pill's panel and brings it to the workspace in use. show() and hide() each
 * take a new generation number, and the work they leave with the scheduler runs only while that
 * number is current, so the latest call wins. The view outlives its panels: rebuildPanel()
 * detaches it from one and attaches it to the next.
 */
#include "Pill/PillController.h"

#include "Model/Preferences.h"
#include "Orb/OrbEngine.h"
#include "Pill/PillPanelPainter.h"
#include "Platform/Log.h"
#include "Runtime/Scheduler.h"
#include "Ui/WindowPlacement.h"

#include <QPointer>

PillController::PillController(AppState& state)
    : PillController(state, Preferences::shared(), makePillFramePainter()) {}

// Members are built in the order the class declares them: onClick, which makePanel() reads, and
// presenceValue, which the view receives, come before their users.
PillController::PillController(AppState& state, Preferences& prefs,
                               std::unique_ptr<PillFramePainter> painter, Usage& usage)
    : host(std::make_unique<PillPanelView>(state, presenceValue, prefs, usage, std::move(painter))),
      panelValue(makePanel()) {
    host->attach(panelValue.get());
}

PillController::~PillController() {
    host->stop();
    // The callback captures this, so it is dropped before the panel closes.
    panelValue->onClicked = nullptr;
    panelValue->close();
}

std::unique_ptr<Platform::OverlayPanel> PillController::makePanel() {
    auto made = Platform::overlays().makePanel({0, 0, width, height});
    // A panel rebuilt while a click action is pending must still take the mouse.
    made->setIgnoresMouseEvents(!onClick);
    made->setCollectionBehavior(collectionBehavior);
    made->onClicked = [this] {
        clicked();
    };
    return made;
}

void PillController::show() {
    const int generation = ++generationValue;
    placeOnActiveScreen();
    presenceValue.setPresented(true);
    orderFront();
    QPointer<PillController> self(this);
    Runtime::scheduler().post([self, generation] {
        if (self && self->generationValue == generation)
            self->bringToActiveSpace();
    });
}

void PillController::hide() {
    const int generation = ++generationValue;
    presenceValue.setPresented(false);
    QPointer<PillController> self(this);
    // The wait stretches with slowed time: at a scale of 0.5 it is 0.8. A show() meanwhile changes
    // the generation, so the panel stays up.
    Runtime::scheduler().after(hideDelay / OrbClock::timeScale(), [self, generation] {
        if (self && self->generationValue == generation)
            self->orderOut();
    });
}

// Tries the gentler remedy first: clear the behaviour, order front, set it again. If that fails,
// it replaces the window once.
void PillController::bringToActiveSpace() {
    if (panelValue->onActiveSpace())
        return;
    Log::info("pill wasn't on the active space; joining this Space again");
    panelValue->setCollectionBehavior(0);
    panelValue->orderFrontRegardless();
    panelValue->setCollectionBehavior(collectionBehavior);
    if (panelValue->onActiveSpace())
        return;
    Log::info("pill still not on the active space; giving it a new window");
    rebuildPanel();
    orderFront();
    if (!panelValue->onActiveSpace())
        Log::info("pill still not on the active space after a new window");
}

void PillController::rebuildPanel() {
    panelValue->orderOut();
    panelValue->onClicked = nullptr;
    host->attach(nullptr);
    panelValue->close();
    panelValue = makePanel();
    host->attach(panelValue.get());
    placeOnActiveScreen();
}

void PillController::clicked() {
    if (!onClick)
        return;
    // Cleared before the call, so the action can set a new onClick and enable the mouse without
    // either being undone here.
    const auto action = std::move(onClick);
    onClick = nullptr;
    panelValue->setIgnoresMouseEvents(true);
    action();
}

void PillController::placeOnActiveScreen() {
    if (const auto screen = WindowPlacement::activeScreen())
        panelValue->setFrame(hudFrame(screen->visibleFrame));
}

// The frame clock runs only while the panel is on screen.
void PillController::orderFront() {
    panelValue->orderFrontRegardless();
    host->start();
}

void PillController::orderOut() {
    host->stop();
    panelValue->orderOut();
    // A screen reader may still list the hidden window: it says nothing of a dictation over.
    panelValue->setAccessibilityLabel({});
    panelValue->setAccessibilityHint({});
}

QString PillController::captureRect() const {
    const auto screens = Platform::screens().screens();
    const double first = screens.empty() ? 0 : screens.front().frame.height;
    return captureRectText(panelValue->frame(), first);
}

// Here y grows upward. A visible frame with x 0, y 80 and width 1440 gives x = 720 - 210 = 510 and
// y = 78.
Platform::Rect hudFrame(const Platform::Rect& visibleFrame) {
    return {visibleFrame.midX() - PillController::width / 2, visibleFrame.y - 50 + 48,
            PillController::width, PillController::height};
}

// Flips y to count from the top and cuts off fractions. With a first screen 900 high, that frame's
// top is at 178, so the text is "510,722,420,100".
QString captureRectText(const Platform::Rect& frame, double firstScreenHeight) {
    const auto whole = [](double value) {
        return QString::number(qint64(value));
    };
    return QStringList{whole(frame.x), whole(firstScreenHeight - frame.maxY()), whole(frame.width),
                       whole(frame.height)}
        .join(',');
}
