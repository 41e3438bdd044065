/*
 * Checks the two schedulers of the Platform side. The virtual one moves only when a test advances
 * it, so order and times can be compared exactly. The real one depends on Qt's event loop, which
 * pump turns until the awaited callbacks have run.
 */
#include "Platform/RealScheduler.h"
#include "Platform/Sim/VirtualScheduler.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(VirtualScheduler, RunsTimersInDueOrderAndPostedWorkFirst) {
    Platform::Sim::VirtualScheduler clock;
    std::vector<std::string> ran;
    // The time is read inside the callback: it is the timer's due time 2, not the 6.9 at which the
    // advance ends.
    clock.after(2, [&] { ran.push_back("b@" + std::to_string(clock.now())); });
    clock.after(1, [&] {
        ran.push_back("a");
        clock.post([&] { ran.push_back("posted by a"); });
    });
    clock.after(2, [&] { ran.push_back("c, set after b"); });
    const auto cancelled = clock.after(1.5, [&] { ran.push_back("cancelled"); });
    clock.cancel(cancelled);
    // Goes past 1.5, where the cancelled timer would have run, but stops short of the two timers
    // due at 2.
    clock.advance(1.9);
    EXPECT_EQ(clock.now(), 1.9);
    clock.advance(5);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "posted by a", "b@2.000000", "c, set after b"}));
    EXPECT_EQ(clock.now(), 6.9);
    EXPECT_FALSE(clock.hasPendingWork());
}

TEST(VirtualScheduler, DateFollowsTheClock) {
    Platform::Sim::VirtualScheduler clock;
    const auto start = clock.date();
    clock.advance(90);
    EXPECT_EQ(start.secsTo(clock.date()), 90);
    // Together with the 90 seconds this makes 86490 seconds. daysTo counts changes of the calendar
    // date, not spans of 24 hours.
    clock.shiftDate(86400);
    EXPECT_EQ(start.daysTo(clock.date()), 1);
}

// Turns the event loop without sleeping until `done` holds or the loop has nothing left.
void pump(const std::function<bool()>& done) {
    // The limit on turns makes a callback that never comes fail the test instead of hanging it.
    for (int i = 0; i < 10000 && !done(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(RealScheduler, CancelledTimersNeverRunAndPostsArriveOnTheMainThread) {
    Platform::RealScheduler clock;
    bool cancelledRan = false;
    bool dueRan = false;
    const auto timer = clock.after(0, [&] { cancelledRan = true; });
    clock.after(0, [&] { dueRan = true; });
    // Both timers are due at once, but neither runs before the event loop turns, so there is still
    // time to cancel.
    clock.cancel(timer);

    QThread* ranOn = nullptr;
    std::thread other([&] { clock.post([&] { ranOn = QThread::currentThread(); }); });
    // Joining first means the post has been made before the loop turns.
    other.join();
    pump([&] { return dueRan && ranOn; });
    EXPECT_TRUE(dueRan);
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_GE(clock.now(), 0);
}

} // namespace
