#pragma once

#include "Platform/SpeechRecognition.h"

namespace Platform::Linux {

// The speech-recognition package on pocketsphinx with the English model the distribution ships:
// a model folder holds the acoustic model "en-us/", the language model "en-us.lm.bin" and the
// pronouncing dictionary "cmudict-en-us.dict". Voice activity comes from Silero through
// sherpa-onnx. The vocabulary booster is not available here: its model loads fail.
class PocketsphinxSpeech : public SpeechRecognition {
public:
    std::shared_ptr<Models> loadModels(const QString& folder, ModelVersion version) override;
    std::shared_ptr<Recognizer> makeRecognizer() override;
    std::shared_ptr<VoiceActivityDetector> makeVoiceActivityDetector() override;
    QString keywordSpotterFolder() override;
    bool keywordSpotterPresent(const QString& folder) override;
    std::shared_ptr<KeywordSpotterModels> loadKeywordSpotterModels(const QString& folder) override;
    std::shared_ptr<Tokenizer> loadTokenizer(const QString& folder) override;
    std::shared_ptr<KeywordSpotter> makeKeywordSpotter(std::shared_ptr<KeywordSpotterModels> models,
                                                       int blankTokenId) override;
    std::shared_ptr<Rescorer> makeRescorer(std::shared_ptr<KeywordSpotter> spotter,
                                           const VocabularyContext& context,
                                           const RescorerConfig& config,
                                           const QString& folder) override;
};

} // namespace Platform::Linux
