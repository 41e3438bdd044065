#include "DesktopSupport.h"
#include "Dictation/AudioRecorder.h"
#include "Dictation/Microphones.h"
#include "Dictation/Sounds.h"
#include "Dictation/SpeakerDucker.h"
#include "Model/Preferences.h"
#include "Platform/AudioFile.h"
#include "Platform/Linux/DesktopPrivacyAccess.h"
#include "Platform/Linux/PulseAudioComponents.h"
#include "Platform/Linux/PulseAudioHardware.h"
#include "Platform/Linux/PulseCaptureAccess.h"
#include "Platform/Linux/PulseContext.h"
#include "Platform/Linux/PulseSoundPlayer.h"
#include "Platform/SoundPlayer.h"
#include "QtPrinters.h"
#include "Runtime/RealScheduler.h"
#include "Runtime/Resources.h"
#include "Runtime/ThreadSerialQueue.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <span>

// These run the PulseAudio backend against the test desktop's private server (see
// scripts/desktop-pulse): a speaker-like sink and a microphone fed by a second sink.
namespace {

using DesktopSupport::onTestDesktop;
using DesktopSupport::staysFalseFor;

constexpr double pi = 3.14159265358979323846;

// Lets the event loop run until `done` holds or `seconds` pass.
[[nodiscard]] bool runUntil(const std::function<bool()>& done, double seconds) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < seconds * 1000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Whether the sound server has answered all that this process asked of it so far: it answers
// one connection's requests in order, so a request of its own is answered after them.
bool serverCaughtUp() {
    using Platform::Linux::PulseContext;
    auto& pulse = PulseContext::shared();
    std::atomic<bool> answered = false;
    pa_operation* ping = nullptr;
    {
        PulseContext::Lock lock(pulse);
        if (pa_context* context = pulse.context())
            ping = pa_context_get_server_info(
                context,
                [](pa_context*, const pa_server_info*, void* flag) {
                    *static_cast<std::atomic<bool>*>(flag) = true;
                },
                &answered);
    }
    if (!ping)
        return false;
    const bool caughtUp = runUntil([&] { return answered.load(); }, 5);
    PulseContext::Lock lock(pulse);
    if (pa_operation_get_state(ping) == PA_OPERATION_RUNNING)
        pa_operation_cancel(ping);
    pa_operation_unref(ping);
    return caughtUp;
}

// What the speakers play, as their monitor records it at 16 kHz mono.
class SpeakersMonitor {
public:
    static constexpr double rate = 16000;

    SpeakersMonitor() {
        recorder.start("parec", {"--device=tavrin_speakers.monitor", "--latency-msec=20", "--raw",
                                 "--format=float32le", "--rate=16000", "--channels=1"});
    }
    ~SpeakersMonitor() {
        recorder.terminate();
        recorder.waitForFinished();
    }

    // Whether the recording has begun.
    bool listening() {
        return recorder.waitForStarted() && runUntil([&] { return !heard().empty(); }, 5);
    }

    std::span<const float> heard() {
        raw += recorder.readAllStandardOutput();
        return std::span(reinterpret_cast<const float*>(raw.constData()),
                         std::size_t(raw.size()) / sizeof(float));
    }

    // Whether, from sample `from` on, a sound was heard.
    bool soundFrom(std::size_t from) { return lastSound(from).has_value(); }

    // Whether, from sample `from` on, the last sound heard is `quiet` seconds behind.
    bool quietFor(double quiet, std::size_t from = 0) {
        const auto samples = heard();
        const std::size_t last = lastSound(from).value_or(from);
        return samples.size() > from && double(samples.size() - last) > quiet * rate;
    }

private:
    std::optional<std::size_t> lastSound(std::size_t from) {
        const auto samples = heard();
        for (std::size_t i = samples.size(); i > from; --i)
            if (std::abs(samples[i - 1]) > 0.01F)
                return i - 1;
        return std::nullopt;
    }

    QProcess recorder;
    QByteArray raw;
};

// A rising sweep from 300 Hz to 3 kHz with soft edges, as heard at `rate`.
std::vector<float> sweep(double rate, double seconds, double amplitude) {
    const auto count = static_cast<std::size_t>(rate * seconds);
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = i / rate;
        const double phase = 2 * pi * (300 * t + (3000 - 300) * t * t / (2 * seconds));
        const double edge = std::min({1.0, t / 0.01, (seconds - t) / 0.01});
        samples[i] = static_cast<float>(amplitude * edge * std::sin(phase));
    }
    return samples;
}

double rms(const float* samples, std::size_t count) {
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return std::sqrt(sum / static_cast<double>(count));
}

struct Match {
    std::size_t offset = 0;
    double correlation = 0;
};

// Where `reference` lies in `recording`, by normalised cross-correlation.
Match find(const std::vector<float>& recording, const std::vector<float>& reference) {
    Match best;
    if (recording.size() < reference.size())
        return best;
    const double referenceEnergy =
        rms(reference.data(), reference.size()) * std::sqrt(static_cast<double>(reference.size()));
    for (std::size_t offset = 0; offset + reference.size() <= recording.size(); ++offset) {
        double dot = 0;
        double energy = 0;
        for (std::size_t i = 0; i < reference.size(); ++i) {
            dot += static_cast<double>(recording[offset + i]) * reference[i];
            energy += static_cast<double>(recording[offset + i]) * recording[offset + i];
        }
        const double correlation = dot / (std::sqrt(energy) * referenceEnergy + 1e-12);
        if (correlation > best.correlation)
            best = {offset, correlation};
    }
    return best;
}

class AudioOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop())
            GTEST_SKIP() << "needs the test desktop";
        Runtime::setScheduler(std::make_unique<Runtime::RealScheduler>());
        Platform::setAudioHardware(std::make_unique<Platform::Linux::PulseAudioHardware>());
        Platform::setAudioComponents(std::make_unique<Platform::Linux::PulseAudioComponents>());
        Platform::setSoundPlayer(std::make_unique<Platform::Linux::PulseSoundPlayer>());
        Runtime::setSerialQueueFactory([](const QString& label) {
            return std::make_unique<Runtime::Linux::ThreadSerialQueue>(label);
        });
    }
    void TearDown() override {
        Runtime::setSerialQueueFactory(nullptr);
        Platform::setSoundPlayer(nullptr);
        Platform::setAudioComponents(nullptr);
        Platform::setAudioHardware(nullptr);
        Runtime::setScheduler(nullptr);
    }
};

TEST_F(AudioOnDesktop, TheVirtualMicrophoneAndTheSpeakersAreListed) {
    const auto mic = Microphones::resolve("tavrin_mic");
    ASSERT_TRUE(mic.has_value());
    EXPECT_EQ(mic->name, "Test USB Microphone");
    EXPECT_TRUE(mic->isDedicated());
    EXPECT_EQ(Microphones::resolve(QString())->uid, "tavrin_mic") << "the default input";
    for (const auto& device : Microphones::all())
        EXPECT_FALSE(device.uid.endsWith(".monitor")) << "a sink's monitor is no microphone";

    const auto speakers = SpeakerDucker::builtInSpeakers();
    ASSERT_TRUE(speakers.has_value());
    auto& hardware = Platform::audioHardware();
    EXPECT_EQ(hardware.deviceUID(*speakers), "tavrin_speakers");
    EXPECT_EQ(hardware.nominalSampleRate(*speakers), 48000.0);
    EXPECT_EQ(hardware.mute(*speakers, Platform::PropertyScope::output), false);
    const auto before = SpeakerDucker::volume(*speakers);
    ASSERT_TRUE(before.has_value());
    for (const float volume : {0.3F, 0.75F}) {
        hardware.setVirtualMainVolume(*speakers, Platform::PropertyScope::output, volume);
        EXPECT_NEAR(SpeakerDucker::volume(*speakers).value_or(-1), volume, 0.001);
    }
    hardware.setVirtualMainVolume(*speakers, Platform::PropertyScope::output, *before);
}

TEST_F(AudioOnDesktop, AKnownSoundPlayedIntoTheMicrophoneIsFoundInTheRecording) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.path() + "/sweep.wav";
    {
        // 48 kHz stereo into the feed: the server converts it to the recorder's 16 kHz mono.
        const auto mono = sweep(48000, 1.0, 0.4);
        std::vector<float> stereo;
        for (const float sample : mono)
            stereo.insert(stereo.end(), {sample, sample});
        Platform::AudioFile::writeWav16(file, stereo, 48000, 2);
    }
    const auto mic = Microphones::resolve("tavrin_mic");
    ASSERT_TRUE(mic.has_value());

    AudioRecorder recorder;
    std::atomic<int> levels = 0;
    std::atomic<float> loudest = 0;
    std::atomic<float> latest = 0;
    recorder.onLevel = [&](float level) {
        ++levels;
        latest = level;
        if (level > loudest)
            loudest = level;
    };
    std::optional<bool> started;
    spawn(recorder.start(mic->id, 3),
          [&](Outcome<void> outcome) { started = outcome.succeeded(); });
    ASSERT_TRUE(runUntil([&] { return started.has_value(); }, 5));
    ASSERT_TRUE(*started);
    QElapsedTimer recording;
    recording.start();
    // Some silence recorded first, then the sound, then the quiet after it.
    ASSERT_TRUE(runUntil([&] { return levels >= 3; }, 5)) << "the recording never ran";
    ASSERT_EQ(QProcess::execute("paplay", {"--device=tavrin_mic_feed", file}), 0);
    const int playedAt = levels;
    EXPECT_TRUE(runUntil([&] { return levels > playedAt + 1 && latest < 0.01F; }, 5))
        << "the sound never ended in the recording";
    const auto samples = recorder.stop();
    const double seconds = recording.elapsed() / 1000.0;

    EXPECT_NEAR(samples.size() / 16000.0, seconds, 0.3) << "the recording lasts as long as it ran";
    EXPECT_GE(levels, static_cast<int>(20 * seconds * 0.9)) << "at least 20 levels a second";
    EXPECT_GT(loudest, 0.9F);

    const auto reference = sweep(16000, 1.0, 0.4);
    const Match match = find(samples, reference);
    EXPECT_GT(match.correlation, 0.9);
    ASSERT_LE(match.offset + reference.size(), samples.size());
    const double gain = rms(samples.data() + match.offset, reference.size()) /
                        rms(reference.data(), reference.size());
    EXPECT_NEAR(gain, 1.0, 0.3) << "the level comes through unchanged";
    EXPECT_LT(rms(samples.data(), std::min<std::size_t>(match.offset, 1600)), 0.01)
        << "silence before the sound";
}

// A microphone unplugged in the middle of a recording: the recorder says so instead of going
// quiet.
TEST_F(AudioOnDesktop, AMicrophoneUnpluggedWhileRecordingIsReported) {
    QProcess load;
    load.start("pactl", {"load-module", "module-remap-source", "master=tavrin_mic_feed.monitor",
                         "source_name=tavrin_spare_mic", "channels=1",
                         "source_properties=device.description=Spare"});
    ASSERT_TRUE(load.waitForFinished(5000));
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    std::optional<Platform::AudioDeviceID> spare;
    ASSERT_TRUE(runUntil(
        [&] {
            if (const auto mic = Microphones::resolve("tavrin_spare_mic");
                mic && mic->uid == "tavrin_spare_mic")
                spare = mic->id;
            return spare.has_value();
        },
        5));

    AudioRecorder recorder;
    std::atomic<int> lost = 0;
    recorder.onLost = [&lost] {
        ++lost;
    };
    std::atomic<int> levels = 0;
    recorder.onLevel = [&levels](float) {
        ++levels;
    };
    bool started = false;
    spawn(recorder.start(spare, 3), [&](Outcome<void> outcome) { started = outcome.succeeded(); });
    ASSERT_TRUE(runUntil([&] { return started; }, 5));
    // Recording under way, the microphone still there: nothing is reported lost.
    EXPECT_TRUE(runUntil([&] { return levels >= 3; }, 5)) << "the recording never ran";
    EXPECT_EQ(lost, 0);
    ASSERT_EQ(QProcess::execute("pactl", {"unload-module", module}), 0);
    EXPECT_TRUE(runUntil([&] { return lost > 0; }, 5)) << "the recorder never noticed";
    recorder.stop();
    // A second report would come from the recorder's own queue within moments of the first.
    EXPECT_TRUE(staysFalseFor([&] { return lost > 1; }, 200))
        << "reported lost " << lost << " times";
}

TEST_F(AudioOnDesktop, MicrophoneAccessIsGrantedWhenTheDefaultInputOpens) {
    Platform::setCaptureAccess(std::make_unique<Platform::Linux::PulseCaptureAccess>());
    std::optional<bool> granted;
    spawn(AudioRecorder::requestPermission(),
          [&](Outcome<bool> outcome) { granted = outcome.take(); });
    EXPECT_TRUE(runUntil([&] { return granted.has_value(); }, 5));
    EXPECT_EQ(granted, true);
    Platform::setCaptureAccess(nullptr);
}

// Switching the default input moves the desktop's own recording streams, so this runs on a
// desktop of its own.
class MonitorInputOnDesktop : public AudioOnDesktop {};

// With the speakers' monitor as the default input, as a server without a microphone has it,
// nothing is granted: the set-up's microphone page stays and "Allow" goes to the sound settings.
TEST_F(MonitorInputOnDesktop, TheSpeakersMonitorAsTheDefaultInputIsNoMicrophone) {
    Platform::setCaptureAccess(std::make_unique<Platform::Linux::PulseCaptureAccess>());
    Platform::Linux::DesktopPrivacyAccess privacy;
    ASSERT_EQ(QProcess::execute("pactl", {"set-default-source", "tavrin_speakers.monitor"}), 0);
    // The answer comes on the request's own thread.
    std::atomic<int> granted = -1;
    privacy.requestMicrophone([&](bool answer) { granted = answer ? 1 : 0; });
    EXPECT_TRUE(runUntil([&] { return granted >= 0; }, 5));
    EXPECT_EQ(granted, 0);
    EXPECT_EQ(privacy.microphoneStatus(), Platform::PrivacyAccess::MicrophoneStatus::denied);
    ASSERT_EQ(QProcess::execute("pactl", {"set-default-source", "tavrin_mic"}), 0);
    EXPECT_TRUE(runUntil(
        [&] {
            return privacy.microphoneStatus() ==
                   Platform::PrivacyAccess::MicrophoneStatus::authorized;
        },
        5))
        << "the microphone counts again once it is the default";
    Platform::setCaptureAccess(nullptr);
}

TEST_F(AudioOnDesktop, ACuePlaysIntoTheSpeakers) {
    SpeakersMonitor speakers;
    ASSERT_TRUE(speakers.listening()) << "the speakers are not recorded";
    Preferences::shared().setPlaySounds(true);
    Sounds::unload();
    Sounds::play(Sounds::Cue::done);
    // The cue heard to its end: a fifth of a second of quiet after its last sound, and more than
    // half a second recorded in all.
    EXPECT_TRUE(runUntil(
        [&] {
            return speakers.soundFrom(0) && speakers.quietFor(0.2) &&
                   speakers.heard().size() > 8000;
        },
        5))
        << "the cue was never heard to its end";
    Sounds::unload();
    const auto samples = speakers.heard();
    const std::size_t count = samples.size();
    ASSERT_GT(count, 8000U);
    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.05F);
    EXPECT_LT(peak, 0.45F) << "cues play at 0.45 of their level";
}

TEST_F(AudioOnDesktop, ACueRestartedWhileItDrainsIsStillPlaying) {
    const auto path = Runtime::Resources::resourcePath("done", "wav", "Sounds");
    ASSERT_TRUE(path.has_value());
    auto sound = Platform::soundPlayer().soundFromFile(*path);
    ASSERT_NE(sound, nullptr);
    sound->setVolume(0.45F);
    SpeakersMonitor speakers;
    ASSERT_TRUE(speakers.listening()) << "the speakers are not recorded";
    ASSERT_TRUE(sound->play());
    // The 0.36 s cue is written out whole well before this and drains until it has been heard:
    // the restart comes in the middle of that, which nothing outside the sound shows.
    DesktopSupport::pause(250);
    ASSERT_TRUE(sound->play());
    // The server's answer to the cut-short drain shows nowhere, but it comes before the answer
    // to anything asked after it.
    ASSERT_TRUE(serverCaughtUp()) << "the sound server never answered";
    EXPECT_TRUE(sound->stop()) << "the first play's cut-short drain ended the second";
    EXPECT_FALSE(sound->stop());
    ASSERT_TRUE(runUntil([&] { return speakers.quietFor(0.2); }, 5)) << "the stopped cue went on";
    const std::size_t quietAt = speakers.heard().size();
    ASSERT_TRUE(sound->play());
    // Once the cue has been heard out, the drain's answer is on its way; the sound shows neither.
    ASSERT_TRUE(
        runUntil([&] { return speakers.soundFrom(quietAt) && speakers.quietFor(0.2, quietAt); }, 5))
        << "the cue was never heard to its end";
    ASSERT_TRUE(serverCaughtUp()) << "the sound server never answered";
    EXPECT_FALSE(sound->stop()) << "heard out";
}

} // namespace
