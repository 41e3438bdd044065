#include "Modes/AudioModes.h"

#include "Dictation/AudioRecorder.h"
#include "Dictation/SpeakerDucker.h"
#include "Modes/ModeReport.h"
#include "Platform/AudioHardware.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/Scheduler.h"

#include <cmath>
#include <memory>

namespace AudioModes {

namespace {

// How close the speakers must come back to their volume to count as given back.
constexpr float sameVolume = 0.005F;

using Runtime::printLine;

Microphones::Device sample(Platform::AudioDeviceID id, const char* uid, const QString& name,
                           std::uint32_t transport) {
    Microphones::Device device;
    device.id = id;
    device.uid = uid;
    device.name = name;
    return Microphones::withTransport(device, transport);
}

QString volumeText(std::optional<float> volume) {
    return QString::asprintf("%.3f", static_cast<double>(volume.value_or(-1.0F)));
}

double outputRate(Platform::AudioDeviceID output) {
    return Platform::audioHardware().nominalSampleRate(output).value_or(0);
}

QString rateLine(const QString& when, double rate) {
    return when + ": output " + QString::number(static_cast<qint64>(rate)) + " Hz";
}

Task<int> crashAfterDuck(std::unique_ptr<SpeakerDucker> ducker, Platform::AudioDeviceID speakers,
                         float before) {
    co_await sleepFor(0.08);
    printLine("DUCK: crashed at " + volumeText(SpeakerDucker::volume(speakers)) + " (was " +
              volumeText(before) + ")");
    // The ducker goes without restoring: the lowered volume and its record stay behind.
    ducker.reset();
    co_return 0;
}

// Waits for the ducker's fade to end and the speakers to read `volume` again, at most a bound:
// on a busy machine the fade's steps and the writes that reach the speakers both come late.
Task<void> settled(const SpeakerDucker& ducker, Platform::AudioDeviceID speakers, float volume) {
    constexpr double bound = 2;
    constexpr double poll = 0.02;
    const double deadline = Runtime::scheduler().now() + bound;
    while (Runtime::scheduler().now() < deadline) {
        const auto now = SpeakerDucker::volume(speakers);
        if (!ducker.isFading() && now && std::abs(*now - volume) < sameVolume)
            co_return;
        co_await sleepFor(poll);
    }
}

// Whether `now` is back at `before`: a volume that could not be read is back at nothing.
bool isBack(std::optional<float> now, float before) {
    return before >= 0 && now && std::abs(*now - before) < sameVolume;
}

bool isAt(Platform::AudioDeviceID speakers, float volume) {
    const auto now = SpeakerDucker::volume(speakers);
    return now && std::abs(*now - volume) < sameVolume;
}

// Once the speakers are not back where they started, someone may have set them there: the test
// writes no volume any more, which would put its own over theirs, and ends.
void leaveAsTheyAre(Platform::AudioDeviceID speakers, float before) {
    printLine("DUCK: not back at " + volumeText(before) + ", so the speakers stay at " +
              volumeText(SpeakerDucker::volume(speakers)) + " and the test ends  CHECK");
}

// A volume the user sets while the speakers come back: clear of every volume the fade passes
// through, below the lowered one where there is room.
float usersVolume(float before, float lowered) {
    constexpr float apart = 0.1F;
    return lowered >= apart ? lowered - apart : before + apart;
}

// Sets a volume as the user would, once the fade back has written a step of its own, and
// answers whether the fade was still under way then; on a machine so busy that the fade ended
// first, nothing is set.
Task<bool> changeDuringFadeBack(const SpeakerDucker& ducker, Platform::AudioDeviceID speakers,
                                float lowered, float users) {
    constexpr double poll = 0.005;
    while (ducker.isFading() &&
           std::abs(SpeakerDucker::volume(speakers).value_or(lowered) - lowered) < sameVolume)
        co_await sleepFor(poll);
    if (!ducker.isFading())
        co_return false;
    Platform::audioHardware().setVirtualMainVolume(speakers, Platform::PropertyScope::output,
                                                   users);
    co_return true;
}

// The fade back gives way to a volume the user sets while it runs: the volume stays as set. The
// test plays the user here, and takes its own volume back afterwards only while the speakers
// still hold it.
Task<bool> userChangeStays(SpeakerDucker& ducker, Platform::AudioDeviceID speakers, float before) {
    constexpr int tries = 3;
    for (int attempt = 0; attempt < tries; ++attempt) {
        ducker.duck();
        co_await sleepFor(0.4);
        const float lowered = SpeakerDucker::volume(speakers).value_or(-1);
        const float users = usersVolume(before, lowered);
        ducker.restore();
        if (!co_await changeDuringFadeBack(ducker, speakers, lowered, users)) {
            co_await settled(ducker, speakers, before);
            if (!isAt(speakers, before)) {
                leaveAsTheyAre(speakers, before);
                co_return false;
            }
            continue;
        }
        co_await settled(ducker, speakers, users);
        const float after = SpeakerDucker::volume(speakers).value_or(-1);
        const bool stays = std::abs(after - users) < sameVolume;
        printLine("DUCK: set to " + volumeText(users) + " while coming back \u2192 " +
                  volumeText(after) + "  " + (stays ? "OK" : "CHECK"));
        if (isAt(speakers, users))
            Platform::audioHardware().setVirtualMainVolume(speakers,
                                                           Platform::PropertyScope::output, before);
        co_return stays;
    }
    printLine("DUCK: no fade back to set a volume during  CHECK");
    co_return false;
}

Task<int> duckCycles(std::unique_ptr<SpeakerDucker> ducker, Platform::AudioDeviceID speakers,
                     float before) {
    co_await sleepFor(0.4);
    const auto lowered = SpeakerDucker::volume(speakers);
    ducker->restore();
    co_await settled(*ducker, speakers, before);
    const auto after = SpeakerDucker::volume(speakers);
    // A duck that could not be measured is no duck seen.
    const bool back = isBack(after, before) && lowered && *lowered < before;
    printLine("DUCK: speakers " + volumeText(before) + " \u2192 " + volumeText(lowered) +
              " \u2192 " + volumeText(after) + "  " + (back ? "OK" : "CHECK"));
    if (!isBack(after, before)) {
        leaveAsTheyAre(speakers, before);
        co_return 1;
    }
    for (int i = 0; i < 3; ++i) {
        ducker->duck();
        co_await sleepFor(0.25);
        ducker->restore();
        co_await sleepFor(0.1);
    }
    co_await settled(*ducker, speakers, before);
    const auto finalVolume = SpeakerDucker::volume(speakers);
    const bool same = isBack(finalVolume, before);
    printLine("DUCK: after 3 quick dictations " + volumeText(finalVolume) + " (started " +
              volumeText(before) + ")  " + (same ? "OK" : "CHECK"));
    if (!same) {
        leaveAsTheyAre(speakers, before);
        co_return 1;
    }
    const bool yields = co_await userChangeStays(*ducker, speakers, before);
    co_return (back && yields) ? 0 : 1;
}

struct MicPickCase {
    QString label;
    std::vector<Microphones::Device> devices;
    bool lidClosed = false;
    std::optional<Microphones::Device> systemDefault;
    std::optional<Microphones::Device> expected;
};

const std::vector<MicPickCase>& micPickCases() {
    namespace T = Platform::TransportType;
    static const auto own = sample(1, "own", "Built-in Microphone", T::builtIn);
    static const auto headset = sample(2, "bt", u"Bexa\u2019s Bluetooth Headset"_qs, T::bluetooth);
    static const auto yeti = sample(3, "yeti", "Yeti Stereo Microphone", T::usb);
    static const auto cam = sample(4, "cam", "Logitech BRIO Webcam", T::usb);
    static const auto display = sample(5, "sd", "Studio Display Microphone", T::displayPort);
    static const auto interface = sample(6, "sc", "Scarlett 2i2 USB", T::usb);
    static const std::vector<MicPickCase> cases{
        {"lid open, headset on: this computer's mic", {own, headset}, false, headset, own},
        {"lid open, nothing else: this computer's mic", {own}, false, own, own},
        {"a USB mic plugged in wins", {own, headset, yeti}, false, headset, yeti},
        {"an audio interface wins", {own, headset, interface}, false, own, interface},
        {"lid open: this computer's mic over a webcam", {own, cam}, false, cam, own},
        {"lid open: this computer's mic over a monitor's", {own, display}, false, display, own},
        {"lid closed, headset on: the headset over a webcam",
         {own, headset, cam},
         true,
         cam,
         headset},
        {"lid closed: a USB mic still wins over a headset",
         {own, headset, yeti},
         true,
         headset,
         yeti},
        {"lid closed, no headset: the webcam", {own, cam}, true, cam, cam},
        {"lid closed, no headset: the monitor's mic", {own, display}, true, display, display},
        {"lid closed, nothing else: the system default", {own}, true, own, own},
    };
    return cases;
}

} // namespace

QString kindWord(const Microphones::Device& device) {
    if (device.isBuiltIn)
        return "built-in";
    if (device.isBluetooth)
        return "Bluetooth";
    if (!device.isWired)
        return "other";
    return device.isDedicated() ? "dedicated" : "wired";
}

QStringList deviceLines(const std::vector<Microphones::Device>& devices,
                        const std::optional<Microphones::Device>& systemDefault) {
    QStringList lines;
    for (const auto& device : devices) {
        const bool isDefault = systemDefault && systemDefault->id == device.id;
        lines << QString(isDefault ? "*" : " ") + " " + device.name + "  [" + kindWord(device) +
                     "]  " + device.uid;
    }
    return lines;
}

QString lidLine(const std::vector<Microphones::Device>& devices, bool lidClosed,
                const std::optional<Microphones::Device>& systemDefault) {
    const auto chosen = Microphones::automatic(devices, lidClosed, systemDefault);
    return QString("lid closed: ") + (lidClosed ? "true" : "false") +
           "; Automatic would use: " + (chosen ? chosen->name : "the system default");
}

int mics() {
    const auto systemDefault = Microphones::resolve(QString());
    for (const auto& line : deviceLines(Microphones::all(), systemDefault))
        printLine(line);
    const bool closed = Microphones::lidClosed();
    printLine(lidLine(Microphones::all(), closed, Microphones::resolve(QString())));
    return 0;
}

int micPickTest() {
    ModeReport report("MICPICKTEST");
    for (const auto& row : micPickCases()) {
        const auto picked = Microphones::automatic(row.devices, row.lidClosed, row.systemDefault);
        const bool passed =
            picked && row.expected ? picked->uid == row.expected->uid : !picked && !row.expected;
        report.check(passed, row.label, picked ? picked->name : "system default");
    }
    return report.finish();
}

Task<int> btReleaseTest(bool keep) {
    AudioRecorder::keepEngineForTest = keep;
    const auto output = Platform::audioHardware().defaultOutputDevice().value_or(0);
    printLine(rateLine("before", outputRate(output)));
    AudioRecorder recorder;
    try {
        co_await recorder.start(std::nullopt, 3);
    } catch (const AudioRecorder::StartFailure&) {
        // The rates are worth reading even without a recording.
    }
    co_await sleepFor(1);
    printLine(rateLine("recording", outputRate(output)));
    recorder.stop();
    int waited = 0;
    for (const int checkpoint : {1, 3, 6}) {
        co_await sleepFor(checkpoint - waited);
        waited = checkpoint;
        printLine(rateLine(QString::number(checkpoint) + " s after stop", outputRate(output)));
    }
    co_return 0;
}

Task<int> duckTest(bool crash) {
    // Without the device list there is no sound server to ask which output is in use.
    if (!Platform::audioHardware().devices()) {
        printLine("DUCK: couldn't reach the sound server, so no speakers were lowered  CHECK");
        co_return 1;
    }
    const auto speakers = SpeakerDucker::builtInSpeakers();
    if (!speakers) {
        printLine("DUCK: default output is not the built-in speakers (headphones/external): left "
                  "alone");
        co_return 0;
    }
    auto ducker = std::make_unique<SpeakerDucker>();
    const float before = SpeakerDucker::volume(*speakers).value_or(-1);
    ducker->duck();
    if (crash)
        co_return co_await crashAfterDuck(std::move(ducker), *speakers, before);
    co_return co_await duckCycles(std::move(ducker), *speakers, before);
}

} // namespace AudioModes
