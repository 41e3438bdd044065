/*
 * Finds the speech in a recording by loudness. speechRange reduces the samples to one level per
 * frame, takes a limit from the recording's own quiet and loud frames, and keeps everything from
 * the first to the last loud pair, plus margins.
 */
#include "Dictation/SilenceTrimmer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace SilenceTrimmer {

namespace {

constexpr std::size_t frameSize = 320;   // 20 ms
constexpr std::size_t shortest = 1600;   // 0.1 s
constexpr std::size_t leadMargin = 4800; // 0.3 s
constexpr float floorLevel = 0.0008F;

std::vector<float> frameLevels(std::span<const float> samples) {
    // Whole frames only: up to 319 samples at the end are not measured.
    std::vector<float> levels(samples.size() / frameSize);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        float sum = 0;
        for (float sample : samples.subspan(i * frameSize, frameSize))
            sum += sample * sample;
        levels[i] = std::sqrt(sum / static_cast<float>(frameSize));
    }
    return levels;
}

// The level a frame must pass to count as speech; nothing when the recording is all silence.
std::optional<float> threshold(const std::vector<float>& levels, std::size_t n) {
    std::vector<float> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    // Ranks, not extremes, so a few odd frames do not decide: 10 s gives 500 frames, with noise at
    // index 50 and peak at 489.
    const float noise = sorted[n / 3200];
    const float peak = sorted[sorted.size() - n / 16000 - 1];
    const float level = std::max(3 * noise, 0.08F * peak);
    if (level <= floorLevel)
        return peak > floorLevel ? std::optional(floorLevel) : std::nullopt;
    // The sound is too even for any part to stand out.
    if (level >= peak)
        return std::nullopt;
    return level;
}

} // namespace

std::optional<Range> speechRange(std::span<const float> samples) {
    const std::size_t n = samples.size();
    if (n < shortest)
        return Range{0, n};
    const auto levels = frameLevels(samples);
    const auto limit = threshold(levels, n);
    if (!limit)
        return std::nullopt;
    std::optional<std::size_t> first;
    std::size_t last = 0;
    // Two loud neighbours are needed, so a lone 20 ms click is ignored.
    for (std::size_t i = 0; i + 1 < levels.size(); ++i)
        if (levels[i] > *limit && levels[i + 1] > *limit) {
            if (!first)
                first = i;
            last = i + 1;
        }
    if (!first)
        return std::nullopt;
    const std::size_t loudStart = *first * frameSize;
    // Compared first because the subtraction is unsigned and would wrap around.
    const std::size_t start = loudStart > leadMargin ? loudStart - leadMargin : 0;
    const std::size_t end = std::min((last + 1) * frameSize + trailMargin, n);
    return Range{start, end};
}

} // namespace SilenceTrimmer
