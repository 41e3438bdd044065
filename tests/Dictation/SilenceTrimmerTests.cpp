#include "Dictation/SilenceTrimmer.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using SilenceTrimmer::Range;
using SilenceTrimmer::speechRange;

namespace {

constexpr std::size_t frame = 320;
constexpr double pi = 3.14159265358979323846;

// A recording of `frames` 20 ms frames: quiet noise everywhere, a 440 Hz tone of `loudness` over
// the frames [from, to).
std::vector<float> recording(std::size_t frames, std::size_t from, std::size_t to,
                             float loudness = 0.3F, float noise = 0.001F, std::size_t extra = 0) {
    std::vector<float> samples(frames * frame + extra);
    unsigned seed = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        const float hiss = noise * (static_cast<float>((seed >> 16) & 0x7FFF) / 16384.0F - 1.0F);
        const std::size_t f = i / frame;
        const float tone = f >= from && f < to
                               ? loudness * static_cast<float>(std::sin(2 * pi * 440 * i / 16000.0))
                               : 0.0F;
        samples[i] = hiss + tone;
    }
    return samples;
}

std::optional<Range> range(std::size_t start, std::size_t end) {
    return Range{start, end};
}

TEST(SilenceTrimmer, ShortRecordingsComeBackWholeWithoutMeasuring) {
    EXPECT_EQ(speechRange(std::vector<float>{}), range(0, 0));
    EXPECT_EQ(speechRange(std::vector<float>(1599, 0.0F)), range(0, 1599));
    EXPECT_EQ(speechRange(std::vector<float>(1599, 0.9F)), range(0, 1599));
}

TEST(SilenceTrimmer, SilenceAndQuietRecordingsHoldNoSpeech) {
    EXPECT_EQ(speechRange(std::vector<float>(1600, 0.0F)), std::nullopt);
    EXPECT_EQ(speechRange(std::vector<float>(16000, 0.0F)), std::nullopt);
    // Shaped like speech, but its loudest frames stay under the floor.
    EXPECT_EQ(speechRange(recording(200, 50, 120, 0.0009F, 0.0F)), std::nullopt);
    // Steady noise with nothing louder: three times the noise is not below the peak.
    EXPECT_EQ(speechRange(recording(200, 0, 0, 0, 0.2F)), std::nullopt);
}

TEST(SilenceTrimmer, SpeechGetsMarginsInsideTheRecording) {
    struct Case {
        const char* label;
        std::size_t frames, from, to, extra;
        std::optional<Range> expected;
    };
    const Case cases[] = {
        {"speech in the middle", 200, 50, 120, 0, range(50 * frame - 4800, 120 * frame + 8000)},
        {"speech from the very start", 200, 0, 60, 0, range(0, 60 * frame + 8000)},
        {"speech starting inside the first 0.3 s", 200, 10, 60, 0, range(0, 60 * frame + 8000)},
        {"speech to the very end", 200, 100, 200, 0, range(100 * frame - 4800, 200 * frame)},
        {"speech ending inside the last 0.5 s", 200, 100, 190, 0,
         range(100 * frame - 4800, 200 * frame)},
        // The unmeasured tail of 100 samples still falls inside the end margin.
        {"a partial last frame", 200, 100, 200, 100, range(100 * frame - 4800, 200 * frame + 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(speechRange(recording(c.frames, c.from, c.to, 0.3F, 0.001F, c.extra)),
                  c.expected);
    }
}

TEST(SilenceTrimmer, OneLoudFrameIsAClickButTwoAreSpeech) {
    // Under a second long, so no top frame is skipped when the peak is taken.
    EXPECT_EQ(speechRange(recording(40, 20, 21)), std::nullopt);
    EXPECT_EQ(speechRange(recording(40, 20, 22)), range(20 * frame - 4800, 40 * frame));
}

TEST(SilenceTrimmer, TheLoudestFramesOfEachSecondDoNotSetThePeak) {
    // Four seconds of quiet speech and one loud click frame: the click is one of the top frames
    // skipped, so the quiet speech is still found; the click alone is never a counting pair.
    auto samples = recording(200, 40, 160, 0.05F);
    for (std::size_t i = 10 * frame; i < 11 * frame; ++i)
        samples[i] = 0.9F;
    EXPECT_EQ(speechRange(samples), range(40 * frame - 4800, 160 * frame + 8000));
}

} // namespace
