/*
 * Runs the model download mode against a simulated store and compares its printed lines and exit
 * status. Each case installs a store, then runMode scripts the progress steps, spawns the mode and
 * moves the virtual clock until it has ended. The three cases are a good download, a failed one,
 * and one that ends well but leaves no model behind.
 */
#include "Install.h"
#include "ModelSteps.h"
#include "Modes/ModelDownloadTest.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/Sim/SimSpeechModels.h"

#include <gtest/gtest.h>

using Speech::ModelKind;
using Speech::Sim::SimSpeechModels;
using Phase = Speech::SpeechModels::Phase;

namespace {

// A store whose download ends well but leaves the model incomplete.
class ForgetfulModels : public SimSpeechModels {
public:
    bool modelsExist(ModelKind, const QString&) const override { return false; }
};

class ModelDownloadModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
    }
    void TearDown() override {
        Speech::setSpeechModels(nullptr);
        Runtime::setScheduler(nullptr);
    }
    // The mode's output and exit status.
    std::pair<QString, int> runMode(SimSpeechModels* models) {
        models->scripts[ModelKind::transducer].steps = {report(1, 0.25),
                                                        report(1, 1.0, Phase::compiling)};
        // Stays empty if the mode has not ended when the clock stops; runMode then returns -1,
        // which no case expects.
        std::optional<int> status;
        ::testing::internal::CaptureStdout();
        // Capturing starts before the spawn, so a line printed at once is not lost.
        spawn(::ModelDownloadTest::run("/tmp/models/parakeet"),
              [&status](Outcome<int> outcome) { status = outcome.take(); });
        clock->advance(5);
        const auto printed = QString::fromStdString(::testing::internal::GetCapturedStdout());
        return {printed, status.value_or(-1)};
    }
    Runtime::Sim::VirtualScheduler* clock = nullptr;
};

TEST_F(ModelDownloadModeTest, PrintsProgressAndOneOutcomeLine) {
    const QString progress = "progress 0.250 downloading\nprogress 1.000 compiling\n";
    auto* models = install<SimSpeechModels>(Speech::setSpeechModels);
    EXPECT_EQ(runMode(models),
              std::pair(progress + "MODELDOWNLOADTEST OK: /tmp/models/parakeet\n", 0));

    // A new store for each case keeps one ending from reaching the next. runMode sets only the
    // steps, so the ending chosen here survives.
    models = install<SimSpeechModels>(Speech::setSpeechModels);
    models->scripts[ModelKind::transducer].ending = SimSpeechModels::Ending::failure;
    EXPECT_EQ(runMode(models),
              std::pair(progress + "MODELDOWNLOADTEST FAILED: The Internet connection appears to "
                                   "be offline.\n",
                        1));

    EXPECT_EQ(
        runMode(install<ForgetfulModels>(Speech::setSpeechModels)),
        std::pair(progress + "MODELDOWNLOADTEST FAILED: models missing at /tmp/models/parakeet\n",
                  1));
}

} // namespace
