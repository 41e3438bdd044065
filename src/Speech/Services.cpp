// The one place that knows the speech backends: every speech service the interfaces hand out is
// made here, for the backend this process uses. Like the platform's, it is a library of its own
// that only the top of the program links.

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

namespace Speech {

void installServices() {
    Runtime::offerService<SpeechModels, Sim::SimSpeechModels, Linux::LinuxSpeechModels>();
    Runtime::offerService<SpeechRecognition, Sim::ScriptedSpeechRecognition,
                          Linux::PocketsphinxSpeech>();
    Runtime::offerService<StreamingRecognition, Sim::ScriptedStreamingRecognition,
                          Linux::SherpaStreamingTransducer>();
}

QString trialLoadFlag() {
    return Linux::ModelTrial::flag;
}

int trialLoad(const QString& folder) {
    return Linux::SherpaTransducer::trialLoad(folder);
}

} // namespace Speech
