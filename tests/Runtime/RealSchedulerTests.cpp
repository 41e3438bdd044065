/*
 * Checks the Runtime scheduler that works through Qt's event loop: a cancelled timer stays silent,
 * and work posted from another thread runs on the application's thread.
 */
#include "Runtime/RealScheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Turns the event loop without sleeping until `done` holds or the loop has nothing left.
void pump(const std::function<bool()>& done) {
    // Stops after 10000 turns, so a lost callback fails the test rather than hanging it.
    for (int i = 0; i < 10000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(RealScheduler, CancelledTimersNeverRunAndPostsArriveOnTheMainThread) {
    Runtime::RealScheduler clock;
    bool cancelledRan = false;
    bool dueRan = false;
    const auto timer = clock.after(0, [&] { cancelledRan = true; });
    // This twin of the cancelled timer shows that the loop turned far enough for a zero-delay
    // timer to run.
    clock.after(0, [&] { dueRan = true; });
    clock.cancel(timer);

    QThread* ranOn = nullptr;
    std::thread other([&] { clock.post([&] { ranOn = QThread::currentThread(); }); });
    other.join();
    pump([&] { return dueRan && ranOn; });
    EXPECT_TRUE(dueRan);
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_GE(clock.now(), 0);
}

} // namespace
