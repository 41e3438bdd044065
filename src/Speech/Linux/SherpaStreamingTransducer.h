#pragma once

#include "Runtime/Visibility.h"
#include "Speech/StreamingRecognition.h"

namespace Speech::Linux {

// The streaming zipformer transducer (encoder, decoder, joiner and tokens of the model store's
// streaming kind) run by sherpa-onnx's online recogniser with greedy search, through the C
// library of the pinned npm package. A clip is fed in 0.1 s chunks, then a short silence that
// lets the last chunk through the encoder, then the end of the input.
class TAVRIN_EXPORT SherpaStreamingTransducer : public StreamingRecognition {
public:
    // Checks every file the library reads before it sees them, since it ends the process on a
    // file it cannot use; then asks it for a recogniser, which it may still refuse.
    std::shared_ptr<Recognizer> load(const QString& folder) override;
};

} // namespace Speech::Linux
