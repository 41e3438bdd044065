/*
 * Gives callers the process's StreamingRecognition through one slot that the getter and the setter
 * share.
 */
#include "Speech/StreamingRecognition.h"

#include "Runtime/Backend.h"

namespace Speech {

namespace {

Runtime::ServiceSlot<StreamingRecognition>& slot() {
    static Runtime::ServiceSlot<StreamingRecognition> instance;
    return instance;
}

// Nothing here reads the constant; it exists so that its initialiser runs.
const bool needed = Runtime::needService<StreamingRecognition>("StreamingRecognition");

} // namespace

StreamingRecognition& streamingRecognition() {
    return slot().get();
}

void setStreamingRecognition(std::unique_ptr<StreamingRecognition> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Speech
