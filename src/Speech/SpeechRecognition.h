#pragma once

#include "Runtime/DescribedError.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Speech {

// What is wrong with a model that cannot be used, as the model status tells people; the log keeps
// the engine's own words.
enum class RefusalKind {
    engine,       // the speech engine could not load or run it
    slow,         // it ran past its time: slower than the speech it heard
    memory,       // it asked for more memory than a speech model takes
    crashed,      // its process ended without an answer
    deaf,         // it heard none of the words of speech whose words are known
    meaningless,  // its scores or times were not finite numbers
    unknownMarks, // its answer held marks for words it does not know instead of words
    overlong,     // its answer held more or longer words than the speech can carry
    repeating,    // its answer was one word or phrase over and over, which no one says
    wordless,     // it answered no word, or far too few, for speech that holds a voice
    missing,      // a file of it is missing
    damaged,      // a file of it is cut short, or is not the file that was installed
    mismatched,   // its files do not fit together as one model
    // Its process was ended from outside: by a signal this program did not send, or by the
    // system as this computer ran out of memory, or it was stopped from outside (a debugger, a
    // job-control stop). No fault of its files.
    endedFromOutside,
    endedOutOfMemory,
};

// Whether the kind is an end that came from outside the model, which says nothing of its files.
inline bool fromOutside(RefusalKind kind) {
    return kind == RefusalKind::endedFromOutside || kind == RefusalKind::endedOutOfMemory;
}

// A model refused, of a kind, with the engine's own words.
struct Refusal {
    RefusalKind kind = RefusalKind::engine;
    QString reason;
    bool operator==(const Refusal&) const = default;
};

// The on-device speech-recognition package: the English recogniser and its model, a voice-activity
// detector, and the vocabulary booster's keyword spotter with its tokenizer and rescorer. Every
// call blocks and may take long, so callers make them off the main thread, one at a time. Samples
// are 16 kHz mono 32-bit floats.
class SpeechRecognition {
public:
    // What every failing call throws; a failure of the model itself says of what kind it is.
    class Error : public DescribedError {
    public:
        explicit Error(QString description, RefusalKind kind = RefusalKind::engine)
            : DescribedError(std::move(description)), kind(kind) {}
        explicit Error(const Refusal& refusal) : Error(refusal.reason, refusal.kind) {}
        Refusal refusal() const { return {kind, description}; }
        RefusalKind kind;
    };
    // What a load throws when the model's own files cannot be used (cut, overwritten, in the
    // wrong role, or failing their trial), and a pass when the model failed on it: such a model
    // is set aside.
    class UnusableModel : public Error {
    public:
        UnusableModel(RefusalKind kind, QString description)
            : Error(std::move(description), kind) {}
        explicit UnusableModel(const Refusal& refusal) : Error(refusal) {}
    };

    enum class ModelVersion { v2, smallCombined };

    // A loaded model set.
    class Models {
    public:
        virtual ~Models() = default;
        virtual ModelVersion version() const = 0;
        // Which recogniser it is for, as the log names it.
        virtual QString name() const = 0;
    };

    // One word piece the recogniser heard, in seconds from the start of the samples.
    struct TokenTiming {
        QString token;
        double startTime = 0;
        double endTime = 0;
        float confidence = 0;
    };

    struct Transcription {
        QString text;
        float confidence = 0;
        std::optional<std::vector<TokenTiming>> tokenTimings;
    };

    // Decoding state for one pass only.
    class DecoderState {
    public:
        virtual ~DecoderState() = default;
    };

    class Recognizer {
    public:
        virtual ~Recognizer() = default;
        virtual void initialize(std::shared_ptr<Models> models) = 0;
        virtual std::unique_ptr<DecoderState> makeDecoderState(int layers) = 0;
        virtual Transcription transcribe(const std::vector<float>& samples, DecoderState& state,
                                         std::optional<QString> language) = 0;
        virtual void cleanup() = 0;
        // The opening of the clip transcribe() will most likely be given next, which the
        // recogniser may start on before that clip is whole.
        virtual void hearOpening(const std::vector<float>&) {}
    };

    class VoiceActivityDetector {
    public:
        virtual ~VoiceActivityDetector() = default;
        // The speech probability (0 to 1) of each chunk of the samples, in order.
        virtual std::vector<float> process(const std::vector<float>& samples) = 0;
    };

    // The vocabulary booster.
    class KeywordSpotterModels {
    public:
        virtual ~KeywordSpotterModels() = default;
        virtual int vocabularySize() const = 0;
    };

    class Tokenizer {
    public:
        virtual ~Tokenizer() = default;
        virtual std::vector<int> encode(const QString& text) = 0;
    };

    struct VocabularyTerm {
        QString text;
        std::optional<float> weight;
        std::optional<QStringList> aliases;
        std::optional<std::vector<int>> transducerTokenIds;
        std::vector<int> ctcTokenIds;
        std::optional<float> minimumSimilarity;
    };

    struct VocabularyContext {
        std::vector<VocabularyTerm> terms;
        float alpha = 0;
        float minimumCtcScore = 0;
        float minimumSimilarity = 0;
        float minimumCombinedConfidence = 0;
        int minimumTermLength = 0;
    };

    struct RescorerConfig {
        bool adaptiveThresholds = false;
        int referenceTokenCount = 0;
        double taperPivot = 0;
        std::optional<double> taperExponent; // absent: the package's default
        bool spotterRescue = false;
        float rescueSimilarityOneWord = 0;
        float rescueSimilaritySeveralWords = 0;
    };

    struct SpotResult {
        std::vector<std::vector<float>> logProbabilities; // per frame, per token
        double frameDuration = 0;
    };

    struct Replacement {
        QString heardWord;
        std::optional<QString> replacementWord;
        bool shouldReplace = false;
    };

    struct RescoreResult {
        QString text;
        bool changed = false;
        std::vector<Replacement> replacements;
    };

    class KeywordSpotter {
    public:
        virtual ~KeywordSpotter() = default;
        virtual SpotResult spot(const std::vector<float>& samples, const VocabularyContext& context,
                                std::optional<float> minimumScore) = 0;
    };

    class Rescorer {
    public:
        virtual ~Rescorer() = default;
        virtual RescoreResult rescore(const QString& text, const std::vector<TokenTiming>& timings,
                                      const SpotResult& spotted, float boostWeight, double margin,
                                      float minimumSimilarity) = 0;
    };

    virtual ~SpeechRecognition() = default;

    // The folder of the transducer model when every file it needs is there. It dictates then;
    // until it arrives the embedded model does.
    virtual std::optional<QString> transducerModel() = 0;
    // Loads the model set in `folder`: the transducer's or the embedded model's.
    virtual std::shared_ptr<Models> loadModels(const QString& folder, ModelVersion version) = 0;
    virtual std::shared_ptr<Recognizer> makeRecognizer() = 0;
    virtual std::shared_ptr<VoiceActivityDetector> makeVoiceActivityDetector() = 0;

    // The keyword spotter's default folder, and whether every file it needs is there.
    virtual QString keywordSpotterFolder() = 0;
    virtual bool keywordSpotterPresent(const QString& folder) = 0;
    virtual std::shared_ptr<KeywordSpotterModels>
    loadKeywordSpotterModels(const QString& folder) = 0;
    virtual std::shared_ptr<Tokenizer> loadTokenizer(const QString& folder) = 0;
    virtual std::shared_ptr<KeywordSpotter>
    makeKeywordSpotter(std::shared_ptr<KeywordSpotterModels> models, int blankTokenId) = 0;
    virtual std::shared_ptr<Rescorer> makeRescorer(std::shared_ptr<KeywordSpotter> spotter,
                                                   const VocabularyContext& context,
                                                   const RescorerConfig& config,
                                                   const QString& folder) = 0;

    // The application is quitting: whatever the package runs apart from this process ends now
    // and none starts again, and no wait for another process (one holding a model's lock) goes
    // on, so that no call waits for them. Nothing to end by default.
    virtual void stopForQuit() {}
};

// The package of this process.
SpeechRecognition& speechRecognition();
void setSpeechRecognition(std::unique_ptr<SpeechRecognition> replacement);

} // namespace Speech
