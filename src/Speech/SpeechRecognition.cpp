#include "Speech/SpeechRecognition.h"

#include "Runtime/Backend.h"

namespace Speech {

namespace {

Runtime::ServiceSlot<SpeechRecognition>& slot() {
    return Runtime::backendSlot<SpeechRecognition>();
}

} // namespace

SpeechRecognition& speechRecognition() {
    return slot().get();
}

void setSpeechRecognition(std::unique_ptr<SpeechRecognition> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Speech
