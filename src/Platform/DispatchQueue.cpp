/*
 * Decides which serial queue a caller gets: an installed factory's first, else the simulated one
 * when the backend is simulated, else the Linux one.
 */
#include "Platform/DispatchQueue.h"

#include "Platform/Backend.h"
#include "Platform/Linux/ThreadSerialQueue.h"
#include "Platform/Sim/SimSerialQueue.h"

#include <mutex>

namespace Platform {

namespace {

std::mutex factoryLock;

SerialQueueFactory& replacedFactory() {
    static SerialQueueFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<DispatchQueue> makeSerialQueue(const QString& label) {
    SerialQueueFactory factory;
    {
        // Only the copy is made under the lock; the factory runs after its release, so it may
        // itself call setSerialQueueFactory without deadlock.
        std::lock_guard guard(factoryLock);
        factory = replacedFactory();
    }
    if (factory)
        return factory(label);
    if (simulated())
        return std::make_unique<Sim::SimSerialQueue>();
    return std::make_unique<Linux::ThreadSerialQueue>(label);
}

void setSerialQueueFactory(SerialQueueFactory factory) {
    std::lock_guard guard(factoryLock);
    replacedFactory() = std::move(factory);
}

} // namespace Platform
