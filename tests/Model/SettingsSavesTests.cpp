#include "FillableDiskSuite.h"
#include "LogLines.h"
#include "Model/SettingsSaves.h"
#include "Runtime/VirtualScheduler.h"

#include <QVariantMap>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using Runtime::Sim::VirtualScheduler;

class SettingsSavesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::setScheduler(std::make_unique<VirtualScheduler>());
        clock = static_cast<VirtualScheduler*>(&Runtime::scheduler());
        QObject::connect(&saves, &SettingsSaves::changed, [this] { shown << saves.problem(); });
    }
    void TearDown() override { Runtime::setScheduler(nullptr); }

    // A change made while the disk is full, as the settings window makes it.
    void changeOnAFullDisk() {
        suite->full = true;
        suite->set("escToCancel", false);
        clock->runUntilIdle();
    }

    std::shared_ptr<FillableDiskSuite> suite = std::make_shared<FillableDiskSuite>();
    VirtualScheduler* clock = nullptr;
    SettingsSaves saves{suite};
    QStringList shown;
};

const QString fullDisk = "Your settings couldn't be saved (no space left on device). They stay in "
                         "effect while Tavrin runs, and it saves them as soon as it can.";

// A failed write is said in words a person reads, and the suite is written again on the
// scheduler, less and less often but at least once a minute, for as long as the disk stays full;
// the first write that gets through after space is freed keeps the change, the words go, and
// no more tries follow.
TEST_F(SettingsSavesTest, AFailedSaveIsShownAndTriedAgainUntilOneGetsThrough) {
    EXPECT_EQ(saves.problem(), "");
    changeOnAFullDisk();
    EXPECT_EQ(shown, QStringList{fullDisk});
    clock->advance(200);
    EXPECT_EQ(suite->tries, (std::vector<double>{5, 15, 35, 75, 135, 195}));
    EXPECT_EQ(shown, QStringList{fullDisk}) << "a failure that stays is said once";

    suite->full = false;
    clock->advance(60);
    EXPECT_EQ(suite->tries.back(), 255);
    EXPECT_EQ(shown, (QStringList{fullDisk, ""}));
    EXPECT_EQ(suite->stored.value("escToCancel"), false);
    EXPECT_FALSE(clock->hasPendingWork()) << "tries go on after a write got through";

    // A later failure starts again from the shortest wait.
    changeOnAFullDisk();
    suite->tries.clear();
    clock->advance(20);
    EXPECT_EQ(suite->tries, (std::vector<double>{265, 275}));
}

// A change that gets through once space is freed ends the tries; a quit tries once more, and
// when that fails too, the log says what was lost.
TEST_F(SettingsSavesTest, AWriteThatGetsThroughEndsTheTriesAndAQuitTriesOnceMore) {
    saves.saveBeforeQuit();
    EXPECT_TRUE(suite->tries.empty()) << "a quit with nothing unsaved writes";
    changeOnAFullDisk();
    suite->full = false;
    suite->set("usageWords", qint64(8));
    clock->advance(600);
    EXPECT_TRUE(suite->tries.empty());
    EXPECT_EQ(shown, (QStringList{fullDisk, ""}));

    changeOnAFullDisk();
    suite->full = false;
    saves.saveBeforeQuit();
    EXPECT_EQ(suite->tries.size(), 1u);
    EXPECT_EQ(suite->stored.value("escToCancel"), false);

    const qint64 mark = logMark();
    changeOnAFullDisk();
    saves.saveBeforeQuit();
    EXPECT_EQ(loggedSince(mark)
                  .filter("settings: still couldn't be saved at quit (No space left "
                          "on device)")
                  .size(),
              1)
        << loggedSince(mark).join('\n').toStdString();
}

// A write that fails on a worker thread is looked at on the main thread.
TEST_F(SettingsSavesTest, AFailureOnAnotherThreadIsShownOnTheMainThread) {
    suite->full = true;
    std::thread([&] { suite->set("duckerPendingRestore", QVariantMap{{"volume", 0.8}}); }).join();
    EXPECT_EQ(saves.problem(), "");
    clock->runUntilIdle();
    EXPECT_EQ(saves.problem(), fullDisk);
}

// A failure already there when the watch begins (a write at the start) is shown at once.
TEST(SettingsSaves, AFailureBeforeTheWatchIsShown) {
    Runtime::setScheduler(std::make_unique<VirtualScheduler>());
    auto suite = std::make_shared<FillableDiskSuite>();
    suite->full = true;
    suite->set("seededWords", QStringList{"tavrin"});
    SettingsSaves saves(suite);
    EXPECT_EQ(saves.problem(), fullDisk);
    Runtime::setScheduler(nullptr);
}

} // namespace
