#pragma once

#include "Runtime/DispatchQueue.h"
#include "Runtime/SerialQueue.h"

namespace Runtime::Linux {

// A serial queue on a thread of its own.
class ThreadSerialQueue : public DispatchQueue {
public:
    explicit ThreadSerialQueue(const QString& label);

    void async(std::function<void()> work) override;
    void sync(std::function<void()> work) override;

private:
    SerialQueue queue;
};

} // namespace Runtime::Linux
