#include "Runtime/ThreadSerialQueue.h"

#include <future>
#include <pthread.h>

namespace Runtime::Linux {

ThreadSerialQueue::ThreadSerialQueue(const QString& label) {
    // The thread's name shows the label in debuggers (15 bytes at most).
    queue.async(
        [name = label.left(15).toUtf8()] { pthread_setname_np(pthread_self(), name.constData()); });
}

void ThreadSerialQueue::async(std::function<void()> work) {
    queue.async(std::move(work));
}

void ThreadSerialQueue::sync(std::function<void()> work) {
    std::promise<void> done;
    queue.async([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

} // namespace Runtime::Linux
