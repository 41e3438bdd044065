/*
 * Tests the two helpers that make benchmark clips: one mixes seeded noise into samples at a given
 * ratio, the other stores a clip with its text. The noise tests subtract the clip from the mix and
 * examine the remainder for loudness, repeatability and shape. The storage tests read the files
 * back, and block one of the two paths with a folder to see what is reported.
 */
#include "Modes/SelfTests.h"
#include "Tools/Bench.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

// A 300 Hz sine at 16000 samples a second; 1600 samples hold exactly 30 periods.
std::vector<float> tone(std::size_t count, float amplitude) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] =
            amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * 300 * i / 16000));
    return samples;
}

double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float sample : samples)
        sum += static_cast<double>(sample) * sample;
    // Needs at least one sample, as it divides by their number.
    return std::sqrt(sum / samples.size());
}

std::vector<float> added(const std::vector<float>& mixed, const std::vector<float>& clip) {
    // Takes its length from the mix, so the clip must be at least as long.
    std::vector<float> noise(mixed.size());
    for (std::size_t i = 0; i < mixed.size(); ++i)
        noise[i] = mixed[i] - clip[i];
    return noise;
}

TEST(BenchNoise, NothingAndSilenceComeBackUnchanged) {
    EXPECT_TRUE(Bench::addNoise({}, 0, 7).empty());
    const std::vector<float> silence(800, 0.0f);
    // The noise is set relative to the clip's loudness, and for silence that is zero.
    EXPECT_EQ(Bench::addNoise(silence, 0, 7), silence);
}

TEST(BenchNoise, TheAddedNoiseSitsTheRatioBelowTheClip) {
    const auto clip = tone(16000, 0.3f);
    // The expected ratio of amplitudes is 10 to the power of snr / 20: 10 dB gives about 3.16, and
    // -6 dB about 0.5, noise twice as loud as the clip.
    for (const auto& [snr, ratio] : {std::pair{0.0f, 1.0},
                                     {10.0f, std::pow(10.0, 0.5)},
                                     {20.0f, 10.0},
                                     {-6.0f, std::pow(10.0, -0.3)}}) {
        const auto noise = added(Bench::addNoise(clip, snr, 42), clip);
        EXPECT_NEAR(rms(clip) / rms(noise), ratio, ratio * 0.001) << snr << " dB";
    }
}

TEST(BenchNoise, TheSameSeedGivesTheSameNoiseAndAnotherSeedOther) {
    const auto clip = tone(4000, 0.2f);
    const auto first = Bench::addNoise(clip, 10, 1);
    EXPECT_EQ(first, Bench::addNoise(clip, 10, 1));
    const auto other = Bench::addNoise(clip, 10, 2);
    EXPECT_NE(first, other);
    // Another seed changes the values but not the loudness, within a thousandth.
    EXPECT_NEAR(rms(added(first, clip)), rms(added(other, clip)), rms(added(first, clip)) * 1e-3);
    EXPECT_EQ(clip, tone(4000, 0.2f));
}

// The shape of the noise, whatever its gain: every sample over the first.
std::vector<double> shape(const std::vector<float>& noise) {
    // Dividing by the first sample cancels the gain, so that sample must not be zero.
    std::vector<double> ratios;
    for (float value : noise)
        ratios.push_back(value / noise[0]);
    return ratios;
}

TEST(BenchNoise, SeedZeroStartsWithItsKnownWhiteValues) {
    // The room noise from white values w: three low-passes added to a share of w.
    std::vector<double> expected;
    // The filters start empty. The first value -0.7011 thus gives -0.1296 - 0.0337 - 0.0228 -
    // 0.0207, about -0.2068.
    double a = 0, b = 0, c = 0;
    for (double w : {-0.7011, 0.9574, 0.5030}) {
        a = a * 0.95 + 0.048056 * w;
        b = b * 0.985 + 0.032534 * w;
        c = c * 0.997 + w * 0.029591;
        expected.push_back(w * 0.1848 + a + b + c);
    }
    const std::vector<float> clip{0.1f, 0.1f, 0.1f};
    const auto got = shape(added(Bench::addNoise(clip, 0, 0), clip));
    const auto want = shape({static_cast<float>(expected[0]), static_cast<float>(expected[1]),
                             static_cast<float>(expected[2])});
    // The first ratio is 1 by construction, so only the other two test the filters.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], 1e-4) << i;
}

TEST(BenchNoise, ASeedThatZeroesTheGeneratorGivesASteadyNegativeDrift) {
    const std::vector<float> clip(2000, 0.05f);
    const auto noise = added(Bench::addNoise(clip, 0, 0x61C8864680B583EBULL), clip);
    for (std::size_t i = 0; i < noise.size(); ++i) {
        ASSERT_TRUE(std::isfinite(noise[i]));
        ASSERT_LT(noise[i], 0.0f) << i;
        // With one constant negative input, the low-passes sink towards a limit and never turn
        // back. The small allowance covers float rounding from subtracting the clip.
        if (i > 0) {
            ASSERT_LE(noise[i], noise[i - 1] + 1e-7f) << i;
        }
    }
    EXPECT_EQ(noise, added(Bench::addNoise(clip, 0, 0x61C8864680B583EBULL), clip));
}

TEST(BenchWrite, AClipIsStoredAsSixteenKilohertzWaveWithItsTextBeside) {
    QTemporaryDir dir;
    const QString base = dir.filePath("slt-0-clean");
    std::vector<float> clip = tone(1600, 0.5f);
    clip[10] = 1.7f; // beyond full scale: clipped, not wrapped
    // An earlier, shorter clip under the same name, so the second write has to replace both files.
    EXPECT_TRUE(Bench::write({0.25f, 0.25f}, "old", base));
    EXPECT_TRUE(Bench::write(clip, "It’s déjà vu", base));

    const auto read = SelfTests::loadSamples(base + ".wav");
    ASSERT_EQ(read.size(), clip.size());
    EXPECT_NEAR(read[10], 1.0f, 1e-3);
    // Starts beyond the altered sample 10 and allows two 16-bit steps of rounding.
    for (std::size_t i = 20; i < clip.size(); ++i)
        ASSERT_NEAR(read[i], clip[i], 1.0 / 16384) << i;
    QFile text(base + ".txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), QString("It’s déjà vu").toUtf8());
}

TEST(BenchWrite, TheTextIsWrittenEvenWhenTheAudioCannotBe) {
    QTemporaryDir dir;
    const QString base = dir.filePath("clip");
    QDir().mkpath(base + ".wav"); // a folder where the audio should go
    // The result covers both files: a failed wave gives false although the text was stored.
    EXPECT_FALSE(Bench::write(tone(160, 0.1f), "kept", base));
    QFile text(base + ".txt");
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.readAll(), "kept");
}

TEST(BenchWrite, AClipWhoseTextCannotBeWrittenIsNotReportedWritten) {
    QTemporaryDir dir;
    const QString base = dir.filePath("clip");
    // The reverse case: the folder blocks the text while the audio path is free.
    QDir().mkpath(base + ".txt");
    EXPECT_FALSE(Bench::write(tone(160, 0.1f), "lost", base));
}

} // namespace
