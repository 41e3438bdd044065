/*
 * Two queues that start no thread of their own: one posts a scheduler callback for each item, the
 * other holds items until runNext or sync runs them on the caller's stack.
 */
#include "Runtime/SimSerialQueue.h"

#include "Runtime/Scheduler.h"

namespace Runtime::Sim {

void SimSerialQueue::Pending::runAll() {
    while (!work.empty()) {
        auto next = std::move(work.front());
        work.pop_front();
        next();
    }
}

SimSerialQueue::SimSerialQueue() : pending(std::make_shared<Pending>()) {}

SimSerialQueue::~SimSerialQueue() {
    pending->runAll();
}

void SimSerialQueue::async(std::function<void()> work) {
    pending->work.push_back(std::move(work));
    // Each callback runs the oldest item left, not necessarily the one it was posted with. After
    // sync has emptied the deque, leftover callbacks find nothing to do, and the weak pointer lets
    // them outlive the queue.
    scheduler().post([weak = std::weak_ptr<Pending>(pending)] {
        if (const auto alive = weak.lock(); alive && !alive->work.empty()) {
            auto next = std::move(alive->work.front());
            alive->work.pop_front();
            next();
        }
    });
}

void SimSerialQueue::sync(std::function<void()> work) {
    pending->runAll();
    work();
}

void ManualSerialQueue::async(std::function<void()> work) {
    held.push_back(std::move(work));
}

void ManualSerialQueue::sync(std::function<void()> work) {
    while (runNext()) {
    }
    work();
}

bool ManualSerialQueue::runNext() {
    if (held.empty())
        return false;
    auto next = std::move(held.front());
    held.pop_front();
    next();
    return true;
}

} // namespace Runtime::Sim
