#pragma once

#include <functional>

class QWidget;

// A widget's opacity moved over a short time with an ease-out curve, stepped on the scheduler
// so tests drive it with their clock.
namespace OpacityFade {

inline constexpr double frameInterval = 1.0 / 60;

// The share of the change done after `progress` (0...1) of the time: quick first, settling last.
double eased(double progress);

// Fades `widget` from `from` to `to` over `seconds`. `done` runs once at the end, unless the
// widget went away first. A widget fully shown at the end keeps no opacity effect.
void run(QWidget* widget, double from, double to, double seconds, std::function<void()> done = {});

} // namespace OpacityFade
