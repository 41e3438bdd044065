/*
 * Checks resampling by measurement: a stereo 48 kHz tone goes through a converter in small chunks,
 * and the length and RMS level of the 16 kHz mono result are compared with what the tone should
 * give. The converter pulls its input through a callback that says whether data is ready, absent
 * for now or finished. One converter serves the whole tone, because samples held back from one
 * chunk come out with later ones or in the final drain.
 */
#include "Platform/AudioConverter.h"
#include "Tone.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <utility>

namespace {

TEST(AudioConverter, RefusesFormatsWithoutRateOrChannels) {
    EXPECT_EQ(Platform::AudioConverter::make({0, 1}, {16000, 1}), nullptr);
    EXPECT_EQ(Platform::AudioConverter::make({48000, 1}, {16000, 0}), nullptr);
    EXPECT_NE(Platform::AudioConverter::make({48000, 2}, {16000, 1}), nullptr);
}

// Converts one second of a tone from 48 kHz stereo to 16 kHz mono in 512-frame chunks, then
// drains what the filter holds back.
std::vector<float> convertTone(double frequency) {
    auto converter = Platform::AudioConverter::make({48000, 2}, {16000, 1});
    auto chunk = Platform::PCMBuffer::make({48000, 2}, 512);
    auto output = Platform::PCMBuffer::make({16000, 1}, 4096);
    std::vector<float> converted;
    using Input = Platform::AudioConverter::InputStatus;
    // 512 does not divide 48000: 93 full chunks cover 47616 frames and the last one carries 384.
    for (std::size_t start = 0; start < 48000; start += 512) {
        const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(512, 48000 - start));
        chunk->setFrameLength(frames);
        const auto tone = sine(frames, 48000, frequency, 0.5, start);
        std::copy(tone.begin(), tone.end(), chunk->channel(0));
        std::copy(tone.begin(), tone.end(), chunk->channel(1));
        bool handedOver = false;
        converter->convert(*output,
                           [&](std::uint32_t, Input& status) -> const Platform::PCMBuffer* {
                               // Read the flag before std::exchange sets it: the first request
                               // gets the chunk with haveData, a further one null with noDataNow,
                               // so no chunk is fed twice.
                               status = handedOver ? Input::noDataNow : Input::haveData;
                               return std::exchange(handedOver, true) ? nullptr : &*chunk;
                           });
        converted.insert(converted.end(), output->channel(0),
                         output->channel(0) + output->frameLength());
    }
    while (converter->convert(*output, [](std::uint32_t, Input& status) {
        status = Input::endOfStream;
        return static_cast<const Platform::PCMBuffer*>(nullptr);
    }) == Platform::AudioConverter::OutputStatus::haveData)
        converted.insert(converted.end(), output->channel(0),
                         output->channel(0) + output->frameLength());
    return converted;
}

// An empty vector gives 0/0, a NaN, which fails both level checks instead of passing as silence.
double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (const float sample : samples)
        sum += static_cast<double>(sample) * sample;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(AudioConverter, KeepsATonesLevelAndFiltersOutOnePastTheNewNyquist) {
    const auto speech = convertTone(1000);
    EXPECT_EQ(speech.size(), 16000U) << "nothing is lost or made up";
    EXPECT_NEAR(rms(speech), 0.5 / std::sqrt(2.0), 0.005);
    // 10 kHz cannot be held at 16 kHz; without a low-pass filter it would fold down to 6 kHz at
    // its full level.
    const auto tooHigh = convertTone(10000);
    EXPECT_EQ(tooHigh.size(), 16000U);
    EXPECT_LT(rms(tooHigh), 0.005);
}

} // namespace
