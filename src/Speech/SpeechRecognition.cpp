/*
 * Keeps the process's one SpeechRecognition slot in a function-local static, constructed on first
 * use, which the getter and the setter share, so initialisation order between source files cannot
 * matter.
 */
#include "Speech/SpeechRecognition.h"

#include "Runtime/Backend.h"

namespace Speech {

namespace {

Runtime::ServiceSlot<SpeechRecognition>& slot() {
    static Runtime::ServiceSlot<SpeechRecognition> instance;
    return instance;
}

const bool needed = Runtime::needService<SpeechRecognition>("SpeechRecognition");

} // namespace

SpeechRecognition& speechRecognition() {
    return slot().get();
}

void setSpeechRecognition(std::unique_ptr<SpeechRecognition> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Speech
