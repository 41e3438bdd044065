#include "LogLines.h"
#include "Speech/Linux/ModelLock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
namespace ModelLock = Speech::Linux::ModelLock;

// What may hold a lock's path, and whether the lock is taken there: a lock file left by a
// process that has ended is taken over, anything that is no file is refused at once, and a lock
// still held is given up on at the limit.
TEST(ModelLock, OnlyAFreePathOrALockFileIsTakenAndNothingWaitsPastItsLimit) {
    QTemporaryDir work;
    const QString path = work.filePath("en-us-v2.lock");
    QLockFile held(work.filePath("held.lock"));
    ASSERT_TRUE(held.tryLock(0));
    struct Case {
        const char* what;
        std::function<bool()> make;
        QString why; // empty when the lock is taken
    };
    const Case cases[] = {
        {"nothing", [] { return true; }, {}},
        {"a lock file whose process has ended",
         [&] {
             QFile file(path);
             return file.open(QIODevice::WriteOnly) &&
                    file.write("2147483646\ntavrin\n" + QSysInfo::machineHostName().toUtf8() +
                               "\n") > 0;
         },
         {}},
        {"a folder", [&] { return QDir().mkdir(path); }, "it is a folder, not a lock file"},
        {"a named pipe", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "it is a named pipe, not a lock file"},
        {"a link to a lock file", [&] { return QFile::link(held.fileName(), path); },
         "it is a link, not a lock file"},
        {"a lock still held",
         [&] { return QFile::copy(held.fileName(), path) && QLockFile(path).tryLock(0) == false; },
         "another process still held it after 0 s"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        QFile::remove(path);
        QDir().rmdir(path);
        ASSERT_TRUE(test.make());
        const qint64 mark = logMark();
        const auto taken = ModelLock::take(path, 0ms);
        EXPECT_EQ(taken.lock != nullptr, test.why.isEmpty());
        EXPECT_EQ(taken.why, test.why);
        EXPECT_EQ(ModelLock::refusal(path).has_value(), test.why.endsWith("not a lock file"));
        const QStringList logged = loggedSince(mark);
        if (test.why.isEmpty())
            EXPECT_TRUE(logged.filter("lock").isEmpty()) << logged.join('\n').toStdString();
        else
            EXPECT_TRUE(
                logged.contains("model: couldn't take the lock " + path + " (" + test.why + ")"))
                << logged.join('\n').toStdString();
    }
}

// A holder that kept the lock past a whole wait is not waited for again while it holds it, so
// the steps of one load, each of which takes the lock, wait for it once in all; a lock taken
// since, and held anew, is waited for again.
TEST(ModelLock, AHolderAlreadyWaitedOutIsNotWaitedForAgain) {
    QTemporaryDir work;
    const QString path = work.filePath("en-us-v2.lock");
    const QString waited = "another process still held it after 0.1 s";
    const QString notAgain = "another process still holds it, as it did after a wait of 0.1 s";
    QLockFile holder(path);
    ASSERT_TRUE(holder.tryLock(0));
    EXPECT_EQ(ModelLock::take(path, 100ms).why, waited);
    EXPECT_EQ(ModelLock::take(path, 100ms).why, notAgain);
    EXPECT_EQ(ModelLock::take(path, 100ms).why, notAgain);

    holder.unlock();
    EXPECT_TRUE(ModelLock::take(path, 100ms).lock);
    ASSERT_TRUE(holder.tryLock(0));
    EXPECT_EQ(ModelLock::take(path, 100ms).why, waited);
}

// A quitting application waits for no lock: a wait under way ends at once, as does every later
// one, saying why. Apart, since a process stopped so waits for no lock again.
TEST(ModelLockDeathTest, QuittingEndsEveryWaitForALock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto stoppedWaits = [] {
        QTemporaryDir work;
        const QString path = work.filePath("parakeet-tdt-0.6b-v2-int8.lock");
        QLockFile holder(path);
        if (!holder.tryLock(0))
            return false;
        auto waiting = std::async(std::launch::async, [&] { return ModelLock::take(path, 1h); });
        ModelLock::stopWaits();
        if (waiting.wait_for(10s) != std::future_status::ready)
            return false;
        const auto waited = waiting.get();
        const auto later = ModelLock::take(path, 1h);
        const QString why = "the application is quitting";
        return !waited.lock && waited.stopped && waited.why == why && !later.lock &&
               later.stopped && later.why == why;
    };
    EXPECT_EXIT(std::exit(stoppedWaits() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace
