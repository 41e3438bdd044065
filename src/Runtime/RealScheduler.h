#pragma once

#include "Runtime/Scheduler.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <mutex>
#include <unordered_map>

namespace Runtime {

// Real time: a monotonic elapsed timer and Qt timers on the main thread's event loop.
class RealScheduler : public Scheduler {
public:
    RealScheduler();
    ~RealScheduler() override;

    double now() const override;
    QDateTime date() const override;
    TimerId after(double seconds, std::function<void()> work) override;
    void cancel(TimerId timer) override;
    void post(std::function<void()> work) override;

private:
    QElapsedTimer elapsed;
    QObject context; // lives on the main thread; queued work runs there
    std::mutex lock;
    TimerId nextId = 1;
    std::unordered_map<TimerId, QTimer*> timers;
};

} // namespace Runtime
