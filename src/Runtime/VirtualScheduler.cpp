/*
 * Simulates time with a queue of posted work and a map of timers, neither of which runs until
 * advance is called. Callbacks then run on the thread that called it, and one mutex guards the
 * queue, the map, the clock and the date offset.
 */
#include "Runtime/VirtualScheduler.h"

#include <cmath>

namespace Runtime::Sim {

VirtualScheduler::VirtualScheduler(QDateTime start) : start(std::move(start)) {}

double VirtualScheduler::now() const {
    std::lock_guard guard(lock);
    return current;
}

QDateTime VirtualScheduler::date() const {
    std::lock_guard guard(lock);
    // With 1.5 seconds elapsed and a shift of 86400, this adds 86401500 ms to the start.
    return start.addMSecs(static_cast<qint64>(std::llround((current + dateOffset) * 1000.0)));
}

Scheduler::TimerId VirtualScheduler::after(double seconds, std::function<void()> work) {
    std::lock_guard guard(lock);
    const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    const TimerId id = nextId++;
    // Ids only grow, so of two timers due at the same time the one set first sorts first.
    timers.emplace(std::make_pair(current + delay, id), std::move(work));
    return id;
}

void VirtualScheduler::cancel(TimerId timer) {
    std::lock_guard guard(lock);
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->first.second == timer) {
            timers.erase(it);
            return;
        }
}

void VirtualScheduler::post(std::function<void()> work) {
    std::lock_guard guard(lock);
    posted.push_back(std::move(work));
}

bool VirtualScheduler::runOnePosted() {
    std::function<void()> work;
    {
        std::lock_guard guard(lock);
        if (posted.empty())
            return false;
        work = std::move(posted.front());
        posted.pop_front();
    }
    // The lock is already released here, because the work may itself call post, after or cancel.
    work();
    return true;
}

bool VirtualScheduler::runOneTimerDueBy(double limit) {
    std::function<void()> work;
    {
        std::lock_guard guard(lock);
        if (timers.empty() || timers.begin()->first.first > limit)
            return false;
        auto first = timers.begin();
        current = std::max(current, first->first.first);
        work = std::move(first->second);
        timers.erase(first);
    }
    work();
    return true;
}

void VirtualScheduler::advance(double seconds) {
    double limit;
    {
        std::lock_guard guard(lock);
        limit = current + std::max(0.0, seconds);
    }
    // Posted work is emptied before each timer. A timer that sets itself again every 2 seconds
    // runs at 2 and 4 under advance(5) from zero; the one due at 6 stays, and the clock ends at 5.
    for (;;) {
        while (runOnePosted()) {
        }
        if (!runOneTimerDueBy(limit))
            break;
    }
    std::lock_guard guard(lock);
    current = std::max(current, limit);
}

void VirtualScheduler::runUntilIdle() {
    advance(0);
}

void VirtualScheduler::shiftDate(double seconds) {
    std::lock_guard guard(lock);
    dateOffset += seconds;
}

bool VirtualScheduler::hasPendingWork() const {
    std::lock_guard guard(lock);
    return !posted.empty() || !timers.empty();
}

} // namespace Runtime::Sim
