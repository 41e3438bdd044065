#pragma once

#include "Runtime/Scheduler.h"

#include <QObject>
#include <functional>
#include <optional>

// A short animation of the set-up window, stepped on the scheduler so tests play it with their
// clock: it hands its eased progress to `frame` on every display frame until it reaches 1.
class Motion : public QObject {
public:
    enum class Curve { easeOut, easeInOut };
    static constexpr double frameInterval = 1.0 / 60;

    // The share of the change done after `progress` (0...1) of the time.
    static double eased(Curve curve, double progress);

    Motion(double seconds, Curve curve, QObject* parent = nullptr);
    ~Motion() override;

    // Starts from the beginning: `frame` runs at once with 0, then on every display frame, last
    // with 1; `done` follows the last frame.
    void start(std::function<void(double)> frame, std::function<void()> done = {});
    // Jumps to the end: the last frame and `done` run now.
    void finish();
    bool running() const { return timer.has_value(); }

private:
    void step();

    double seconds;
    Curve curve;
    double began = 0;
    std::function<void(double)> frame;
    std::function<void()> done;
    std::optional<Runtime::Scheduler::TimerId> timer;
};
