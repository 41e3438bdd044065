#pragma once

#include "Modes/PillDemoScene.h"

#include <memory>
#include <vector>

// The colour row: one rehearsing pill in every colour, the middle of the row shown, with the
// rehearsal's level under it and, when the clock is slowed, how much.
class PillDemoView : public DemoScene {
public:
    static constexpr QSizeF baseSize{600, 200};

    PillDemoView(double zoom, const PillLook& look, double start, QWidget* parent = nullptr);
    void draw(QPainter& painter, double t) override;

    // The caption over the row: "2× slower", or nothing at the normal speed.
    static QString slowCaption();

private:
    double zoom;
    double start;
    std::vector<std::unique_ptr<DemoPill>> pills;
};

// One rehearsing pill for a video clip, transparent around it.
class PillClipView : public DemoScene {
public:
    static constexpr QSizeF baseSize{360, 110};

    PillClipView(const PillLook& look, double start, QWidget* parent = nullptr);
    void draw(QPainter& painter, double t) override;

private:
    double start;
    DemoPill pill;
};
