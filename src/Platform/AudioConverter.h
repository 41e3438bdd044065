#pragma once

#include "Platform/AudioBuffer.h"

#include <functional>
#include <memory>
#include <vector>

struct soxr;

namespace Platform {

// Converts PCM from one format to another: channels mixed down (or copied up) and the sample
// rate changed by soxr, keeping its place between calls so a stream converts seamlessly chunk by
// chunk. The resampler's filter holds back a little output until more input or the end of the
// stream comes.
class AudioConverter {
public:
    enum class InputStatus { haveData, noDataNow, endOfStream };
    enum class OutputStatus { haveData, inputRanDry, endOfStream, error };
    // Asked for input during a conversion: answers a buffer with `status` haveData, or nothing
    // with noDataNow or endOfStream.
    using InputBlock = std::function<const PCMBuffer*(std::uint32_t frames, InputStatus& status)>;

    // Nothing when either format is not valid or the resampler cannot be made.
    static std::unique_ptr<AudioConverter> make(AudioFormat from, AudioFormat to);

    // Fills `output` (in the output format) from what `input` hands over until the output is
    // full or the input has nothing more for now. At the end of the input, what the filter held
    // back comes out, over as many calls as it takes until the answer is endOfStream.
    OutputStatus convert(PCMBuffer& output, const InputBlock& input);
    // Forgets the stream, ended or not, so the next input starts a new one.
    void reset();

private:
    using Resampler = std::unique_ptr<soxr, void (*)(soxr*)>;
    AudioConverter(AudioFormat from, AudioFormat to, Resampler resampler);
    void mixDown(const PCMBuffer& chunk);
    bool resample(PCMBuffer& output, bool ending);

    AudioFormat from;
    AudioFormat to;
    Resampler resampler;        // none when the rates are the same
    std::vector<float> pending; // mixed-down input the resampler has not taken yet
    bool ended = false;
};

} // namespace Platform
