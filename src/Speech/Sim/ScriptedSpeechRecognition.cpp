/*
 * Answers speech-recognition calls from a script and notes what it was given, without running a
 * model. One State, held by shared pointer, is common to the package and to the recognisers,
 * detectors, tokenizers, spotters and rescorers it makes, so a script changed after an object was
 * made still steers that object, and the record gathers the calls of them all. The state's lock is
 * not recursive, so code that holds it must not call another method that takes it. A recogniser
 * must be given models by `initialize` before it transcribes.
 */
#include "Speech/Sim/ScriptedSpeechRecognition.h"

namespace Speech::Sim {

namespace {

using State = ScriptedSpeechRecognition::State;
using Error = SpeechRecognition::Error;

// Holds no model data, only the script's version and the folder asked for, so `name` shows which
// folder a recogniser was given.
class ScriptedModels : public SpeechRecognition::Models {
public:
    ScriptedModels(SpeechRecognition::ModelVersion version, QString folder)
        : loaded(version), folder(std::move(folder)) {}
    SpeechRecognition::ModelVersion version() const override { return loaded; }
    QString name() const override { return "the scripted recogniser of " + folder; }

private:
    SpeechRecognition::ModelVersion loaded;
    QString folder;
};

// Empty, because `transcribe` ignores the decoder state it is passed; only the layer count asked
// for is kept, in the record.
class ScriptedDecoderState : public SpeechRecognition::DecoderState {};

class ScriptedRecognizer : public SpeechRecognition::Recognizer {
public:
    explicit ScriptedRecognizer(std::shared_ptr<State> state) : state(std::move(state)) {}

    // Takes a share of the models and notes nothing in the record; a later call replaces them.
    void initialize(std::shared_ptr<SpeechRecognition::Models> given) override {
        models = std::move(given);
    }

    std::unique_ptr<SpeechRecognition::DecoderState> makeDecoderState(int layers) override {
        std::lock_guard guard(state->lock);
        state->record.decoderLayers.push_back(layers);
        return std::make_unique<ScriptedDecoderState>();
    }

    SpeechRecognition::Transcription transcribe(const std::vector<float>& samples,
                                                SpeechRecognition::DecoderState&,
                                                std::optional<QString>) override {
        std::lock_guard guard(state->lock);
        // A pass without models, before `initialize` or after `cleanup`, fails here first, so it
        // is neither recorded nor takes an outcome from the script.
        if (!models)
            throw Error("the recogniser has no model");
        state->record.transcribed.push_back(samples);
        // Once the queued outcomes run out, the default answers and is not used up: with two
        // queued, the third and later passes get it.
        if (state->script.transcriptions.empty())
            return state->script.defaultTranscription;
        // The outcome is moved out and its place popped before anything is thrown, so a scripted
        // failure is spent by one pass and the next pass meets the next outcome.
        auto next = std::move(state->script.transcriptions.front());
        state->script.transcriptions.pop_front();
        // Tested before the plain error below, which would otherwise take this outcome too, since
        // neither has a result.
        if (!next.result && next.unusable)
            throw SpeechRecognition::UnusableModel(next.kind, next.error);
        if (!next.result)
            throw Error(next.error, next.kind);
        return *next.result;
    }

    // Drops this recogniser's share of the models, so `transcribe` throws until `initialize` is
    // called again. It is counted even when there is nothing to drop.
    void cleanup() override {
        std::lock_guard guard(state->lock);
        ++state->record.cleanups;
        models.reset();
    }

    // Kept apart from `transcribed`, so an opening neither counts as a pass nor uses up a scripted
    // outcome.
    void hearOpening(const std::vector<float>& samples) override {
        std::lock_guard guard(state->lock);
        state->record.openings.push_back(samples);
    }

private:
    std::shared_ptr<State> state;
    std::shared_ptr<SpeechRecognition::Models> models;
};

class ScriptedDetector : public SpeechRecognition::VoiceActivityDetector {
public:
    explicit ScriptedDetector(std::shared_ptr<State> state) : state(std::move(state)) {}

    // The samples are ignored and the scripted probabilities come back whole, whatever the clip's
    // length. The pass is counted before a scripted failure is thrown, so failed passes count too.
    std::vector<float> process(const std::vector<float>&) override {
        std::lock_guard guard(state->lock);
        ++state->record.voicePasses;
        if (state->script.voiceFailure)
            throw Error(*state->script.voiceFailure);
        return state->script.voiceProbabilities;
    }

private:
    std::shared_ptr<State> state;
};

class ScriptedSpotterModels : public SpeechRecognition::KeywordSpotterModels {
public:
    explicit ScriptedSpotterModels(int size) : size(size) {}
    int vocabularySize() const override { return size; }

private:
    int size;
};

class ScriptedTokenizer : public SpeechRecognition::Tokenizer {
public:
    explicit ScriptedTokenizer(std::shared_ptr<State> state) : state(std::move(state)) {}
    std::vector<int> encode(const QString& text) override {
        std::lock_guard guard(state->lock);
        ++state->record.encodes;
        // QHash::value gives an empty vector for a text that is not listed, and adds no entry to
        // the script.
        return state->script.tokens.value(text);
    }

private:
    std::shared_ptr<State> state;
};

class ScriptedSpotter : public SpeechRecognition::KeywordSpotter {
public:
    explicit ScriptedSpotter(std::shared_ptr<State> state) : state(std::move(state)) {}
    SpeechRecognition::SpotResult spot(const std::vector<float>&,
                                       const SpeechRecognition::VocabularyContext&,
                                       std::optional<float>) override {
        std::lock_guard guard(state->lock);
        // The failure is read but not cleared, so it meets each call until the script drops it.
        if (state->script.spotFailure)
            throw Error(*state->script.spotFailure);
        return state->script.spotted;
    }

private:
    std::shared_ptr<State> state;
};

class ScriptedRescorer : public SpeechRecognition::Rescorer {
public:
    explicit ScriptedRescorer(std::shared_ptr<State> state) : state(std::move(state)) {}
    SpeechRecognition::RescoreResult rescore(const QString&,
                                             const std::vector<SpeechRecognition::TokenTiming>&,
                                             const SpeechRecognition::SpotResult&,
                                             float boostWeight, double margin,
                                             float minimumSimilarity) override {
        std::lock_guard guard(state->lock);
        // The three lists grow together, so one index belongs to one rescoring: after two calls,
        // index 1 holds the second call's weight, margin and similarity.
        state->record.boostWeights.push_back(boostWeight);
        state->record.margins.push_back(margin);
        state->record.rescoreSimilarities.push_back(minimumSimilarity);
        return state->script.rescored;
    }

private:
    std::shared_ptr<State> state;
};

} // namespace

ScriptedSpeechRecognition::ScriptedSpeechRecognition() : state(std::make_shared<State>()) {}

ScriptedSpeechRecognition::Script& ScriptedSpeechRecognition::script() {
    return state->script;
}

// Returns a copy made under the lock, so the caller's snapshot stays the same while recognisers go
// on working.
ScriptedSpeechRecognition::Record ScriptedSpeechRecognition::record() const {
    std::lock_guard guard(state->lock);
    return state->record;
}

std::optional<QString> ScriptedSpeechRecognition::transducerModel() {
    std::lock_guard guard(state->lock);
    return state->script.transducerFolder;
}

// Works through three queues of failures in a fixed order, one entry a load, and succeeds once all
// are empty. With one entry in `unusableModels` and two in `loadFailures`, the first load throws
// UnusableModel, the second and third throw Error, and the fourth returns models.
std::shared_ptr<SpeechRecognition::Models>
ScriptedSpeechRecognition::loadModels(const QString& folder, ModelVersion) {
    std::lock_guard guard(state->lock);
    // Noted before a failure is thrown, so the count and the folders include loads that fail.
    ++state->record.loads;
    state->record.loadedFolders << folder;
    if (!state->script.unusableModels.empty()) {
        const QString failure = state->script.unusableModels.front();
        state->script.unusableModels.pop_front();
        throw UnusableModel(RefusalKind::mismatched, failure);
    }
    if (!state->script.loadFailures.empty()) {
        const QString failure = state->script.loadFailures.front();
        state->script.loadFailures.pop_front();
        throw Error(failure);
    }
    if (!state->script.loadErrors.empty()) {
        const Refusal failure = state->script.loadErrors.front();
        state->script.loadErrors.pop_front();
        throw Error(failure);
    }
    // The version comes from the script; the one the caller asked for is ignored, so a test can
    // hand back a different one.
    return std::make_shared<ScriptedModels>(state->script.version, folder);
}

std::shared_ptr<SpeechRecognition::Recognizer> ScriptedSpeechRecognition::makeRecognizer() {
    std::lock_guard guard(state->lock);
    ++state->record.recognizers;
    // The new recogniser has no models yet. It holds a share of the state, which therefore lives
    // on even if the package is destroyed first.
    return std::make_shared<ScriptedRecognizer>(state);
}

std::shared_ptr<SpeechRecognition::VoiceActivityDetector>
ScriptedSpeechRecognition::makeVoiceActivityDetector() {
    std::lock_guard guard(state->lock);
    // Counted first, so attempts that fail show in `detectors` as well.
    ++state->record.detectors;
    if (state->script.detectorFailure)
        throw Error(*state->script.detectorFailure);
    return std::make_shared<ScriptedDetector>(state);
}

QString ScriptedSpeechRecognition::keywordSpotterFolder() {
    return "/sim/models/kws-110m";
}

bool ScriptedSpeechRecognition::keywordSpotterPresent(const QString&) {
    std::lock_guard guard(state->lock);
    return state->script.keywordSpotterPresent;
}

std::shared_ptr<SpeechRecognition::KeywordSpotterModels>
ScriptedSpeechRecognition::loadKeywordSpotterModels(const QString&) {
    std::lock_guard guard(state->lock);
    ++state->record.keywordSpotterLoads;
    // The standing failure is tested first, so while it is set the queue below is left untouched,
    // and its entries are used once it is cleared.
    if (state->script.keywordSpotterFailure)
        throw Error(*state->script.keywordSpotterFailure);
    if (!state->script.keywordSpotterLoadFailures.empty()) {
        const QString failure = state->script.keywordSpotterLoadFailures.front();
        state->script.keywordSpotterLoadFailures.pop_front();
        throw Error(failure);
    }
    return std::make_shared<ScriptedSpotterModels>(state->script.vocabularySize);
}

std::shared_ptr<SpeechRecognition::Tokenizer>
ScriptedSpeechRecognition::loadTokenizer(const QString&) {
    std::lock_guard guard(state->lock);
    if (state->script.tokenizerFailure)
        throw Error(*state->script.tokenizerFailure);
    return std::make_shared<ScriptedTokenizer>(state);
}

std::shared_ptr<SpeechRecognition::KeywordSpotter>
ScriptedSpeechRecognition::makeKeywordSpotter(std::shared_ptr<KeywordSpotterModels>,
                                              int blankTokenId) {
    std::lock_guard guard(state->lock);
    // The record keeps only the latest id, so a second spotter overwrites the first one's.
    state->record.blankTokenId = blankTokenId;
    return std::make_shared<ScriptedSpotter>(state);
}

std::shared_ptr<SpeechRecognition::Rescorer>
ScriptedSpeechRecognition::makeRescorer(std::shared_ptr<KeywordSpotter>,
                                        const VocabularyContext& context,
                                        const RescorerConfig& config, const QString&) {
    std::lock_guard guard(state->lock);
    // Recorded before the scripted failure, so the inputs of a rescorer that could not be made can
    // still be examined.
    state->record.contexts.push_back(context);
    state->record.configs.push_back(config);
    if (state->script.rescorerFailure)
        throw Error(*state->script.rescorerFailure);
    return std::make_shared<ScriptedRescorer>(state);
}

} // namespace Speech::Sim
