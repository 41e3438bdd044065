#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A serial queue: work runs one item at a time, in enqueue order, on its own thread.
// Destruction waits for the work already enqueued.
class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);
    // Returns when everything enqueued before this call has run.
    void drain();

private:
    void run();

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::function<void()>> pending;
    bool busy = false;
    bool stopping = false;
    std::thread worker;
};
