#include "Dictation/Microphones.h"
#include "Modes/AudioModes.h"
#include "QtPrinters.h"
#include "SimMicrophones.h"
#include "SpeakerDuckerFixture.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using Microphones::Device;
namespace T = Platform::TransportType;

namespace {

Device device(Platform::AudioDeviceID id, const QString& name, std::uint32_t transport) {
    Device d;
    d.id = id;
    d.uid = QString("uid-%1").arg(id);
    d.name = name;
    return Microphones::withTransport(d, transport);
}

class AudioModesTest : public SimMicrophones {};

TEST_F(AudioModesTest, TheMicsListingMarksTheDefaultAndNamesTheChoice) {
    addInput(1, "Built-in Microphone", T::builtIn);
    addInput(2, "Yeti Stereo Microphone", T::usb);
    addInput(3, "Studio Display Microphone", T::displayPort);
    const auto devices = Microphones::all();
    EXPECT_EQ(AudioModes::deviceLines(devices, devices[0]),
              QStringList({"* Built-in Microphone  [built-in]  uid-1",
                           "  Yeti Stereo Microphone  [dedicated]  uid-2",
                           "  Studio Display Microphone  [wired]  uid-3"}));
    EXPECT_EQ(AudioModes::deviceLines(devices, std::nullopt).first(),
              "  Built-in Microphone  [built-in]  uid-1");
    EXPECT_EQ(AudioModes::lidLine(devices, true, devices[0]),
              "lid closed: true; Automatic would use: Yeti Stereo Microphone");
    EXPECT_EQ(AudioModes::lidLine({}, false, std::nullopt),
              "lid closed: false; Automatic would use: the system default");
}

TEST(MicrophoneKinds, DedicatedMeansWiredAndNotNamedLikeACameraOrScreen) {
    struct Case {
        QString name;
        std::uint32_t transport;
        bool dedicated;
        QString kind;
    };
    const Case cases[] = {
        {"Yeti Stereo Microphone", T::usb, true, "dedicated"},
        {"Scarlett 2i2 USB", T::usb, true, "dedicated"},
        {"Logitech BRIO Webcam", T::usb, false, "wired"},
        {"HD Pro CAM", T::usb, false, "wired"},
        {"FaceTime HD Camera", T::usb, false, "wired"},
        {"CalDigit Dock Audio", T::thunderbolt, false, "wired"},
        {"Camtasia Mic", T::usb, true, "dedicated"}, // "cam" inside a longer word
        {"Studio Display Microphone", T::displayPort, false, "wired"},
        {"LG Monitor Audio", T::hdmi, false, "wired"},
        {"Bexa's AirPods Pro", T::bluetooth, false, "Bluetooth"},
        {"MacBook Pro Microphone", T::builtIn, false, "built-in"},
        {"Loopback Audio", T::virtualDevice, false, "other"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Device d = device(1, c.name, c.transport);
        EXPECT_EQ(d.isDedicated(), c.dedicated);
        EXPECT_EQ(AudioModes::kindWord(d), c.kind);
    }
}

class AudioModesDuckTest : public SpeakerDuckerFixture {};

// "--ducktest" ends with status 1 when one of its verdicts is CHECK, so a script sees what a
// person reads. On a busy machine, where the fades' timers run late and the volume written
// reaches the speakers late, it waits for the speakers to come back rather than judging them
// while they still are on their way. Its last verdict is the fade back giving way to a volume
// set meanwhile: where writes land that late, the fade's writes still on their way bury the
// change, and the verdict says so. A volume set by hand during the test, whenever it comes, is
// the volume the test leaves: it says so and ends. A volume it could not read, as while the
// audio server restarts, is no duck seen, and a sound server it cannot reach is no test passed.
TEST_F(AudioModesDuckTest, TheDuckModesStatusFollowsItsVerdicts) {
    using Hardware = LateSpeakers;
    struct Case {
        const char* label;
        std::function<void(Hardware&)> arrange;
        double byHandAt; // seconds into the test
        std::optional<float> byHand;
        QStringList verdicts;
        int status;
        float finalVolume;
        // When the speakers' volume cannot be read, in seconds into the test.
        std::optional<std::pair<double, double>> unreadable = {};
    };
    const Case cases[] = {
        {"the built-in speakers", {}, 0, {}, {"OK", "OK", "OK"}, 0, 0.8F},
        {"muted, so nothing is lowered",
         [](Hardware& h) { h.device(speakerId)->outputMute = true; },
         0,
         {},
         {"CHECK", "OK", "CHECK"},
         1,
         0.8F},
        {"set by hand while lowered in the first check",
         {},
         0.3,
         0.5F,
         {"CHECK", "CHECK"},
         1,
         0.5F},
        // Between the second quick duck's fade and its restore.
        {"turned up by hand during the quick dictations",
         {},
         1.31,
         1.0F,
         {"OK", "CHECK", "CHECK"},
         1,
         1.0F},
        {"set by hand while lowered in the last check",
         {},
         2.4,
         0.5F,
         {"OK", "OK", "CHECK"},
         1,
         0.5F},
        {"timers running late",
         [this](Hardware&) { clock->lateness = 0.03; },
         0,
         {},
         {"OK", "OK", "OK"},
         0,
         0.8F},
        {"a busy machine",
         [this](Hardware& h) {
             h.writeDelay = 0.15;
             clock->lateness = 0.03;
         },
         0,
         {},
         {"OK", "OK", "CHECK"},
         1,
         0.8F},
        {"the audio server restarted while lowered",
         {},
         0,
         {},
         {"CHECK", "OK", "OK"},
         1,
         0.8F,
         std::pair{0.3, 0.45}},
        {"no sound server reached",
         [](Hardware& h) {
             h.listReadable = false;
             h.defaultOutput.reset();
         },
         0,
         {},
         {"CHECK"},
         1,
         0.8F},
        {"headphones, left alone",
         [](Hardware& h) {
             h.device(speakerId)->outputDataSource = Platform::DataSource::headphones;
         },
         0,
         {},
         {},
         0,
         0.8F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        if (c.arrange)
            c.arrange(*hardware);
        std::optional<int> status;
        testing::internal::CaptureStdout();
        spawn(AudioModes::duckTest(false), [&](Outcome<int> outcome) { status = outcome.take(); });
        if (c.byHand) {
            clock->advance(c.byHandAt);
            setVolume(*c.byHand);
        }
        if (c.unreadable) {
            clock->advance(c.unreadable->first);
            speakers().outputVolume.reset();
            clock->advance(c.unreadable->second - c.unreadable->first);
            setVolume(0.8F);
        }
        clock->advance(10);
        const QStringList lines =
            QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n');
        QStringList verdicts;
        for (const QString& line : lines)
            if (line.startsWith("DUCK: ") && !line.contains("left alone"))
                verdicts << line.section(' ', -1);
        EXPECT_EQ(verdicts, c.verdicts) << lines.join('\n').toStdString();
        EXPECT_EQ(status, c.status) << lines.join(QChar(10)).toStdString();
        EXPECT_NEAR(volume(), c.finalVolume, 0.005) << lines.join('\n').toStdString();
    }
}

} // namespace
