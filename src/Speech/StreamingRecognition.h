#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace Speech {

// The speech-recognition package's streaming recogniser: a model loaded once, then each clip
// fed to it a chunk at a time, as a microphone would, and its text read once the input has
// finished. Every call blocks and may take long; callers make them off the main thread, one at
// a time. Failures throw SpeechRecognition::Error.
class StreamingRecognition {
public:
    class Recognizer {
    public:
        virtual ~Recognizer() = default;
        // 16 kHz mono samples in, the words heard out.
        virtual QString transcribe(const std::vector<float>& samples) = 0;
    };

    virtual ~StreamingRecognition() = default;
    // The recogniser of the model in `folder`.
    virtual std::shared_ptr<Recognizer> load(const QString& folder) = 0;
};

StreamingRecognition& streamingRecognition();
void setStreamingRecognition(std::unique_ptr<StreamingRecognition> replacement);

} // namespace Speech
