#include "Modes/SelfTests.h"
#include "Platform/AudioFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <sys/stat.h>

namespace {

// A WAVE file of `seconds` of a 440 Hz tone at half scale; the right channel, if any, in
// opposite phase when `opposite`.
QString writeTone(const QTemporaryDir& dir, const QString& name, std::uint32_t rate,
                  std::uint16_t channels, double seconds, bool opposite = false) {
    std::vector<float> samples;
    const auto frames = static_cast<std::size_t>(rate * seconds);
    for (std::size_t i = 0; i < frames; ++i) {
        const float value =
            0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * i / rate));
        samples.push_back(value);
        if (channels == 2)
            samples.push_back(opposite ? -value : value);
    }
    const QString path = dir.filePath(name);
    Platform::AudioFile::writeWav16(path, samples, rate, channels);
    return path;
}

float peak(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    float largest = 0;
    for (std::size_t i = from; i < to; ++i)
        largest = std::max(largest, std::abs(samples[i]));
    return largest;
}

TEST(LoadSamples, AnyRateAndChannelCountBecomesSixteenKilohertzMono) {
    QTemporaryDir dir;
    struct Case {
        std::uint32_t rate;
        std::uint16_t channels;
        bool opposite;
        float expectedPeak;
    };
    const std::vector<Case> cases{{48000, 2, false, 0.5f},
                                  {8000, 1, false, 0.5f},
                                  {22050, 1, false, 0.5f},
                                  {16000, 1, false, 0.5f},
                                  {48000, 2, true, 0.0f}};
    for (const auto& c : cases) {
        const QString path =
            writeTone(dir, QString("tone-%1-%2-%3.wav").arg(c.rate).arg(c.channels).arg(c.opposite),
                      c.rate, c.channels, 1.0, c.opposite);
        const auto samples = SelfTests::loadSamples(path);
        const std::string name = std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) +
                                 (c.opposite ? " opposite" : "");
        EXPECT_NEAR(static_cast<double>(samples.size()), 16000, 32) << name;
        EXPECT_LE(samples.size(), SelfTests::convertedCapacity(c.rate, c.rate)) << name;
        EXPECT_NEAR(peak(samples, 1000, 15000), c.expectedPeak, 0.01) << name;
    }
}

TEST(LoadSamples, TheOutputHoldsTheConvertedLengthAnd1024FramesMore) {
    EXPECT_EQ(SelfTests::convertedCapacity(48000, 48000), 17024u);
    EXPECT_EQ(SelfTests::convertedCapacity(8000, 8000), 17024u);
    EXPECT_EQ(SelfTests::convertedCapacity(22050, 22050), 17024u);
    EXPECT_EQ(SelfTests::convertedCapacity(1, 44100), 1024u);
    EXPECT_THROW(SelfTests::convertedCapacity(4294967295LL * 3, 16000), Platform::AudioFile::Error);
}

TEST(LoadSamples, FilesThatCannotBeReadThrowAndAnEmptyOneGivesNothing) {
    QTemporaryDir dir;
    EXPECT_THROW(SelfTests::loadSamples(dir.filePath("missing.wav")), Platform::AudioFile::Error);
    QFile text(dir.filePath("notes.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("these are words, not sound");
    text.close();
    EXPECT_THROW(SelfTests::loadSamples(text.fileName()), Platform::AudioFile::Error);
    const QString empty = writeTone(dir, "empty.wav", 44100, 1, 0);
    EXPECT_TRUE(SelfTests::loadSamples(empty).empty());
    // A pipe would hold the reader until something writes to it, and a device never ends.
    const QString pipe = dir.filePath("pipe.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = dir.filePath("zero.wav");
    QFile::link("/dev/zero", zero);
    for (const QString& path : {pipe, zero, dir.path()})
        EXPECT_THROW(SelfTests::loadSamples(path), Platform::AudioFile::Error)
            << path.toStdString();
}

} // namespace
