/*
 * Gives callers one shared speech recognizer, kept in a slot that is set up with a scripted and a
 * Linux implementation and that setSpeechRecognition can refill. It also builds the model paths:
 * both model folders derive from speechModelsFolder, so they move together with the data folder.
 */
#include "Platform/SpeechRecognition.h"

#include "Platform/Backend.h"
#include "Platform/Linux/PocketsphinxSpeech.h"
#include "Platform/Paths.h"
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

QString speechModelsFolder() {
    return Paths::dataFolder() + "/models";
}

QString recognizerModelFolder() {
    return speechModelsFolder() + "/en-us-v2";
}

QString keywordSpotterModelFolder() {
    return speechModelsFolder() + "/kws-110m";
}

} // namespace Platform
