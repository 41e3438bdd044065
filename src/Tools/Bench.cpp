/*
 * Makes noisy test clips and stores clips with their reference text. The noise is generated for
 * the clip's length, scaled by the measured power of both signals and added sample by sample; the
 * sum is not limited to any range here.
 */
#include "Tools/Bench.h"

#include "Platform/AudioFile.h"

#include <QSaveFile>
#include <cmath>

namespace Bench {

namespace {

// Xorshift with the shift triple 13, 7, 17.
std::uint64_t advance(std::uint64_t x) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
}

// White noise with three one-pole low-passes added: a soft, rumbling room rather than hiss.
std::vector<float> roomNoise(std::size_t count, std::uint64_t seed) {
    std::vector<float> noise(count);
    // Shifts and exclusive-or turn 0 into 0 for good, so the added constant keeps seed 0 from
    // giving a constant signal.
    std::uint64_t x = seed + 0x9E3779B97F4A7C15ULL;
    float a = 0, b = 0, c = 0;
    for (std::size_t i = 0; i < count; ++i) {
        x = advance(x);
        // The remainder runs from 0 to 19999, which gives values from -1 to just under 1.
        const float w = static_cast<float>(x % 20000) / 10000.0f - 1.0f;
        a = a * 0.95f + 0.048056f * w;
        b = b * 0.985f + 0.032534f * w;
        c = c * 0.997f + w * 0.029591f;
        noise[i] = w * 0.1848f + (a + (c + b));
    }
    return noise;
}

float power(const std::vector<float>& samples) {
    if (samples.empty())
        return 0;
    float sum = 0;
    for (float sample : samples)
        sum += sample * sample;
    return sum / static_cast<float>(samples.size());
}

} // namespace

std::vector<float> addNoise(const std::vector<float>& samples, float snrDB, std::uint64_t seed) {
    const auto noise = roomNoise(samples.size(), seed);
    // With a clip level of 0.1, a noise level of 0.5 and 20 dB, the gain is 0.1 / 0.5 / 10 = 0.02,
    // which puts the noise at 0.01. The floor prevents division by zero for an empty clip.
    const float gain = std::sqrt(power(samples)) / std::max(std::sqrt(power(noise)), 0.000000001f) /
                       std::pow(10.0f, snrDB / 20.0f);
    std::vector<float> result(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        result[i] = samples[i] + gain * noise[i];
    return result;
}

bool write(const std::vector<float>& samples, const QString& text, const QString& base) {
    bool audio = true;
    try {
        Platform::AudioFile::writeWav16(base + ".wav", samples, 16000);
    } catch (const Platform::AudioFile::Error&) {
        audio = false;
    }
    QSaveFile file(base + ".txt");
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    // The commit stands first so that it runs whatever the flags say; a failed audio file must not
    // hold back the text.
    return file.commit() && written && audio;
}

} // namespace Bench
