/*
 * Gives callers one shared streaming recognizer from a slot set up with a scripted and a Linux
 * implementation. Reading and replacing go through the same slot, so a replacement is what later
 * callers get.
 */
#include "Platform/StreamingRecognition.h"

#include "Platform/Backend.h"
#include "Platform/Linux/SherpaStreamingTransducer.h"
#include "Platform/Sim/ScriptedStreamingRecognition.h"

namespace Platform {

namespace {

ServiceSlot<StreamingRecognition>& slot() {
    return backendSlot<StreamingRecognition, Sim::ScriptedStreamingRecognition,
                       Linux::SherpaStreamingTransducer>();
}

} // namespace

StreamingRecognition& streamingRecognition() {
    return slot().get();
}

void setStreamingRecognition(std::unique_ptr<StreamingRecognition> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
