/*
 * Closures from the calling threads pass through one mutex-guarded deque to one worker thread. A
 * single condition variable wakes both that worker and callers blocked in drain, so every wake-up
 * uses notify_all.
 */
#include "Runtime/SerialQueue.h"

SerialQueue::SerialQueue() : worker([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    changed.notify_all();
    worker.join();
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard guard(lock);
        pending.push_back(std::move(work));
    }
    changed.notify_all();
}

void SerialQueue::drain() {
    std::unique_lock guard(lock);
    changed.wait(guard, [this] { return pending.empty() && !busy; });
}

void SerialQueue::run() {
    std::unique_lock guard(lock);
    for (;;) {
        changed.wait(guard, [this] { return stopping || !pending.empty(); });
        if (pending.empty())
            return; // stopping, and everything enqueued has run
        auto work = std::move(pending.front());
        pending.pop_front();
        busy = true;
        // The lock is released so the item can enqueue more, while busy keeps drain waiting.
        guard.unlock();
        work();
        guard.lock();
        busy = false;
        changed.notify_all();
    }
}
