#pragma once

#include "Platform/Screens.h"

namespace Platform::Sim {

// Displays and a pointer that a test arranges. One 1440x900 display by default.
class SimScreens : public Screens {
public:
    std::vector<Screen> displays{{1, {0, 0, 1440, 900}, {0, 0, 1440, 875}}};
    std::optional<int> mainId = 1;
    Point mouse{720, 450};

    std::vector<Screen> screens() const override { return displays; }
    std::optional<Screen> mainScreen() const override {
        for (const auto& screen : displays)
            if (mainId && screen.id == *mainId)
                return screen;
        return std::nullopt;
    }
    Point mouseLocation() const override { return mouse; }
};

// A window record: where it is and what was done to it.
class SimWindow : public Window {
public:
    explicit SimWindow(Rect frame) : rect(frame) {}

    Rect rect;
    double alpha = 1;
    bool ignoresMouse = false;
    enum class Order { none, back, front } order = Order::none;
    bool key = false;
    int moves = 0;

    Rect frame() const override { return rect; }
    void setFrameOrigin(Point origin) override {
        rect.x = origin.x;
        rect.y = origin.y;
        ++moves;
    }
    void setAlpha(double value) override { alpha = value; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouse = ignores; }
    void orderBack() override { order = Order::back; }
    void orderFrontRegardless() override { order = Order::front; }
    void makeKey() override { key = true; }
};

} // namespace Platform::Sim
