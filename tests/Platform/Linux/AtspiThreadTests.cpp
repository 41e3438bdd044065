#include "Platform/Linux/AtspiThread.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace {

namespace AtspiThread = Platform::Linux::AtspiThread;

// A call that does not come back in time is abandoned: its caller goes on without the answer,
// and once the library's thread is free again the next call is answered. The held job ends on
// its own after a while, as a call to a slow application does.
TEST(AtspiThread, ACallThatDoesNotEndInTimeIsAbandonedAndTheNextOneIsAnswered) {
    auto release = std::make_shared<std::promise<void>>();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const auto held = AtspiThread::call<int>(
        [released = release->get_future().share(), ended] {
            released.wait_for(std::chrono::seconds(20));
            *ended = true;
            return 1;
        },
        5, 0.05);
    EXPECT_EQ(held, std::nullopt);
    EXPECT_FALSE(*ended);

    release->set_value();
    EXPECT_EQ(AtspiThread::call<int>([] { return 2; }, 20, 20), 2);
    EXPECT_TRUE(*ended);
}

} // namespace
