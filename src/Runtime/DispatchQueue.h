#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace Runtime {

// A serial queue: work runs one item at a time, in the order it was enqueued.
class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual void async(std::function<void()> work) = 0;
    // Runs `work` after everything enqueued before it and returns when it has run.
    virtual void sync(std::function<void()> work) = 0;
};

using SerialQueueFactory = std::function<std::unique_ptr<DispatchQueue>(const QString& label)>;

// A new serial queue with this label: a thread of its own on the Linux backend, work posted to
// the scheduler's main thread on the simulated one. Destroying a queue waits for its work.
std::unique_ptr<DispatchQueue> makeSerialQueue(const QString& label);
// Replaces how queues are made (tests hold work back to play out races); nothing restores
// the backend's own.
void setSerialQueueFactory(SerialQueueFactory factory);

} // namespace Runtime
