#pragma once

#include "Runtime/Scheduler.h"

#include <deque>
#include <map>
#include <mutex>

namespace Runtime::Sim {

// A clock that moves only when a test advances it. Timers run in due order (ties in the order
// they were set); posted work runs before time moves on.
class VirtualScheduler : public Scheduler {
public:
    explicit VirtualScheduler(QDateTime start = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));

    double now() const override;
    QDateTime date() const override;
    TimerId after(double seconds, std::function<void()> work) override;
    void cancel(TimerId timer) override;
    void post(std::function<void()> work) override;

    // Runs posted work and every timer due within `seconds`, moving the clock to each due time.
    void advance(double seconds);
    // Runs posted work and timers due now, without moving the clock.
    void runUntilIdle();
    // Moves the wall clock without running anything (a day change, a clock set by the user).
    void shiftDate(double seconds);
    bool hasPendingWork() const;

private:
    bool runOnePosted();
    bool runOneTimerDueBy(double limit);

    mutable std::mutex lock;
    double current = 0;
    double dateOffset = 0;
    QDateTime start;
    TimerId nextId = 1;
    std::map<std::pair<double, TimerId>, std::function<void()>> timers;
    std::deque<std::function<void()>> posted;
};

} // namespace Runtime::Sim
