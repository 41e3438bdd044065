#include "Runtime/DispatchQueue.h"

#include "Runtime/Backend.h"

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

} // namespace Platform
