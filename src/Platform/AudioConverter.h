#pragma once

#include "Platform/AudioBuffer.h"

#include <functional>
#include <memory>
#include <vector>

namespace Platform {

// Converts PCM from one format to another: channels mixed down (or copied up) and the sample
// rate changed, keeping its place between calls so a stream converts seamlessly chunk by chunk.
class AudioConverter {
public:
    enum class InputStatus { haveData, noDataNow, endOfStream };
    enum class OutputStatus { haveData, inputRanDry, endOfStream, error };
    // Asked for input during a conversion: answers a buffer with `status` haveData, or nothing
    // with noDataNow or endOfStream.
    using InputBlock = std::function<const PCMBuffer*(std::uint32_t frames, InputStatus& status)>;

    // Nothing when either format is not valid.
    static std::unique_ptr<AudioConverter> make(AudioFormat from, AudioFormat to);

    // Fills `output` (in the output format) from what `input` hands over until the output is
    // full or the input has nothing more for now.
    OutputStatus convert(PCMBuffer& output, const InputBlock& input);

private:
    AudioConverter(AudioFormat from, AudioFormat to);
    void append(const PCMBuffer& chunk, PCMBuffer& output);

    AudioFormat from;
    AudioFormat to;
    double step;           // input frames per output frame
    double position = 0;   // of the next output frame, from the carried input frame
    bool hasCarry = false; // the last input frame of the previous chunk is kept
    float carry = 0;
    std::vector<float> mono;
};

} // namespace Platform
