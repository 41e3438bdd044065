#include "Speech/SpeechRecognition.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {

ServiceSlot<SpeechRecognition>& slot() {
    return backendSlot<SpeechRecognition>();
}

} // namespace

SpeechRecognition& speechRecognition() {
    return slot().get();
}

void setSpeechRecognition(std::unique_ptr<SpeechRecognition> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
