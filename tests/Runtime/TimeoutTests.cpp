/*
 * Checks withTimeout, which races an operation against a sleeper on the virtual clock. Each test
 * starts a race, advances the clock by chosen steps and looks at what the fixture recorded: the
 * end time, and either a value or an error. They cover which side decides, when the caller gets
 * its answer, and whether timers are left behind.
 */
#include "Install.h"
#include "Runtime/Timeout.h"
#include "Runtime/VirtualScheduler.h"

#include <gtest/gtest.h>

namespace {

class TimeoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
    }
    void TearDown() override { Runtime::setScheduler(nullptr); }

    // Runs withTimeout and records when and how it ended.
    template <class T>
    void race(double limit, std::function<Task<T>(std::stop_token)> operation,
              std::stop_token caller = {}) {
        // The callback runs when withTimeout as a whole has ended, so endedAt can be later than
        // the moment that decided the race.
        spawn(withTimeout<T>(limit, std::move(operation), caller), [this](Outcome<T> outcome) {
            endedAt = clock->now();
            if (outcome.succeeded())
                value = outcome.take();
            else
                error = outcome.error();
        });
    }

    // An exception_ptr does not show its type, so the error is thrown again and caught as E, which
    // also accepts types derived from E. With no error, or one of another type, the answer is
    // false.
    template <class E> bool threw() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const E&) {
            return true;
        } catch (...) {
        }
        return false;
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    std::optional<double> endedAt;
    std::optional<int> value;
    std::exception_ptr error;
};

// An operation that answers after `seconds`, honouring cancellation.
std::function<Task<int>(std::stop_token)> answerAfter(double seconds, int answer) {
    // A coroutine lambda's captures live in the closure, not in the coroutine's frame, so the
    // std::function has to stay alive until the task ends.
    return [=](std::stop_token stop) -> Task<int> {
        co_await sleepFor(seconds, stop);
        co_return answer;
    };
}

TEST_F(TimeoutTest, OperationFirstReturnsItsValueAtOnce) {
    race<int>(150, answerAfter(0.1, 42));
    clock->advance(0.1);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(endedAt, 0.1);
    // The operation ended at 0.1, so the sleeper's timer for 150 must have been cancelled.
    EXPECT_FALSE(clock->hasPendingWork()) << "the sleeper left a timer behind";
}

TEST_F(TimeoutTest, OperationErrorPassesOnBeforeTheLimit) {
    race<int>(5, [this](std::stop_token stop) -> Task<int> {
        co_await sleepFor(1, stop);
        throw std::runtime_error("recogniser failed");
    });
    // Goes past the limit of 5 as well, to show that the error raised at 1 stands and no timeout
    // replaces it.
    clock->advance(10);
    EXPECT_TRUE(threw<std::runtime_error>());
    EXPECT_EQ(endedAt, 1);
}

TEST_F(TimeoutTest, SleeperFirstGivesTimeoutError) {
    race<int>(4, answerAfter(30, 1));
    clock->advance(3.9);
    EXPECT_FALSE(endedAt);
    // Brings the clock from 3.9 to exactly 4; the step before showed that nothing ends early.
    clock->advance(0.1);
    EXPECT_TRUE(threw<TimeoutError>());
    EXPECT_EQ(endedAt, 4);
    EXPECT_FALSE(value);
}

TEST_F(TimeoutTest, ReturnsOnlyAfterALoserThatIgnoresCancellationHasEnded) {
    bool operationEnded = false;
    race<int>(2, [&](std::stop_token) -> Task<int> {
        co_await sleepFor(7); // deaf to the stop request
        operationEnded = true;
        co_return 5;
    });
    // The limit is reached at 2 but the operation sleeps until 7. The caller gets the timeout
    // error only at 7, and the operation's 5 is dropped.
    clock->advance(2);
    EXPECT_FALSE(endedAt) << "returned while the operation still ran";
    clock->advance(5);
    EXPECT_TRUE(operationEnded);
    EXPECT_EQ(endedAt, 7);
    EXPECT_TRUE(threw<TimeoutError>()) << "the sleeper finished first and decides";
}

TEST_F(TimeoutTest, ZeroLimitTimesOutUnlessTheOperationIsAlreadyDone) {
    race<int>(0, answerAfter(1, 1));
    clock->advance(1);
    EXPECT_TRUE(threw<TimeoutError>());

    // The fixture's fields are shared by both races, so the first one's end and error are cleared.
    // It left no value.
    endedAt.reset();
    error = nullptr;
    race<int>(0, [](std::stop_token) -> Task<int> { co_return 9; });
    // Runs what is due now without moving time. The second operation never suspends, so it is done
    // before the zero limit can count.
    clock->advance(0);
    EXPECT_EQ(value, 9);
}

TEST_F(TimeoutTest, CancelledCallerCancelsBoth) {
    std::stop_source caller;
    race<int>(10, answerAfter(8, 3), caller.get_token());
    clock->advance(1);
    caller.request_stop();
    // Both sides stop at 1, without waiting for the operation's 8 or the limit's 10, and the
    // caller sees a cancellation, not a timeout.
    clock->runUntilIdle();
    EXPECT_TRUE(threw<CancellationError>());
    EXPECT_EQ(endedAt, 1);
    EXPECT_FALSE(clock->hasPendingWork());
}

TEST_F(TimeoutTest, VoidOperations) {
    bool ran = false;
    bool ended = false;
    spawn(withTimeout<void>(3,
                            [&](std::stop_token stop) -> Task<void> {
                                co_await sleepFor(1, stop);
                                ran = true;
                            }),
          [&](Outcome<void> outcome) { ended = outcome.succeeded(); });
    clock->advance(1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(ended);
}

} // namespace
