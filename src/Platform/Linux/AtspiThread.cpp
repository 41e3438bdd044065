#include "Platform/Linux/AtspiThread.h"

#include <QByteArray>
#include <QtGlobal>
#include <atspi/atspi.h>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace Platform::Linux::AtspiThread {

namespace {

enum class JobState { waiting, running, finished, abandoned };

struct Job {
    std::function<void()> work;
    std::mutex lock;
    std::condition_variable changed;
    JobState state = JobState::waiting;

    void runIfWanted() {
        {
            std::lock_guard guard(lock);
            if (state == JobState::abandoned)
                return;
            state = JobState::running;
        }
        changed.notify_all();
        work();
        // What the job holds is let go here, on the library's thread.
        work = nullptr;
        {
            std::lock_guard guard(lock);
            state = JobState::finished;
        }
        changed.notify_all();
    }
};

class Owner {
public:
    // Made once and never destroyed: the thread runs until the process ends, and objects of the
    // library may still be released while static objects are destroyed.
    static Owner& shared() {
        static Owner* owner = new Owner;
        return *owner;
    }

    bool isCurrent() const { return std::this_thread::get_id() == id; }

    void schedule(std::function<void()> work) {
        auto* held = new std::function<void()>(std::move(work));
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(
            source,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
        g_source_attach(source, context);
        g_source_unref(source);
    }

private:
    Owner() {
        std::promise<void> started;
        std::thread thread([this, &started] {
            // The library attaches its connections to the default context. Should another
            // thread already run that context (the application's loop was made before it was
            // kept off it), a context of our own still carries the bus connection.
            GMainContext* global = g_main_context_default();
            const bool ownsDefault = g_main_context_acquire(global);
            context = ownsDefault ? global : g_main_context_new();
            if (!ownsDefault)
                g_main_context_push_thread_default(context);
            id = std::this_thread::get_id();
            started.set_value();
            if (!ownsDefault)
                schedule([this] { atspi_set_main_context(context); });
            GMainLoop* loop = g_main_loop_new(context, FALSE);
            g_main_loop_run(loop);
        });
        started.get_future().wait();
        thread.detach();
    }

    GMainContext* context = nullptr;
    std::thread::id id;
};

} // namespace

void claimMainContext() {
    qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}

bool isCurrent() {
    return Owner::shared().isCurrent();
}

bool run(std::function<void()> job, double startLimit, double finishLimit) {
    Owner& owner = Owner::shared();
    if (owner.isCurrent()) {
        job();
        return true;
    }
    auto shared = std::make_shared<Job>();
    shared->work = std::move(job);
    owner.schedule([shared] { shared->runIfWanted(); });
    std::unique_lock lock(shared->lock);
    const auto seconds = [](double limit) {
        return std::chrono::duration<double>(std::max(0.0, limit));
    };
    if (!shared->changed.wait_for(lock, seconds(startLimit),
                                  [&] { return shared->state != JobState::waiting; })) {
        shared->state = JobState::abandoned;
        return false;
    }
    return shared->changed.wait_for(lock, seconds(finishLimit),
                                    [&] { return shared->state == JobState::finished; });
}

void post(std::function<void()> job) {
    Owner& owner = Owner::shared();
    if (owner.isCurrent())
        job();
    else
        owner.schedule(std::move(job));
}

} // namespace Platform::Linux::AtspiThread
