// The one place that knows the speech backends: every speech service the interfaces hand out is
// made here, for the backend this process uses.

#include "Speech/Services.h"

#include "Runtime/Backend.h"
#include "Speech/Linux/LinuxSpeechModels.h"
#include "Speech/Linux/ModelTrial.h"
#include "Speech/Linux/PocketsphinxSpeech.h"
#include "Speech/Linux/SherpaStreamingTransducer.h"
#include "Speech/Linux/SherpaTransducer.h"
#include "Speech/Sim/ScriptedSpeechRecognition.h"
#include "Speech/Sim/ScriptedStreamingRecognition.h"
#include "Speech/Sim/SimSpeechModels.h"

namespace Platform {

template <> std::unique_ptr<SpeechModels> makeService() {
    return forBackend<SpeechModels, Sim::SimSpeechModels, Linux::LinuxSpeechModels>();
}

template <> std::unique_ptr<SpeechRecognition> makeService() {
    return forBackend<SpeechRecognition, Sim::ScriptedSpeechRecognition,
                      Linux::PocketsphinxSpeech>();
}

template <> std::unique_ptr<StreamingRecognition> makeService() {
    return forBackend<StreamingRecognition, Sim::ScriptedStreamingRecognition,
                      Linux::SherpaStreamingTransducer>();
}

QString trialLoadFlag() {
    return Linux::ModelTrial::flag;
}

int trialLoad(const QString& folder) {
    return Linux::SherpaTransducer::trialLoad(folder);
}

} // namespace Platform
