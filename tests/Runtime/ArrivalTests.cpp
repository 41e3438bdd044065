/*
 * Checks a coroutine's wait for a value made on another queue, with an optional time bound. The
 * worker runs a job only on runNext and the clock moves only when advanced, so each test picks the
 * order in which value and bound arrive. The fixture's wait coroutine stores the result and the
 * time at which it resumed, and the tests read these.
 */
#include "Install.h"
#include "Runtime/Arrival.h"
#include "Runtime/SimSerialQueue.h"
#include "Runtime/Task.h"
#include "Runtime/VirtualScheduler.h"

#include <gtest/gtest.h>

namespace {

class ArrivalTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
    }
    void TearDown() override { Runtime::setScheduler(nullptr); }

    // Waits, up to `bound`, for a value the worker makes when the test runs it; records what came
    // and when.
    void awaitValue(std::optional<double> bound) {
        arrival = Arrival<int>::from(worker, [this] {
            ++made;
            return 42;
        });
        // The coroutine runs at once up to its first suspension; the test of a value made
        // beforehand relies on this when it reads the result right after spawn.
        spawn(wait(arrival, bound));
    }

    Task<void> wait(std::shared_ptr<Arrival<int>> awaited, std::optional<double> bound) {
        const std::optional<int> value = co_await Arrival<int>::Wait(awaited, bound);
        got = value;
        endedAt = clock->now();
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Runtime::Sim::ManualSerialQueue worker;
    std::shared_ptr<Arrival<int>> arrival;
    int made = 0;
    // The outer optional tells whether the wait has ended, the inner one whether it brought a
    // value. A wait ended by its bound is an outer value holding nullopt.
    std::optional<std::optional<int>> got;
    std::optional<double> endedAt;
};

TEST_F(ArrivalTest, AValueMadeBeforeTheWaitIsTakenAtOnce) {
    arrival = Arrival<int>::from(worker, [] { return 7; });
    ASSERT_TRUE(worker.runNext());
    // Lets the main thread take over the finished value before anyone waits for it.
    clock->runUntilIdle();
    spawn(wait(arrival, 0.5));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, 7);
    EXPECT_EQ(endedAt, 0.0);
}

// The value is made on the worker and comes to the waiter through the main thread's turn.
TEST_F(ArrivalTest, AValueMadeWithinTheBoundEndsTheWaitWhenItComes) {
    awaitValue(0.5);
    clock->advance(0.2);
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(worker.runNext());
    EXPECT_FALSE(got.has_value()) << "the worker hands the value to the main thread";
    // The handed-over value is delivered before time moves on, so the wait ends at 0.2 and not at
    // 0.3.
    clock->advance(0.1);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, 42);
    EXPECT_DOUBLE_EQ(*endedAt, 0.2);
    clock->advance(1);
    EXPECT_DOUBLE_EQ(*endedAt, 0.2) << "the bound's timer went with the wait";
}

TEST_F(ArrivalTest, TheBoundEndsTheWaitWithNothingAndALateValueResumesNobody) {
    awaitValue(0.5);
    clock->advance(0.49);
    EXPECT_FALSE(got.has_value());
    // Goes from 0.49 to 0.51, past the bound; the wait still records the bound's own time, 0.5.
    clock->advance(0.02);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, std::nullopt);
    EXPECT_DOUBLE_EQ(*endedAt, 0.5);
    // The bound ends the wait but does not take the job off the worker, so it still runs once. Its
    // value must not resume the coroutine, which has already finished.
    ASSERT_TRUE(worker.runNext());
    clock->runUntilIdle();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(*got, std::nullopt);
    EXPECT_DOUBLE_EQ(*endedAt, 0.5);
}

TEST_F(ArrivalTest, WithoutABoundTheWaitLastsUntilTheValueComes) {
    awaitValue(std::nullopt);
    clock->advance(3600);
    EXPECT_FALSE(got.has_value());
    ASSERT_TRUE(worker.runNext());
    clock->runUntilIdle();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, 42);
}

} // namespace
