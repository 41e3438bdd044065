#pragma once

#include "Model/AppState.h"
#include "Model/Usage.h"
#include "Pill/PillPanelView.h"
#include "Platform/Overlay.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Preferences;

// The pill's floating panel: shown at the bottom centre of the screen the user works on, above
// every window, on every workspace, never taking the focus. Main thread only.
class PillController : public QObject {
    Q_OBJECT
public:
    static constexpr double width = 420;
    static constexpr double height = 100;
    // Joins every workspace, stays put, skipped when cycling windows, beside full-screen ones.
    static constexpr int collectionBehavior = 337;
    // How long the pill's hide animation takes at the normal time scale.
    static constexpr double hideDelay = 0.4;

    explicit PillController(AppState& state);
    PillController(AppState& state, Preferences& prefs, std::unique_ptr<PillFramePainter> painter,
                   Usage& usage = Usage::shared());
    ~PillController() override;

    void show();
    void hide();
    // The speech model's download as the loading phase tells it.
    void setModelState(const PillModelState& model) { host->setModelState(model); }

    // The pending click action. Whoever sets it also lets the panel take mouse events, and
    // whoever clears it makes the panel ignore them again.
    std::function<void()> onClick;

    Platform::OverlayPanel& panel() { return *panelValue; }
    PillPanelView& view() { return *host; }
    const PillPanelPresence& presence() const { return presenceValue; }

    // The panel's rectangle in top-left-origin screen coordinates, "x,y,width,height".
    QString captureRect() const;

private:
    void clicked();
    void rebuildPanel();
    std::unique_ptr<Platform::OverlayPanel> makePanel();
    void placeOnActiveScreen();
    void orderFront();
    void orderOut();
    void bringToActiveSpace();

    PillPanelPresence presenceValue;
    std::unique_ptr<PillPanelView> host;
    std::unique_ptr<Platform::OverlayPanel> panelValue;
    int generationValue = 0;
};

// The panel's frame at the bottom centre of a screen's visible frame, 2 points below its edge.
Platform::Rect hudFrame(const Platform::Rect& visibleFrame);
// "x,y,width,height" of a frame in top-left screen coordinates, given the first screen's height.
QString captureRectText(const Platform::Rect& frame, double firstScreenHeight);
