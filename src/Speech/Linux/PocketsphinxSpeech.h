#pragma once

#include "Runtime/Visibility.h"
#include "Speech/SpeechRecognition.h"

namespace Speech::Linux {

// The speech-recognition package on pocketsphinx with the English model the distribution ships:
// a model folder holds the acoustic model "en-us/", the language model "en-us.lm.bin" and the
// pronouncing dictionary "cmudict-en-us.dict". Voice activity comes from Silero through
// sherpa-onnx. The vocabulary booster spots terms with pocketsphinx over a keyword-spotter folder
// that holds the same acoustic model and dictionary. A folder holding the transducer model is
// loaded by sherpa-onnx instead, and the recogniser made here runs whichever model set it is
// given.
class TAVRIN_EXPORT PocketsphinxSpeech : public SpeechRecognition {
public:
    // A dictation is decoded on one decoder while it is being recorded. A clip given whole can be
    // cut into parts that `decoders` decoders recognise side by side on separate cores; each
    // holds its own language model and dictionary, about 80 MB.
    explicit PocketsphinxSpeech(int decoders = 1);

    std::optional<QString> transducerModel() override;
    std::shared_ptr<Models> loadModels(const QString& folder, ModelVersion version) override;
    // Ends the transducer's process.
    void stopForQuit() override;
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

private:
    int decoders;
};

} // namespace Speech::Linux
