#pragma once

#include "Runtime/DispatchQueue.h"

#include <deque>
#include <memory>

namespace Runtime::Sim {

// A serial queue whose work runs on the main thread, posted through the scheduler, so a
// virtual clock's runUntilIdle() plays it out.
class SimSerialQueue : public DispatchQueue {
public:
    SimSerialQueue();
    ~SimSerialQueue() override;

    void async(std::function<void()> work) override;
    void sync(std::function<void()> work) override;

private:
    struct Pending {
        std::deque<std::function<void()>> work;
        void runAll();
    };
    std::shared_ptr<Pending> pending;
};

// A serial queue whose work runs only when a test says so, to play out races step by step.
class ManualSerialQueue : public DispatchQueue {
public:
    void async(std::function<void()> work) override;
    // Runs everything held back first.
    void sync(std::function<void()> work) override;

    // Runs the oldest held-back item; answers whether there was one.
    bool runNext();
    std::size_t waiting() const { return held.size(); }

private:
    std::deque<std::function<void()>> held;
};

} // namespace Runtime::Sim
