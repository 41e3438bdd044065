#pragma once

#include "Speech/SpeechRecognition.h"

#include <QString>

namespace Speech::Linux {

// The Silero voice-activity model (version 5) run by sherpa-onnx's C library, both from the
// pinned npm packages (see SherpaLibrary). The library gives no raw probabilities, only whether it
// is inside speech after each 32 ms window; a window's probability is that verdict, 1 or 0, with
// the model's own threshold at 0.6.
class SherpaSileroVad : public SpeechRecognition::VoiceActivityDetector {
public:
    // Samples per chunk: one window of the model at 16 kHz.
    static constexpr int chunkSize = 512;

    // Throws SpeechRecognition::Error when the library or the model cannot be loaded, or the
    // library is not of the expected version.
    SherpaSileroVad();
    ~SherpaSileroVad() override;
    SherpaSileroVad(const SherpaSileroVad&) = delete;
    SherpaSileroVad& operator=(const SherpaSileroVad&) = delete;

    std::vector<float> process(const std::vector<float>& samples) override;

private:
    const void* detector = nullptr;
};

} // namespace Speech::Linux
