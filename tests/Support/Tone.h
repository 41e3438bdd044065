#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

constexpr double pi = 3.14159265358979323846;

// `frames` samples of a sine wave at `frequency` sampled at `rate`, from frame `startFrame` on.
inline std::vector<float> sine(std::size_t frames, double rate, double frequency, double amplitude,
                               std::size_t startFrame = 0) {
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] =
            static_cast<float>(amplitude * std::sin(2 * pi * frequency * (startFrame + i) / rate));
    return samples;
}
