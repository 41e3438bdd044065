#include "Platform/SpeechRecognition.h"

#include "Platform/Backend.h"
#include "Platform/Linux/PocketsphinxSpeech.h"
#include "Platform/Sim/ScriptedSpeechRecognition.h"

namespace Platform {

namespace {

ServiceSlot<SpeechRecognition>& slot() {
    return backendSlot<SpeechRecognition, Sim::ScriptedSpeechRecognition,
                       Linux::PocketsphinxSpeech>();
}

} // namespace

SpeechRecognition& speechRecognition() {
    return slot().get();
}

void setSpeechRecognition(std::unique_ptr<SpeechRecognition> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
