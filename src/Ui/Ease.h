#pragma once

#include "Runtime/Scheduler.h"

#include <functional>
#include <optional>

// A value that eases out from where it stands to a target over a set time. It is read from the
// scheduler's clock, so tests move it with theirs; `changed` runs on every frame of a move and
// once at its end.
class Ease {
public:
    Ease(double seconds, std::function<void()> changed, double start = 0);
    ~Ease();
    Ease(const Ease&) = delete;
    Ease& operator=(const Ease&) = delete;

    double value() const;
    double target() const { return goal; }
    bool moving() const { return tick.has_value(); }
    // Heads for `target` from the value of the moment; jumps there when `animated` is false.
    void to(double target, bool animated = true);

private:
    double progress() const;
    void frame();

    double seconds;
    std::function<void()> changed;
    double from;
    double goal;
    double began = 0;
    std::optional<Runtime::Scheduler::TimerId> tick;
};
