#pragma once

#include "Install.h"
#include "Model/AppState.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Orb/OrbEngine.h"
#include "Pill/PillController.h"
#include "Pill/PillPanelView.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimOverlay.h"
#include "Platform/Sim/SimScreens.h"
#include "SimDesktop.h"

#include <QImage>
#include <memory>
#include <vector>

// Remembers what every frame was asked to show and answers a blank canvas.
class RecordingPainter : public PillFramePainter {
public:
    struct Frame {
        PillInput input;
        PillLook look;
        double t;
    };
    std::shared_ptr<std::vector<Frame>> frames = std::make_shared<std::vector<Frame>>();

    QImage frame(const PillInput& input, const PillLook& look, double t, QSizeF size,
                 double pixelRatio) override {
        frames->push_back({input, look, t});
        QImage image((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    QString label() const override { return {}; }
    QString hint() const override { return {}; }
};

// The pill's controller on the simulated desktop, with screens and overlay panels of its own and a
// user far enough along to wear any look; every frame it asks for is recorded.
class PillControllerFixture : public SimDesktop {
protected:
    void SetUp() override {
        SimDesktop::SetUp();
        screens = install<Platform::Sim::SimScreens>(Platform::setScreens);
        overlays = install<Platform::Sim::SimOverlays>(Platform::setOverlays);
        prefs =
            std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemorySettingsStore>());
        auto painter = std::make_unique<RecordingPainter>();
        frames = painter->frames;
        auto usageDefaults = std::make_shared<Platform::Sim::MemorySettingsStore>();
        usageDefaults->set(QStringLiteral("usageWords"), 200000);
        usage = std::make_unique<Usage>(usageDefaults);
        hud = std::make_unique<PillController>(state, *prefs, std::move(painter), *usage);
    }
    void TearDown() override {
        hud.reset();
        OrbClock::setTimeScale(1);
        Platform::setOverlays(nullptr);
        Platform::setScreens(nullptr);
        SimDesktop::TearDown();
    }

    Platform::Sim::SimOverlayPanel& panel() { return overlays->latest(); }
    // Runs the clock on to the absolute time `at`.
    void runTo(double at) { clock->advance(at - clock->now()); }

    AppState state;
    Platform::Sim::SimScreens* screens = nullptr;
    Platform::Sim::SimOverlays* overlays = nullptr;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<Usage> usage;
    std::shared_ptr<std::vector<RecordingPainter::Frame>> frames;
    std::unique_ptr<PillController> hud;
};
