#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The test tools' shared audio operations.
namespace Bench {

// `samples` with seeded synthetic room noise added, its root-mean-square level `snrDB` decibels
// below the clip's own (both measured over the whole clip). The same samples, ratio and seed
// always give the same result; silence (power 0) comes back unchanged.
std::vector<float> addNoise(const std::vector<float>& samples, float snrDB, std::uint64_t seed);

// Stores a clip as `base`.wav (16 kHz mono 16-bit PCM) and its reference text as `base`.txt
// (UTF-8, written atomically). The text is written even when the audio could not be; true only
// when both files were written.
bool write(const std::vector<float>& samples, const QString& text, const QString& base);

} // namespace Bench
