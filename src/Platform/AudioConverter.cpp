#include "Platform/AudioConverter.h"

#include <algorithm>
#include <cmath>
#include <soxr.h>

namespace Platform {

std::unique_ptr<AudioConverter> AudioConverter::make(AudioFormat from, AudioFormat to) {
    if (!from.isValid() || !to.isValid())
        return nullptr;
    Resampler resampler(nullptr, soxr_delete);
    if (from.sampleRate != to.sampleRate) {
        soxr_error_t error = nullptr;
        // soxr's default quality, as audio files are converted.
        resampler.reset(
            soxr_create(from.sampleRate, to.sampleRate, 1, &error, nullptr, nullptr, nullptr));
        if (error || !resampler)
            return nullptr;
    }
    return std::unique_ptr<AudioConverter>(new AudioConverter(from, to, std::move(resampler)));
}

AudioConverter::AudioConverter(AudioFormat from, AudioFormat to, Resampler resampler)
    : from(from), to(to), resampler(std::move(resampler)) {}

// Input is asked for at least once even when held-back output alone would fill the output, so
// no chunk is left untaken.
AudioConverter::OutputStatus AudioConverter::convert(PCMBuffer& output, const InputBlock& input) {
    if (output.format() != to)
        return OutputStatus::error;
    output.setFrameLength(0);
    bool dry = false;
    do {
        if (!ended) {
            const auto wanted = static_cast<std::uint32_t>(std::ceil(
                (output.frameCapacity() - output.frameLength()) * from.sampleRate / to.sampleRate));
            InputStatus status = InputStatus::noDataNow;
            const PCMBuffer* chunk = input(wanted, status);
            if (status == InputStatus::endOfStream)
                ended = true;
            else if (status != InputStatus::haveData || !chunk)
                dry = true;
            else if (chunk->format() != from)
                return OutputStatus::error;
            else
                mixDown(*chunk);
        }
        if (!resample(output, ended))
            return OutputStatus::error;
    } while (!dry && !ended && output.frameLength() < output.frameCapacity());
    if (output.frameLength() > 0)
        return OutputStatus::haveData;
    return ended ? OutputStatus::endOfStream : OutputStatus::inputRanDry;
}

void AudioConverter::reset() {
    if (resampler)
        soxr_clear(resampler.get());
    pending.clear();
    ended = false;
}

// Channels are averaged.
void AudioConverter::mixDown(const PCMBuffer& chunk) {
    const std::uint32_t frames = chunk.frameLength();
    const std::size_t start = pending.size();
    pending.resize(start + frames);
    const float scale = 1.0F / static_cast<float>(from.channels);
    for (std::uint32_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (std::uint32_t c = 0; c < from.channels; ++c)
            sum += chunk.channel(c)[i];
        pending[start + i] = from.channels == 1 ? sum : sum * scale;
    }
}

// Moves what it can of the pending input into the output's free space; once the stream has
// ended and the pending input is all taken, what the filter still holds follows. False when the
// resampler fails.
bool AudioConverter::resample(PCMBuffer& output, bool ending) {
    const std::uint32_t start = output.frameLength();
    float* out = output.channel(0) + start;
    const std::size_t space = output.frameCapacity() - start;
    std::size_t taken = 0;
    std::size_t made = 0;
    soxr_error_t error = nullptr;
    if (!resampler) {
        taken = made = std::min(space, pending.size());
        std::copy_n(pending.begin(), made, out);
    } else if (!ending || !pending.empty()) {
        // No input is never a null pointer, which would end the stream.
        static const float none = 0;
        error = soxr_process(resampler.get(), pending.empty() ? &none : pending.data(),
                             pending.size(), &taken, out, space, &made);
    }
    if (resampler && !error && ending && taken == pending.size() && made < space) {
        std::size_t flushed = 0;
        error =
            soxr_process(resampler.get(), nullptr, 0, nullptr, out + made, space - made, &flushed);
        made += flushed;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(taken));
    for (std::uint32_t c = 1; c < to.channels; ++c)
        std::copy_n(out, made, output.channel(c) + start);
    output.setFrameLength(start + static_cast<std::uint32_t>(made));
    return !error;
}

} // namespace Platform
