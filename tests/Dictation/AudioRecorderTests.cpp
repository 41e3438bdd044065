/*
 * Runs the recorder against simulated audio devices, audio units, capture permission and a virtual
 * clock, so nothing here waits in real time or needs a microphone. The fixture installs the
 * simulations first; a test then starts a recorder, feeds chunks to the simulated units and
 * compares what `stop()` returns, along with the calls, log lines and levels seen on the way.
 * Units are recorded in the order they were created and stay readable after disposal. A second
 * fixture swaps in queues that run only when told to, which makes hanging and late starts
 * repeatable.
 */
#include "Dictation/AudioRecorder.h"
#include "Install.h"
#include "LogLines.h"
#include "Platform/AudioConverter.h"
#include "Platform/Sim/SimAudioAccess.h"
#include "Platform/Sim/SimAudioComponents.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "QtPrinters.h"
#include "Runtime/DispatchQueue.h"
#include "Runtime/SimSerialQueue.h"
#include "Runtime/VirtualScheduler.h"
#include "Tone.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>

using Platform::Sim::SimUnitRecord;
using StartError = AudioRecorder::StartError;
namespace T = Platform::TransportType;

namespace {

using Chunk = std::vector<std::vector<float>>;

// Holds one inner vector per channel, so `constant(480, 0.1F)` is 480 mono frames. A level signal
// keeps its value through resampling and has an RMS equal to its size, which makes expected
// results easy to state.
Chunk constant(std::size_t frames, float value, std::size_t channels = 1) {
    return Chunk(channels, std::vector<float>(frames, value));
}

// A recording resampled from one steady level holds that level throughout, but for the few
// samples where the resampler's filter rings in from silence and out again at the end.
void expectSteady(const std::vector<float>& samples, float level) {
    // Skipped at both ends: 160 samples are compared from index 16 to 143. With 32 samples or
    // fewer nothing is compared, so callers assert the size first.
    constexpr std::size_t edge = 16;
    // Adding to `i` rather than subtracting from `size()` keeps a short recording from wrapping
    // the unsigned size around.
    for (std::size_t i = edge; i + edge < samples.size(); ++i)
        ASSERT_NEAR(samples[i], level, 0.005) << i;
}

class AudioRecorderTest : public ::testing::Test {
protected:
    // The simulations are global, so a recorder must be created after this has run. Tests keep
    // theirs local to the test body, which destroys it before `TearDown` takes the simulations
    // away.
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        hardware = install<Platform::Sim::SimAudioHardware>(Platform::setAudioHardware);
        components = install<Platform::Sim::SimAudioComponents>(Platform::setAudioComponents);
        access = install<Platform::Sim::SimCaptureAccess>(Platform::setCaptureAccess);
        // The default scene: the built-in microphone (id 1) at 48 kHz, mono.
        hardware->add({.id = 3,
                       .uid = QString("pods"),
                       .name = QString("AirPods"),
                       .transport = T::bluetooth,
                       .inputChannels = {1},
                       .sampleRate = 16000});
        hardware->add({.id = 4,
                       .uid = QString("usb"),
                       .name = QString("USB Mic"),
                       .transport = T::usb,
                       .inputChannels = {2}});
    }
    // Undoes global state that would otherwise leak into the next test. The keep flag is a static
    // that one test turns on, and the queue factory of the derived fixture captures that fixture's
    // `this`, which dies with the test.
    void TearDown() override {
        AudioRecorder::keepEngineForTest = false;
        Runtime::setSerialQueueFactory(nullptr);
        Platform::setAudioComponents(nullptr);
        Platform::setAudioHardware(nullptr);
        Platform::setCaptureAccess(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // Starts the recorder without waiting: the answer lands in `answer` once the queue and the
    // clock have played it out.
    void beginStart(AudioRecorder& recorder, std::optional<Platform::AudioDeviceID> device,
                    double timeout = 3) {
        // Clears the previous start's answer, so that an old one cannot pass for the new one.
        answer.reset();
        spawn(recorder.start(device, timeout), [this](Outcome<void> outcome) {
            try {
                // Rethrows a failure carried by the outcome, which is how the `catch` below gets
                // to see it.
                outcome.take();
                // The inner type is spelled out on purpose: assigning plain `std::nullopt` would
                // empty the outer optional and read as "not answered yet" instead of "succeeded".
                answer = std::optional<StartError>();
            } catch (const AudioRecorder::StartFailure& failure) {
                answer = std::optional<StartError>(failure.error());
            }
        });
    }

    // Starts and plays out the simulated queue; nothing means the start succeeded.
    std::optional<StartError> start(AudioRecorder& recorder,
                                    std::optional<Platform::AudioDeviceID> device = {}) {
        beginStart(recorder, device);
        // Plays the queued work and the coroutine's continuation through to the answer. Without it
        // the check below would find nothing.
        clock->runUntilIdle();
        EXPECT_TRUE(answer.has_value()) << "the start has not answered";
        // An unanswered start also comes back as `nullopt`, the value for success; the expectation
        // above is what fails the test in that case.
        return answer.value_or(std::nullopt);
    }

    // Indexes by creation order, counting replaced and disposed units too. `at` throws if no such
    // unit was ever made, rather than reading past the end.
    const SimUnitRecord& unit(std::size_t index) const { return *components->units.at(index); }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Platform::Sim::SimAudioHardware* hardware = nullptr;
    Platform::Sim::SimAudioComponents* components = nullptr;
    Platform::Sim::SimCaptureAccess* access = nullptr;
    // Has three states: empty while the start is pending, holding an empty optional after success,
    // and holding an error after failure.
    std::optional<std::optional<StartError>> answer;
};

TEST_F(AudioRecorderTest, RecordsSixteenKilohertzMonoFromTheDevicesOwnFormat) {
    AudioRecorder recorder;
    ASSERT_EQ(start(recorder), std::nullopt);
    // Order matters here: input is switched on and output off before the device is chosen, and
    // format and callback are in place before the unit is initialized and started. The format
    // asked for is the device's own 48000/1, which leaves the conversion to 16 kHz to the
    // recorder.
    EXPECT_EQ(unit(0).calls.mid(0, 7),
              QStringList({"enableIO input 1 on", "enableIO output 0 off", "device 1",
                           "format 48000/1", "callback", "initialize", "start"}));
    // 48 kHz chunks of 512 frames come out at a third of the length.
    for (int i = 0; i < 30; ++i)
        components->deliver({sine(512, 48000, 1000, 0.5, 512 * i)});
    // Thirty chunks make 15360 frames, which at a third of the rate is 5120 samples. One sample
    // either way is allowed for the resampler.
    const auto samples = recorder.stop();
    ASSERT_NEAR(static_cast<double>(samples.size()), 30 * 512 / 3.0, 1.0);
    // Sample `i` is compared with the tone at `i / 16000` seconds. The chunks were cut from one
    // continuous sine by the offset `512 * i`, so samples lost or repeated at a chunk border would
    // show up as a phase error.
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_NEAR(samples[i], 0.5 * std::sin(2 * pi * 1000 * i / 16000.0), 0.03) << i;
}

TEST_F(AudioRecorderTest, ChannelsAreMixedDownAndCappedAtEight) {
    struct Case {
        std::vector<float> channels; // each channel's constant value
        float expected;
    };
    // The four extra channels are loud so that the cap shows: a mean over all twelve would be (8 *
    // 0.1 + 4 * 0.9) / 12, about 0.37, while the first eight alone give 0.1.
    const std::vector<float> eight(8, 0.1F);
    std::vector<float> twelve = eight;
    twelve.insert(twelve.end(), 4, 0.9F);
    const Case cases[] = {{{0.4F, 0.2F}, 0.3F}, {eight, 0.1F}, {twelve, 0.1F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channels.size());
        // Set before the start, which reads the format. At 16000 Hz the input is already at the
        // recording's rate, so 160 frames in give 160 samples out.
        components->deviceFormat =
            Platform::AudioFormat{16000, static_cast<std::uint32_t>(c.channels.size())};
        // A new recorder for each case, so that no unit kept from the previous channel count is
        // reused.
        AudioRecorder recorder;
        ASSERT_EQ(start(recorder), std::nullopt);
        Chunk chunk;
        for (const float value : c.channels)
            chunk.emplace_back(160, value);
        components->deliver(chunk);
        const auto samples = recorder.stop();
        ASSERT_EQ(samples.size(), 160U);
        EXPECT_NEAR(samples[80], c.expected, 1e-6);
    }
}

TEST_F(AudioRecorderTest, EveryChunkReportsItsLevel) {
    // Level rises linearly with decibels over a 40 dB span: 0.0177828 is -35 dBFS, and (-35 + 55)
    // / 40 is 0.5. The result is clamped at both ends, which also covers the silent chunk, whose
    // logarithm has no finite value.
    struct Case {
        float rms;
        float level;
    };
    // -55 dBFS and below read 0, -35 dBFS reads 0.5, -15 dBFS and above read 1.
    const Case cases[] = {
        {0, 0}, {0.00177828F, 0}, {0.0177828F, 0.5F}, {0.177828F, 1}, {0.7071F, 1}};
    // At the recording's own rate, where no resampler holds output back for its filter.
    components->deviceFormat = Platform::AudioFormat{16000, 1};
    AudioRecorder recorder;
    std::vector<float> levels;
    recorder.onLevel = [&](float level) {
        levels.push_back(level);
    };
    ASSERT_EQ(start(recorder), std::nullopt);
    for (const auto& c : cases)
        components->deliver(constant(160, c.rms));
    // One level per chunk, reported within `deliver` itself, as the clock is not run in between.
    ASSERT_EQ(levels.size(), std::size(cases));
    for (std::size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR(levels[i], cases[i].level, 0.001) << "rms " << cases[i].rms;

    // A full-scale sine is -3 dBFS.
    levels.clear();
    components->deliver({sine(160, 16000, 440, 1.0)});
    ASSERT_EQ(levels.size(), 1U);
    EXPECT_EQ(levels[0], 1.0F);
}

// Pins the limit from both sides: 8193 frames are dropped and 8192 are kept. A dropped chunk gives
// neither samples nor a level, yet the callback still reports no error to the audio system.
TEST_F(AudioRecorderTest, AChunkTooLargeForTheRenderBufferIsSkipped) {
    AudioRecorder recorder;
    int levels = 0;
    recorder.onLevel = [&](float) {
        ++levels;
    };
    ASSERT_EQ(start(recorder), std::nullopt);
    EXPECT_EQ(components->deliver(constant(8193, 0.5F)), Platform::audioNoError);
    EXPECT_TRUE(recorder.stop().empty());
    EXPECT_EQ(levels, 0);
    ASSERT_EQ(start(recorder), std::nullopt);
    components->deliver(constant(8192, 0.5F));
    EXPECT_NEAR(static_cast<double>(recorder.stop().size()), 8192 / 3.0, 1.0);
    // Counts over both recordings, so this one level belongs to the chunk that fitted.
    EXPECT_EQ(levels, 1);
}

TEST_F(AudioRecorderTest, AFailedRenderDropsTheChunkAndReturnsItsStatus) {
    AudioRecorder recorder;
    ASSERT_EQ(start(recorder), std::nullopt);
    // Makes rendering fail for the next delivery. The recorder is expected to pass the status back
    // unchanged and to go on recording once rendering works again.
    components->renderStatus = -10863;
    EXPECT_EQ(components->deliver(constant(480, 0.5F)), -10863);
    components->renderStatus = Platform::audioNoError;
    components->deliver(constant(480, 0.25F));
    // Only the second chunk counts: 480 / 3 is 160, where keeping both would give 320.
    EXPECT_EQ(recorder.stop().size(), 160U);
}

TEST_F(AudioRecorderTest, StopReturnsTheRecordingSinceTheLastStart) {
    AudioRecorder recorder;
    ASSERT_EQ(start(recorder), std::nullopt);
    components->deliver(constant(480, 0.1F));
    const auto first = recorder.stop();
    EXPECT_EQ(first.size(), 160U);
    // A stop without a start in between hands out the same recording again instead of an empty
    // one.
    EXPECT_EQ(recorder.stop(), first); // again, without a start
    ASSERT_EQ(start(recorder), std::nullopt);
    components->deliver(constant(960, 0.2F));
    const auto second = recorder.stop();
    // 960 / 3 is 320; had the start not emptied the buffer, the first 160 samples would still be
    // in front.
    ASSERT_EQ(second.size(), 320U);
    expectSteady(second, 0.2F);
}

TEST_F(AudioRecorderTest, WithoutAnInputDeviceTheStartFailsBeforeAnyQueueWork) {
    hardware->defaultInput.reset();
    AudioRecorder recorder;
    EXPECT_EQ(start(recorder), StartError::noInput);
    // No unit was created, so the missing device was noticed before any audio set-up began.
    EXPECT_TRUE(components->units.empty());
}

TEST_F(AudioRecorderTest, UnitsAreKeptPerDeviceAndBluetoothOnesReleasedAtStop) {
    AudioRecorder recorder;
    ASSERT_EQ(start(recorder), std::nullopt);
    recorder.stop();
    // Names the device that the first start picked by default, so both starts resolve to id 1 and
    // share a unit.
    ASSERT_EQ(start(recorder, 1), std::nullopt);
    recorder.stop();
    ASSERT_EQ(components->units.size(), 1U) << "the same device reuses its unit";
    EXPECT_FALSE(unit(0).disposed);

    // Replacement happens at the next start and not at the stop before it: `unit(0)` was still
    // undisposed just above.
    ASSERT_EQ(start(recorder, 4), std::nullopt);
    ASSERT_EQ(components->units.size(), 2U);
    EXPECT_TRUE(unit(0).disposed) << "a different device replaces the unit";
    recorder.stop();
    EXPECT_FALSE(unit(1).disposed);

    ASSERT_EQ(start(recorder, 3), std::nullopt);
    recorder.stop();
    EXPECT_TRUE(unit(2).disposed) << "a Bluetooth microphone is released at stop";
    // The Bluetooth unit was disposed at the last stop, so the same device now needs a fourth
    // unit.
    ASSERT_EQ(start(recorder, 3), std::nullopt);
    EXPECT_EQ(components->units.size(), 4U);

    // Set while the recorder is running, since it is the stop that decides about release. With the
    // flag on, even a Bluetooth unit is stopped and kept.
    AudioRecorder::keepEngineForTest = true;
    recorder.stop();
    EXPECT_FALSE(unit(3).disposed);
    EXPECT_EQ(unit(3).calls.last(), "stop");
}

TEST_F(AudioRecorderTest, ARecorderThatGoesAwayWhileCapturingStopsItsUnitFirst) {
    {
        AudioRecorder recorder;
        ASSERT_EQ(start(recorder), std::nullopt);
        components->deliver(constant(480, 0.1F));
    }
    // The record belongs to the simulation, so it can still be read once the recorder is gone. The
    // size check below keeps the start index of `mid` from going negative.
    const QStringList& calls = unit(0).calls;
    ASSERT_GE(calls.size(), 3);
    // Stopping comes first so that no callback can arrive while the recorder is being torn down.
    EXPECT_EQ(calls.mid(calls.size() - 3), QStringList({"stop", "uninitialize", "dispose"}));
}

TEST_F(AudioRecorderTest, ADeviceMissingFromTheListCountsAsWiredAndIsStillOpened) {
    // Bluetooth, but its name cannot be read, so the list leaves it out.
    hardware->add({.id = 7,
                   .uid = QString("hidden"),
                   .name = std::nullopt,
                   .transport = T::bluetooth,
                   .inputChannels = {1}});
    AudioRecorder recorder;
    ASSERT_EQ(start(recorder, 7), std::nullopt);
    EXPECT_EQ(unit(0).device, 7U);
    recorder.stop();
    // Compare id 3, which is released at stop: without a list entry the transport is unknown, and
    // the unit is kept like a wired one.
    EXPECT_FALSE(unit(0).disposed);
}

TEST_F(AudioRecorderTest, AUnitThatWillNotStartIsRebuiltOnce) {
    // Consumed one per attempt: the first unit fails with -50, and the rebuilt one finds the list
    // empty and starts.
    components->startStatuses = {-50};
    AudioRecorder recorder;
    const auto mark = logMark();
    ASSERT_EQ(start(recorder), std::nullopt);
    ASSERT_EQ(components->units.size(), 2U);
    EXPECT_TRUE(unit(0).disposed);
    EXPECT_TRUE(unit(1).started);
    recorder.stop();

    // The kept `unit(1)` takes -50 and is disposed, its replacement `unit(2)` takes -51, and there
    // is no third try.
    components->startStatuses = {-50, -51};
    ASSERT_EQ(start(recorder), StartError::switchFailed);
    ASSERT_EQ(components->units.size(), 3U);
    EXPECT_TRUE(unit(1).disposed);
    EXPECT_TRUE(unit(2).disposed);
    // The mark was set before the first start, so this also shows that a failure cured by the
    // rebuild is not logged. Only the last status is reported.
    EXPECT_EQ(loggedSince(mark), QStringList{"couldn't start the microphone (-51)"});
    EXPECT_TRUE(recorder.stop().empty());
}

TEST_F(AudioRecorderTest, UnitSetUpFailuresAnswerTheirErrorAndLog) {
    struct Case {
        const char* step;
        std::optional<StartError> error;
        QStringList logged;
    };
    // The message tells the stage: the first three steps choose the microphone, the last three set
    // it up. Callers get the same error for both.
    const Case cases[] = {
        {"enableInput", StartError::switchFailed, {"couldn't choose the microphone (-1)"}},
        {"disableOutput", StartError::switchFailed, {"couldn't choose the microphone (-1)"}},
        {"device", StartError::switchFailed, {"couldn't choose the microphone (-1)"}},
        {"format", StartError::switchFailed, {"couldn't set up the microphone (-1)"}},
        {"callback", StartError::switchFailed, {"couldn't set up the microphone (-1)"}},
        {"initialize", StartError::switchFailed, {"couldn't set up the microphone (-1)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // Replaces the whole map, so exactly one step fails in each case.
        components->failing = {{c.step, -1}};
        AudioRecorder recorder;
        const auto mark = logMark();
        EXPECT_EQ(start(recorder), c.error);
        EXPECT_EQ(loggedSince(mark), c.logged);
        // Units pile up in the simulation over the loop, so the last one is this case's. A
        // half-built unit must still be disposed.
        EXPECT_TRUE(components->units.back()->disposed);
    }
}

TEST_F(AudioRecorderTest, NoComponentOrNoUsableDeviceFormatMeansNoInput) {
    struct Case {
        const char* label;
        bool available;
        std::optional<Platform::AudioFormat> format;
        QString logged; // the one line that says why
    };
    // A rate of zero and a channel count of zero are refused separately, as either one leaves
    // nothing to convert from. The error is the same in each case, so only the log tells them
    // apart.
    const Case cases[] = {{"no component", false, std::nullopt,
                           "no microphone found: the audio system has no input unit"},
                          {"no sample rate", true, Platform::AudioFormat{0, 1},
                           "no microphone found: the input gives no sound format"},
                          {"no input channels", true, Platform::AudioFormat{48000, 0},
                           "no microphone found: the input gives no sound format"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        components->available = c.available;
        components->deviceFormat = c.format;
        AudioRecorder recorder;
        const auto mark = logMark();
        EXPECT_EQ(start(recorder), StartError::noInput);
        EXPECT_EQ(loggedSince(mark), QStringList{c.logged});
    }
}

// Holds every queue's work until the test runs it, to play out a start that hangs.
class WedgedRecorderTest : public AudioRecorderTest {
protected:
    void SetUp() override {
        AudioRecorderTest::SetUp();
        // Set before a recorder exists, so its queues are made here. Ownership goes to the caller;
        // the raw pointer kept in `queues` is for the test to drive the queue and does not keep it
        // alive.
        Runtime::setSerialQueueFactory([this](const QString&) {
            auto queue = std::make_unique<Runtime::Sim::ManualSerialQueue>();
            queues.push_back(queue.get());
            return queue;
        });
    }

    // The queue is looked up after `beginStart`, because a start following a hang may be what
    // creates it. Index 0 is the first queue, 1 the one that replaces it.
    std::optional<StartError> runStart(AudioRecorder& recorder, std::size_t queue) {
        beginStart(recorder, std::nullopt);
        queues.at(queue)->runNext();
        clock->runUntilIdle();
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(std::nullopt);
    }

    std::vector<Runtime::Sim::ManualSerialQueue*> queues;
};

TEST_F(WedgedRecorderTest, AStartThatHangsWedgesTheRecorderAndTheNextStartsAfresh) {
    AudioRecorder recorder;
    ASSERT_EQ(runStart(recorder, 0), std::nullopt);
    components->deliver(constant(480, 0.1F));
    recorder.stop();
    // Remembers how many calls the unit has had, to show later that the hung start and its stop
    // added none.
    const auto kept = unit(0).calls.size();

    // The second start never gets its turn on the queue.
    const auto mark = logMark();
    beginStart(recorder, std::nullopt, 3);
    // Just short of the limit of 3 seconds there must be no answer; the next 0.1 reaches it.
    clock->advance(2.9);
    EXPECT_FALSE(answer.has_value());
    clock->advance(0.1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, StartError::notResponding);
    EXPECT_EQ(
        loggedSince(mark),
        QStringList{"microphone didn't respond within 3.0 s; starting over with a fresh unit"});
    recorder.stop();
    EXPECT_EQ(unit(0).calls.size(), kept) << "a wedged recorder does no unit work at stop";

    // The next start runs on a new queue with a new unit.
    ASSERT_EQ(runStart(recorder, 1), std::nullopt);
    ASSERT_EQ(queues.size(), 2U);
    ASSERT_EQ(components->units.size(), 2U);
    EXPECT_FALSE(unit(0).disposed) << "the abandoned unit is left alone";

    // The abandoned unit still calls back: its chunks never reach the new recording.
    components->deliver(*components->units[0], constant(480, 0.9F));
    components->deliver(*components->units[1], constant(480, 0.3F));

    // The hung start finally returns on the old queue: its late unit is stopped and disposed,
    // and the new recording is neither emptied nor added to.
    queues[0]->runNext();
    clock->runUntilIdle();
    EXPECT_TRUE(unit(0).disposed);
    EXPECT_TRUE(unit(1).started);
    components->deliver(*components->units[1], constant(480, 0.3F));

    const auto samples = recorder.stop();
    // Two chunks of 480 frames from the new unit, one before and one after the late return, give
    // 960 / 3 = 320 samples.
    ASSERT_EQ(samples.size(), 320U);
    expectSteady(samples, 0.3F);
}

TEST_F(WedgedRecorderTest, ALateFailureOfAnAbandonedStartIsDropped) {
    AudioRecorder recorder;
    beginStart(recorder, std::nullopt, 3);
    clock->advance(3);
    ASSERT_EQ(answer, std::optional<std::optional<StartError>>(StartError::notResponding));
    // Two failures, one for the attempt and one for its rebuild, so the late start cannot end in
    // success.
    components->startStatuses = {-50, -50};
    queues[0]->runNext();
    clock->runUntilIdle();
    // A second answer would have overwritten the first, as the callback from `beginStart` writes
    // to the same field.
    EXPECT_EQ(answer, std::optional<std::optional<StartError>>(StartError::notResponding));
    ASSERT_EQ(runStart(recorder, 1), std::nullopt);
}

TEST_F(AudioRecorderTest, PermissionFollowsTheSystemsAnswer) {
    for (const bool granted : {true, false}) {
        access->granted = granted;
        std::optional<bool> answered;
        spawn(AudioRecorder::requestPermission(),
              [&](Outcome<bool> outcome) { answered = outcome.take(); });
        clock->runUntilIdle();
        // An optional that was never filled does not equal `false`, so a request left unanswered
        // fails the refused case too.
        EXPECT_EQ(answered, granted);
    }
    // Each call asks the system anew; the first answer is not remembered.
    EXPECT_EQ(access->requests, 2);
}

} // namespace
