#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Platform {

// 32-bit float, non-interleaved linear PCM.
struct AudioFormat {
    double sampleRate = 0;
    std::uint32_t channels = 0;

    bool isValid() const { return sampleRate > 0 && channels > 0; }
    bool operator==(const AudioFormat&) const = default;
};

// PCM samples in one format, one array per channel, with a fixed capacity in frames.
class PCMBuffer {
public:
    // Nothing when the format is not valid or the capacity is 0.
    static std::optional<PCMBuffer> make(AudioFormat format, std::uint32_t frameCapacity);

    const AudioFormat& format() const { return bufferFormat; }
    std::uint32_t frameCapacity() const { return capacity; }
    std::uint32_t frameLength() const { return length; }
    // At most the capacity.
    void setFrameLength(std::uint32_t frames);

    float* channel(std::uint32_t index) { return channelData[index].data(); }
    const float* channel(std::uint32_t index) const { return channelData[index].data(); }

private:
    PCMBuffer(AudioFormat format, std::uint32_t frameCapacity);

    AudioFormat bufferFormat;
    std::uint32_t capacity = 0;
    std::uint32_t length = 0;
    std::vector<std::vector<float>> channelData;
};

} // namespace Platform
