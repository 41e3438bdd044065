#pragma once

#include <cstddef>
#include <optional>
#include <span>

// Finds the stretch of a 16 kHz mono recording that holds speech, so leading and trailing
// silence is not sent to recognition.
namespace SilenceTrimmer {

// A half-open range of sample indices.
struct Range {
    std::size_t start = 0;
    std::size_t end = 0;

    std::size_t size() const { return end - start; }
    bool operator==(const Range&) const = default;
};

// The quiet kept after the last loud frame, 0.5 s.
inline constexpr std::size_t trailMargin = 8000;

// The range that holds speech, with margins; nothing when the recording is only silence.
// Recordings shorter than 0.1 s are returned whole.
std::optional<Range> speechRange(std::span<const float> samples);

} // namespace SilenceTrimmer
