#include "Platform/Linux/InstanceLock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Platform::Linux::InstanceLock;

// Runs the event loop until `done` holds or five seconds have passed: the request travels
// through a real socket.
[[nodiscard]] bool processUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(InstanceLock, ASecondClaimAsksTheFirstToReopenAndTheLockGoesWithItsHolder) {
    QTemporaryDir runtime;
    int reopens = 0;
    {
        InstanceLock first(runtime.path(), "app");
        ASSERT_TRUE(first.claim([&reopens] { ++reopens; }));
        InstanceLock second(runtime.path(), "app");
        EXPECT_FALSE(second.claim([] { FAIL() << "the second instance is never asked"; }));
        EXPECT_TRUE(processUntil([&reopens] { return reopens == 1; }));

        InstanceLock other(runtime.path(), "other-app");
        EXPECT_TRUE(other.claim({})) << "another application's lock is its own";
    }
    InstanceLock later(runtime.path(), "app");
    EXPECT_TRUE(later.claim({})) << "the lock ends with the instance that held it";
    EXPECT_EQ(reopens, 1);
}

// A killed instance leaves its socket behind; the next one to hold the lock listens afresh.
TEST(InstanceLock, ASocketLeftBehindIsReplaced) {
    QTemporaryDir runtime;
    QFile stale(runtime.filePath("app.socket"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    int reopens = 0;
    InstanceLock first(runtime.path(), "app");
    ASSERT_TRUE(first.claim([&reopens] { ++reopens; }));
    InstanceLock second(runtime.path(), "app");
    EXPECT_FALSE(second.claim({}));
    EXPECT_TRUE(processUntil([&reopens] { return reopens == 1; }));
}

} // namespace
