#include "Platform/AudioConverter.h"

#include <algorithm>
#include <cmath>

namespace Platform {

std::unique_ptr<AudioConverter> AudioConverter::make(AudioFormat from, AudioFormat to) {
    if (!from.isValid() || !to.isValid())
        return nullptr;
    return std::unique_ptr<AudioConverter>(new AudioConverter(from, to));
}

AudioConverter::AudioConverter(AudioFormat from, AudioFormat to)
    : from(from), to(to), step(from.sampleRate / to.sampleRate) {}

AudioConverter::OutputStatus AudioConverter::convert(PCMBuffer& output, const InputBlock& input) {
    if (output.format() != to)
        return OutputStatus::error;
    output.setFrameLength(0);
    while (output.frameLength() < output.frameCapacity()) {
        const auto wanted = static_cast<std::uint32_t>(
            std::ceil((output.frameCapacity() - output.frameLength()) * step));
        InputStatus status = InputStatus::noDataNow;
        const PCMBuffer* chunk = input(wanted, status);
        if (status == InputStatus::endOfStream)
            return output.frameLength() > 0 ? OutputStatus::haveData : OutputStatus::endOfStream;
        if (status != InputStatus::haveData || !chunk)
            break;
        if (chunk->format() != from)
            return OutputStatus::error;
        append(*chunk, output);
    }
    return output.frameLength() > 0 ? OutputStatus::haveData : OutputStatus::inputRanDry;
}

// Channels are averaged; the rate changes by linear interpolation between neighbouring
// frames. The last frame of each chunk is carried into the next, so chunk edges interpolate
// like any other pair of frames.
void AudioConverter::append(const PCMBuffer& chunk, PCMBuffer& output) {
    const std::uint32_t frames = chunk.frameLength();
    if (frames == 0)
        return;
    mono.resize(frames + 1);
    const std::uint32_t offset = hasCarry ? 1 : 0;
    if (hasCarry)
        mono[0] = carry;
    const float scale = 1.0F / static_cast<float>(from.channels);
    for (std::uint32_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (std::uint32_t c = 0; c < from.channels; ++c)
            sum += chunk.channel(c)[i];
        mono[offset + i] = from.channels == 1 ? sum : sum * scale;
    }
    const std::size_t count = frames + offset;
    const double last = static_cast<double>(count - 1);
    std::uint32_t written = output.frameLength();
    float* out = output.channel(0);
    while (position <= last && written < output.frameCapacity()) {
        const auto index = static_cast<std::size_t>(position);
        const float fraction = static_cast<float>(position - static_cast<double>(index));
        const float next = index + 1 < count ? mono[index + 1] : mono[index];
        out[written++] = mono[index] + (next - mono[index]) * fraction;
        position += step;
    }
    for (std::uint32_t c = 1; c < to.channels; ++c)
        std::copy(out + output.frameLength(), out + written,
                  output.channel(c) + output.frameLength());
    output.setFrameLength(written);
    position = std::max(0.0, position - last);
    carry = mono[count - 1];
    hasCarry = true;
}

} // namespace Platform
