/*
 * Runs callbacks on the thread that owns the context object: posted work is queued there, and
 * delayed work sits in a one-shot timer kept in a map under its id. Whichever removes the map
 * entry first, the firing timer or a cancel, decides whether the work runs.
 */
#include "Runtime/RealScheduler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cmath>

namespace Runtime {

RealScheduler::RealScheduler() {
    elapsed.start();
    if (auto* app = QCoreApplication::instance())
        context.moveToThread(app->thread());
}

RealScheduler::~RealScheduler() {
    std::lock_guard guard(lock);
    for (auto& [id, timer] : timers)
        delete timer;
}

double RealScheduler::now() const {
    return elapsed.nsecsElapsed() / 1e9;
}

QDateTime RealScheduler::date() const {
    return QDateTime::currentDateTimeUtc();
}

Scheduler::TimerId RealScheduler::after(double seconds, std::function<void()> work) {
    auto* timer = new QTimer(&context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    TimerId id;
    {
        std::lock_guard guard(lock);
        id = nextId++;
        timers[id] = timer;
    }
    QObject::connect(timer, &QTimer::timeout, &context, [this, id, timer, work = std::move(work)] {
        bool cancelled;
        {
            std::lock_guard guard(lock);
            // Nothing left to erase means that cancel() took the entry first, so the work is
            // skipped.
            cancelled = timers.erase(id) == 0;
        }
        // The timer is still emitting its signal here, so it may only be deleted later.
        timer->deleteLater();
        if (!cancelled)
            work();
    });
    // NaN, infinite and negative delays become 0; the cap of 2.0e9 ms, about 23 days, keeps the
    // value within an int.
    const double ms = std::isfinite(seconds) ? std::max(0.0, seconds * 1000.0) : 0.0;
    timer->start(static_cast<int>(std::min(ms, 2.0e9)));
    return id;
}

void RealScheduler::cancel(TimerId id) {
    QTimer* timer = nullptr;
    {
        std::lock_guard guard(lock);
        auto found = timers.find(id);
        if (found == timers.end())
            return;
        timer = found->second;
        timers.erase(found);
    }
    QMetaObject::invokeMethod(&context, [timer] {
        timer->stop();
        timer->deleteLater();
    });
}

void RealScheduler::post(std::function<void()> work) {
    QMetaObject::invokeMethod(&context, std::move(work), Qt::QueuedConnection);
}

} // namespace Runtime
