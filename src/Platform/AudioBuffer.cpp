/*
 * Creates sample buffers whose format and capacity are checked first, and keeps their length
 * within that capacity.
 */
#include "Platform/AudioBuffer.h"

#include <algorithm>

namespace Platform {

std::optional<PCMBuffer> PCMBuffer::make(AudioFormat format, std::uint32_t frameCapacity) {
    if (!format.isValid() || frameCapacity == 0)
        return std::nullopt;
    return PCMBuffer(format, frameCapacity);
}

PCMBuffer::PCMBuffer(AudioFormat format, std::uint32_t frameCapacity)
    : bufferFormat(format), capacity(frameCapacity),
      channelData(format.channels, std::vector<float>(frameCapacity, 0.0F)) {}

void PCMBuffer::setFrameLength(std::uint32_t frames) {
    // With a capacity of 512, asking for 600 frames gives 512, so the length never passes the
    // channel arrays.
    length = std::min(frames, capacity);
}

} // namespace Platform
