/*
 * Makes serial queues, from an installed factory if there is one and otherwise from the backend in
 * use. A new factory affects only queues made afterwards, and installing an empty one brings back
 * the backend's queues.
 */
#include "Runtime/DispatchQueue.h"

#include "Runtime/Backend.h"
#include "Runtime/SimSerialQueue.h"
#include "Runtime/ThreadSerialQueue.h"

#include <mutex>

namespace Runtime {

namespace {

std::mutex factoryLock;

SerialQueueFactory& replacedFactory() {
    static SerialQueueFactory factory;
    return factory;
}

// A thread of its own, or the virtual clock's turn on the simulated desktop.
std::unique_ptr<DispatchQueue> backendSerialQueue(const QString& label) {
    if (simulated())
        return std::make_unique<Sim::SimSerialQueue>();
    return std::make_unique<Linux::ThreadSerialQueue>(label);
}

} // namespace

std::unique_ptr<DispatchQueue> makeSerialQueue(const QString& label) {
    SerialQueueFactory factory;
    {
        // The factory is copied under the lock but called after its release, so a factory may
        // itself make a queue or install another without deadlock.
        std::lock_guard guard(factoryLock);
        factory = replacedFactory();
    }
    if (factory)
        return factory(label);
    return backendSerialQueue(label);
}

void setSerialQueueFactory(SerialQueueFactory factory) {
    std::lock_guard guard(factoryLock);
    replacedFactory() = std::move(factory);
}

} // namespace Runtime
