#pragma once

#include "Runtime/Visibility.h"
#include "Speech/SpeechRecognition.h"

#include <QHash>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Speech::Sim {

// A speech-recognition package that answers from a script, for tests and the simulated desktop.
// Every call is counted and its inputs kept. A scripted failure is given as the error's
// description. With nothing scripted the model loads, every transcription hears nothing with
// confidence 0, the detector hears no chunk, and no keyword-spotter model is present.
class TAVRIN_EXPORT ScriptedSpeechRecognition : public SpeechRecognition {
public:
    struct Outcome {
        std::optional<Transcription> result; // absent: fails with `error`
        QString error;
        bool unusable = false; // the failure says the model cannot be used
        RefusalKind kind = RefusalKind::engine;
        static Outcome heard(Transcription result) { return {std::move(result), {}}; }
        static Outcome failure(QString error) { return {std::nullopt, std::move(error)}; }
        static Outcome unusableModel(QString error, RefusalKind kind) {
            return {std::nullopt, std::move(error), true, kind};
        }
        // Fails with an error of that kind that does not say the model cannot be used (its
        // process ended from outside).
        static Outcome failure(QString error, RefusalKind kind) {
            return {std::nullopt, std::move(error), false, kind};
        }
    };

    struct Script {
        ModelVersion version = ModelVersion::v2;
        std::optional<QString> transducerFolder; // where the transducer model is, when it is
        // The next loads find the files unusable (as not parts of one model), one each.
        std::deque<QString> unusableModels;
        std::deque<QString> loadFailures;   // then the next loads fail with these, one each
        std::deque<Refusal> loadErrors;     // then the next loads fail with errors of these kinds
        std::deque<Outcome> transcriptions; // one per pass; then `defaultTranscription`
        Transcription defaultTranscription;
        std::optional<QString> detectorFailure; // every creation fails
        std::optional<QString> voiceFailure;    // every pass of a detector fails
        std::vector<float> voiceProbabilities;

        bool keywordSpotterPresent = false;
        std::optional<QString> keywordSpotterFailure;   // every load fails
        std::deque<QString> keywordSpotterLoadFailures; // the next loads fail, one each
        std::optional<QString> tokenizerFailure;
        int vocabularySize = 1024;
        QHash<QString, std::vector<int>> tokens; // a text not listed encodes to nothing
        std::optional<QString> rescorerFailure;
        std::optional<QString> spotFailure;
        SpotResult spotted{{{-1.0f}}, 0.04};
        RescoreResult rescored;
    };

    struct Record {
        int loads = 0;
        QStringList loadedFolders;
        int recognizers = 0;
        int cleanups = 0;
        std::vector<std::vector<float>> transcribed;
        std::vector<std::vector<float>> openings;
        std::vector<int> decoderLayers;
        int detectors = 0;
        int voicePasses = 0;
        int keywordSpotterLoads = 0;
        int encodes = 0; // texts the tokenizer was given
        int blankTokenId = -1;
        std::vector<VocabularyContext> contexts;
        std::vector<RescorerConfig> configs;
        std::vector<float> rescoreSimilarities;
        std::vector<float> boostWeights;
        std::vector<double> margins;
    };

    ScriptedSpeechRecognition();

    // The script and the record, shared with what the package has made.
    Script& script();
    Record record() const;

    std::optional<QString> transducerModel() override;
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

    struct State {
        std::mutex lock;
        Script script;
        Record record;
    };

private:
    std::shared_ptr<State> state;
};

} // namespace Speech::Sim
