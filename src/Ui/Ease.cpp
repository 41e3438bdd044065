/*
 * Keeps a move as its two ends and its starting time, and works out the value on demand instead of
 * storing it. A pending timer is what marks a move as running.
 */
#include "Ui/Ease.h"

#include "Ui/OpacityFade.h"

#include <algorithm>

Ease::Ease(double seconds, std::function<void()> changed, double start)
    : seconds(seconds), changed(std::move(changed)), from(start), goal(start) {}

Ease::~Ease() {
    // The timer's callback holds a bare pointer to this object.
    if (tick)
        Runtime::scheduler().cancel(*tick);
}

double Ease::progress() const {
    if (!tick || seconds <= 0)
        return 1;
    return std::clamp((Runtime::scheduler().now() - began) / seconds, 0.0, 1.0);
}

double Ease::value() const {
    return from + (goal - from) * OpacityFade::eased(progress());
}

void Ease::to(double target, bool animated) {
    // Asking again for the same target lets a running move go on without a restart, but a jump
    // still cuts it short.
    if (target == goal && (animated || !tick))
        return;
    // Must come before the goal, the time and the timer change, as the value of the moment depends
    // on all three.
    from = value();
    goal = target;
    began = Runtime::scheduler().now();
    if (tick)
        Runtime::scheduler().cancel(*std::exchange(tick, std::nullopt));
    if (animated && seconds > 0 && from != goal)
        tick = Runtime::scheduler().after(OpacityFade::frameInterval, [this] { frame(); });
    else
        from = goal;
    if (changed)
        changed();
}

void Ease::frame() {
    if (progress() >= 1) {
        // Cleared before the callback runs, so moving() is already false there.
        tick.reset();
        from = goal;
    } else {
        tick = Runtime::scheduler().after(OpacityFade::frameInterval, [this] { frame(); });
    }
    if (changed)
        changed();
}
