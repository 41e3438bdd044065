/*
 * Checks the Runtime scheduler whose time moves only on request: the order of timers and posted
 * work, cancelling, and a calendar date that goes along with the clock.
 */
#include "Runtime/RealScheduler.h"
#include "Runtime/VirtualScheduler.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(VirtualScheduler, RunsTimersInDueOrderAndPostedWorkFirst) {
    Runtime::Sim::VirtualScheduler clock;
    std::vector<std::string> ran;
    clock.after(2, [&] { ran.push_back("b@" + std::to_string(clock.now())); });
    clock.after(1, [&] {
        ran.push_back("a");
        clock.post([&] { ran.push_back("posted by a"); });
    });
    // Due at the same time as b, so the order in which they were set decides.
    clock.after(2, [&] { ran.push_back("c, set after b"); });
    const auto cancelled = clock.after(1.5, [&] { ran.push_back("cancelled"); });
    clock.cancel(cancelled);
    clock.advance(1.9);
    EXPECT_EQ(clock.now(), 1.9);
    // Ends at 1.9 + 5 = 6.9, although the last timer was due at 2.
    clock.advance(5);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "posted by a", "b@2.000000", "c, set after b"}));
    EXPECT_EQ(clock.now(), 6.9);
    EXPECT_FALSE(clock.hasPendingWork());
}

TEST(VirtualScheduler, DateFollowsTheClock) {
    Runtime::Sim::VirtualScheduler clock;
    const auto start = clock.date();
    clock.advance(90);
    EXPECT_EQ(start.secsTo(clock.date()), 90);
    // Moves the date on by a day of seconds without advancing any timers.
    clock.shiftDate(86400);
    EXPECT_EQ(start.daysTo(clock.date()), 1);
}

} // namespace
