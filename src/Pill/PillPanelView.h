#pragma once

#include "Model/AppState.h"
#include "Model/PillStyle.h"
#include "Pill/PillInput.h"
#include "Platform/Overlay.h"
#include "Runtime/Scheduler.h"

#include <QImage>
#include <QObject>
#include <QSizeF>
#include <memory>

class Preferences;
class Usage;

// The one flag that lets the pill animate in and out while its panel is still on screen: true
// from a show until the next hide.
class PillPanelPresence : public QObject {
    Q_OBJECT
public:
    bool presented() const { return value; }
    void setPresented(bool presented);

signals:
    void changed();

private:
    bool value = false;
};

// Draws whole pill frames; whatever the drawing keeps between frames (springs, the phase it
// presents) lives in the painter, so one painter serves one view for its whole life.
class PillFramePainter {
public:
    virtual ~PillFramePainter() = default;
    // The frame at pill-clock time `t` on a canvas of `size` points at `pixelRatio` pixels a
    // point, transparent outside the pill.
    virtual QImage frame(const PillInput& input, const PillLook& look, double t, QSizeF size,
                         double pixelRatio) = 0;
    // The words of the phase the last frame presents: the pill's accessibility label.
    virtual QString label() const = 0;
    // Its second line, read after the label; empty where the phase has none.
    virtual QString hint() const = 0;
};

// The panel's content: reads the shared state and the settings, and while it runs draws the
// pill into the panel it is attached to at up to 60 frames a second. Stopped, it sets no timer.
class PillPanelView : public QObject {
    Q_OBJECT
public:
    static constexpr double maxFPS = 60;
    static inline const QSizeF canvas{420, 100};

    PillPanelView(AppState& state, PillPanelPresence& presence, Preferences& prefs, Usage& usage,
                  std::unique_ptr<PillFramePainter> painter);
    ~PillPanelView() override;

    PillInput input() const;
    // What the loading phase says of the speech model from now on.
    void setModelState(const PillModelState& model) { modelState = model; }
    // The look the settings may wear at the words dictated so far, wearing the rewards of a
    // milestone while it is celebrated.
    PillLook look() const;

    // The panel drawn into from now on; none stops the drawing from reaching anywhere.
    void attach(Platform::OverlayPanel* panel);
    void start();
    void stop();
    bool running() const { return timer.has_value(); }
    // Draws one frame into the attached panel now.
    void drawFrame();

private:
    void tick();

    AppState& state;
    PillPanelPresence& presence;
    Preferences& prefs;
    Usage& usage;
    std::unique_ptr<PillFramePainter> painter;
    Platform::OverlayPanel* panel = nullptr;
    std::optional<Runtime::Scheduler::TimerId> timer;
    PillModelState modelState;
};

// A look wearing what a celebrated milestone brings (its thinking style is not previewed).
PillLook wearingRewards(PillLook look, const Milestone& milestone);
