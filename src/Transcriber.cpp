/*
 * Turns recorded samples into text on one serial worker queue, while its coroutines and its state
 * stay on the main thread. Heavy work goes through `onWorker`, which returns a `Pending` for the
 * coroutine to await. A transcription loads the engine if needed, recognises the samples and, when
 * terms are given, hands text, timings and samples to `boosted`, which may swap misheard words for
 * those terms. Worker jobs capture shared pointers instead of `this`, so `unload` can drop the
 * members while jobs still run.
 */
#include "Transcriber.h"

#include "Log.h"
#include "Platform/Scheduler.h"

#include <QHash>
#include <algorithm>
#include <coroutine>
#include <exception>
#include <variant>

using Platform::SpeechRecognition;

// The result of work on the engine's thread, awaited on the main thread by any number of calls.
template <class T> class Transcriber::Pending {
public:
    using Result = std::variant<T, std::exception_ptr>;

    // The outcome is stored before anyone is resumed, so a caller that comes later finds it ready
    // and doesn't suspend. The waiters are moved out first, since resumed code may run on at
    // length and must not touch the list being walked.
    void finish(Result result) {
        outcome = std::move(result);
        for (auto waiter : std::exchange(waiters, {}))
            waiter.resume();
    }

    // GCC 12 mishandles brace-initialised awaiters; this one is made by its constructor.
    class Awaiter {
    public:
        // Shares ownership, so the result outlives a `loading` or `vadLoading` that is reset while
        // a caller waits.
        explicit Awaiter(std::shared_ptr<Pending> pending) : pending(std::move(pending)) {}
        bool await_ready() const noexcept { return pending->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> caller) { pending->waiters.push_back(caller); }
        // Gives each waiter its own copy of the result, or throws the worker's exception in each
        // of them. With a shared pointer as `T` they all get the same object.
        T await_resume() const {
            if (const auto* error = std::get_if<std::exception_ptr>(&*pending->outcome))
                std::rethrow_exception(*error);
            return std::get<T>(*pending->outcome);
        }

    private:
        std::shared_ptr<Pending> pending;
    };

private:
    std::optional<Result> outcome;
    std::vector<std::coroutine_handle<>> waiters;
};

struct Transcriber::Engine {
    std::shared_ptr<SpeechRecognition::Recognizer> manager;
    int decoderLayers = 2;
};

// Spotter, tokenizer and folder belong together: the folder is the one both were loaded from, and
// `boosted` needs it again to make a rescorer.
struct Transcriber::Booster {
    std::shared_ptr<SpeechRecognition::KeywordSpotter> spotter;
    std::shared_ptr<SpeechRecognition::Tokenizer> tokenizer;
    QString directory;
};

namespace {

template <class T> auto awaiting(std::shared_ptr<Transcriber::Pending<T>> pending) {
    return typename Transcriber::Pending<T>::Awaiter(std::move(pending));
}

QString describe(const std::exception& error) {
    if (const auto* speech = dynamic_cast<const SpeechRecognition::Error*>(&error))
        return speech->description;
    return QString::fromUtf8(error.what());
}

// Higher than anything `rescoringSimilarity` returns, so a strict term must resemble the heard
// word more closely than one the user chose.
constexpr float strictSimilarity = 0.7f;

// The rescoring's minimum similarity rises with the number of terms the user chose, since more
// terms give more chances of a false match; screen words do not count.
float rescoringSimilarity(const std::vector<Transcriber::BoostTerm>& terms) {
    const auto chosen =
        std::count_if(terms.begin(), terms.end(),
                      [](const Transcriber::BoostTerm& term) { return !term.strict; });
    // Up to 10 chosen terms give 0.5, which the floor below lifts to 0.52; 11 to 100 give 0.55,
    // and more give 0.6.
    const float similarity = chosen <= 10 ? 0.5f : chosen <= 100 ? 0.55f : 0.6f;
    return std::max(similarity, 0.52f);
}

SpeechRecognition::VocabularyContext context(std::vector<SpeechRecognition::VocabularyTerm> terms) {
    SpeechRecognition::VocabularyContext made;
    made.terms = std::move(terms);
    made.alpha = 0.5f;
    made.minimumCtcScore = -12.0f;
    made.minimumSimilarity = 0.52f;
    made.minimumCombinedConfidence = 0.54f;
    made.minimumTermLength = 3;
    return made;
}

// A position outside the text is no word character, so the start and end of the text count as word
// edges.
bool isWordCharacter(const QString& text, qsizetype index) {
    return index >= 0 && index < text.size() && text[index].isLetterOrNumber();
}

} // namespace

const SpeechRecognition::RescorerConfig Transcriber::boostConfig{true, 3,    5,   std::nullopt,
                                                                 true, 0.3f, 0.5f};

QString Transcriber::installedModel() {
    return Platform::recognizerModelFolder();
}

Transcriber::Transcriber(ModelSource source, SwapGuard guard)
    : source(std::move(source)), guard(std::move(guard)),
      queue(Platform::makeSerialQueue("tavrin.speech")) {}

Transcriber::~Transcriber() = default;

// Runs `work` on the queue and delivers its outcome through the scheduler, so `finish`, and with
// it the waiting coroutines, run on the main thread. `T` must be default-constructible, because
// the result starts out as an empty `T`.
template <class T>
std::shared_ptr<Transcriber::Pending<T>> Transcriber::onWorker(std::function<T()> work) {
    auto pending = std::make_shared<Pending<T>>();
    queue->async([pending, work = std::move(work)] {
        typename Pending<T>::Result result;
        try {
            result = work();
        } catch (...) {
            // An exception is carried to whoever awaits the result instead of escaping into the
            // queue's thread.
            result = std::current_exception();
        }
        Platform::scheduler().post([pending, result = std::move(result)]() mutable {
            pending->finish(std::move(result));
        });
    });
    return pending;
}

bool Transcriber::isLoaded() const {
    return engine != nullptr;
}

std::optional<double> Transcriber::lastHeardEnd() const {
    return heardEnd;
}

std::optional<float> Transcriber::lastConfidence() const {
    return confidence;
}

std::shared_ptr<Transcriber::Pending<Transcriber::Detector>> Transcriber::startDetector() {
    auto* package = &Platform::speechRecognition();
    return onWorker<Detector>([package] { return package->makeVoiceActivityDetector(); });
}

Task<void> Transcriber::load() {
    // Only started here, not awaited: `hasVoice` collects the detector, and its failure, later.
    // This happens even when the engine is already loaded, as the two are kept separately.
    if (!vad && !vadLoading)
        vadLoading = startDetector();
    if (engine)
        co_return;
    // A load is already under way: wait for the same one instead of loading the models twice. If
    // it fails, this call throws as well.
    if (loading) {
        auto shared = loading;
        engine = co_await awaiting(shared);
        co_return;
    }
    auto* package = &Platform::speechRecognition();
    loading = onWorker<std::shared_ptr<Engine>>([package, source = source] {
        // `source` is called on the worker thread, so it must not rely on the main thread.
        const QString folder = source();
        const auto models = package->loadModels(folder, SpeechRecognition::ModelVersion::v2);
        auto recognizer = package->makeRecognizer();
        recognizer->initialize(models);
        const int layers =
            models->version() == SpeechRecognition::ModelVersion::smallCombined ? 1 : 2;
        return std::make_shared<Engine>(Engine{std::move(recognizer), layers});
    });
    auto mine = loading;
    // Held back so that `loading` is cleared on failure as well as on success. Otherwise later
    // calls would await the failed load again instead of trying anew.
    std::exception_ptr failure;
    try {
        auto loaded = co_await awaiting(mine);
        engine = std::move(loaded);
    } catch (...) {
        failure = std::current_exception();
    }
    if (loading == mine)
        loading.reset();
    if (failure)
        std::rethrow_exception(failure);
}

Task<Transcriber::Heard> Transcriber::transcribeWithConfidence(std::vector<float> samples,
                                                               std::vector<BoostTerm> boost) {
    // Cleared before anything can return or throw, so the values of an earlier recording can't be
    // taken for this one's.
    heardEnd.reset();
    confidence.reset();
    if (samples.empty())
        co_return Heard{};
    co_await load();
    if (!engine)
        co_return Heard{};
    // A copy of its own keeps the engine alive if `unload` runs during the await. The pass is
    // queued without another await in between, so a later `unload` has its cleanup queued behind
    // it.
    auto current = engine;
    auto shared = std::make_shared<const std::vector<float>>(std::move(samples));
    std::function<SpeechRecognition::Transcription()> pass = [current, shared] {
        // Made anew for each pass, so no decoder state carries over from an earlier recording.
        const auto state = current->manager->makeDecoderState(current->decoderLayers);
        return current->manager->transcribe(*shared, *state, std::nullopt);
    };
    auto passing = onWorker(std::move(pass));
    const auto result = co_await awaiting(passing);
    // The latest end of any token, which need not be the last token's: ends of 0.8, 1.4 and 1.2
    // give 1.4.
    if (result.tokenTimings && !result.tokenTimings->empty())
        heardEnd =
            std::max_element(result.tokenTimings->begin(), result.tokenTimings->end(),
                             [](const auto& a, const auto& b) { return a.endTime < b.endTime; })
                ->endTime;
    confidence = result.confidence;
    QString text = result.text.trimmed();
    // Rescoring places words by their timings, so without them the text stays as recognised. The
    // confidence returned is that of the recognition, even when words are swapped.
    if (!boost.empty() && result.tokenTimings && !result.tokenTimings->empty())
        text = co_await boosted(text, *result.tokenTimings, shared, std::move(boost));
    co_return Heard{text, result.confidence};
}

Task<QString> Transcriber::transcribe(std::vector<float> samples, std::vector<BoostTerm> boost) {
    const auto heard = co_await transcribeWithConfidence(std::move(samples), std::move(boost));
    co_return heard.text;
}

// Works in stages: encode the terms, spot them in the audio, rescore the text, then let the guard
// judge each swap. When there is no booster, or when preparing or rescoring fails, the recognised
// text comes back unchanged.
Task<QString> Transcriber::boosted(QString text,
                                   std::vector<SpeechRecognition::TokenTiming> timings,
                                   std::shared_ptr<const std::vector<float>> samples,
                                   std::vector<BoostTerm> terms) {
    co_await loadBooster();
    if (!booster)
        co_return text;
    auto current = booster;
    std::function<std::vector<std::vector<int>>()> encode = [current, terms] {
        std::vector<std::vector<int>> ids;
        for (const auto& term : terms)
            ids.push_back(current->tokenizer->encode(term.text));
        return ids;
    };
    auto encoding = onWorker(std::move(encode));
    const auto encoded = co_await awaiting(encoding);
    std::vector<SpeechRecognition::VocabularyTerm> vocabulary;
    // `encoded` has one entry for each term, in the same order, so the index joins them. A term
    // without tokens can't be spotted and is left out.
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (encoded[i].empty())
            continue;
        SpeechRecognition::VocabularyTerm term;
        term.text = terms[i].text;
        if (!terms[i].aliases.isEmpty())
            term.aliases = terms[i].aliases;
        term.ctcTokenIds = encoded[i];
        if (terms[i].strict)
            term.minimumSimilarity = strictSimilarity;
        vocabulary.push_back(std::move(term));
    }
    if (vocabulary.empty())
        co_return text;

    struct Prepared {
        std::shared_ptr<SpeechRecognition::Rescorer> rescorer;
        SpeechRecognition::SpotResult spotted;
    };
    auto* package = &Platform::speechRecognition();
    const auto made = context(std::move(vocabulary));
    std::optional<Prepared> prepared;
    QString skipped;
    // Making the rescorer and spotting share one job, so if either throws there is no `Prepared`
    // at all and the boost is skipped.
    std::function<Prepared()> prepare = [package, current, made, samples] {
        auto rescorer =
            package->makeRescorer(current->spotter, made, boostConfig, current->directory);
        return Prepared{rescorer, current->spotter->spot(*samples, made, std::nullopt)};
    };
    auto preparing = onWorker(std::move(prepare));
    try {
        prepared = co_await awaiting(preparing);
    } catch (const std::exception& error) {
        skipped = describe(error);
    }
    if (!prepared) {
        Log::info("dictation: vocabulary boost skipped: " + skipped);
        co_return text;
    }
    if (prepared->spotted.logProbabilities.empty())
        co_return text;

    // Counts the terms as given, including those left out above for having no tokens.
    const float similarity = rescoringSimilarity(terms);
    std::optional<SpeechRecognition::RescoreResult> rescored;
    std::function<SpeechRecognition::RescoreResult()> rescore =
        [rescorer = prepared->rescorer, spotted = prepared->spotted, text, timings, similarity] {
            return rescorer->rescore(text, timings, spotted, 4.5f, 0.5, similarity);
        };
    auto rescoring = onWorker(std::move(rescore));
    // A failure leaves `rescored` empty, which the next check treats like a text without changes.
    try {
        rescored = co_await awaiting(rescoring);
    } catch (const std::exception&) {
    }
    if (!rescored || !rescored->changed)
        co_return text;

    std::vector<std::pair<QString, QString>> swaps;
    for (const auto& replacement : rescored->replacements)
        if (replacement.shouldReplace && replacement.replacementWord)
            swaps.emplace_back(replacement.heardWord, *replacement.replacementWord);
    // Without a guard every swap is kept.
    std::vector<std::pair<QString, QString>> kept;
    for (const auto& swap : swaps)
        if (!guard || guard(swap.first, swap.second))
            kept.push_back(swap);
    const auto refused = swaps.size() - kept.size();
    if (refused > 0)
        Log::info("dictation: vocabulary boost: " + QString::number(refused) +
                  " swap(s) of everyday words refused");
    if (kept.empty())
        co_return text;
    Log::info("dictation: vocabulary boost fixed " + QString::number(kept.size()) + " word(s)");
    // The rescorer's text holds all of its swaps, so it can be used only if none was refused.
    // Otherwise the kept ones are applied to the recognised text: with "kernal" to "kernel" kept
    // and "test" to "Tess" refused, only "kernal" changes.
    if (refused == 0)
        co_return rescored->text.trimmed();
    for (const auto& [heard, replacement] : kept)
        text = replaceFirstWord(text, heard, replacement);
    co_return text;
}

// A heard word is replaced only where it stands as a word of its own: "test" inside "latest" is
// another word and stays.
QString Transcriber::replaceFirstWord(const QString& text, const QString& heard,
                                      const QString& replacement) {
    // An empty string is found at any position, so the replacement would be inserted where no word
    // was heard.
    if (heard.isEmpty())
        return text;
    // Case is ignored when searching. For "test" in "latest test" the match at 2 follows a letter
    // and is passed over; the search goes on from 3 and replaces the one at 7.
    for (qsizetype at = text.indexOf(heard, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(heard, at + 1, Qt::CaseInsensitive))
        if (!isWordCharacter(text, at - 1) && !isWordCharacter(text, at + heard.size()))
            return QString(text).replace(at, heard.size(), replacement);
    return text;
}

// Unlike `load`, calls made at the same time don't share their work: `loading` below is a local,
// not the member. Each may load a booster, and the first to finish is kept. A missing folder
// passes silently, while a failed load is logged; neither is remembered, so the next call tries
// again.
Task<void> Transcriber::loadBooster() {
    if (booster)
        co_return;
    struct Loaded {
        std::shared_ptr<Booster> booster;
        std::optional<QString> failure;
    };
    auto* package = &Platform::speechRecognition();
    std::function<Loaded()> load = [package]() -> Loaded {
        const QString folder = package->keywordSpotterFolder();
        if (!package->keywordSpotterPresent(folder))
            return {};
        try {
            const auto models = package->loadKeywordSpotterModels(folder);
            auto tokenizer = package->loadTokenizer(folder);
            auto spotter = package->makeKeywordSpotter(models, models->vocabularySize());
            return {std::make_shared<Booster>(Booster{spotter, tokenizer, folder}), std::nullopt};
        } catch (const std::exception& error) {
            return {nullptr, describe(error)};
        }
    };
    auto loading = onWorker(std::move(load));
    const auto loaded = co_await awaiting(loading);
    if (loaded.failure)
        Log::info("vocabulary boost unavailable: " + *loaded.failure);
    if (loaded.booster && !booster)
        booster = loaded.booster;
}

Task<void> Transcriber::warmBooster() {
    co_await loadBooster();
}

// In doubt the answer is yes: without a detector, or when it fails, the samples count as speech,
// so that a fault here doesn't discard a dictation.
Task<bool> Transcriber::hasVoice(std::vector<float> samples) {
    if (!vad) {
        auto task = vadLoading ? vadLoading : startDetector();
        // Taken over and cleared before the await, so a detector that failed to load is started
        // afresh by the next call.
        vadLoading.reset();
        try {
            vad = co_await awaiting(task);
        } catch (const std::exception&) {
        }
        if (!vad)
            co_return true;
    }
    auto detector = vad;
    auto shared = std::make_shared<const std::vector<float>>(std::move(samples));
    std::optional<std::vector<float>> chunks;
    std::function<std::vector<float>()> detect = [detector, shared] {
        return detector->process(*shared);
    };
    auto detecting = onWorker(std::move(detect));
    try {
        chunks = co_await awaiting(detecting);
    } catch (const std::exception&) {
    }
    if (!chunks)
        co_return true;
    // No chunks means nothing was judged to be voice; returning here also keeps `max_element`
    // below from being dereferenced on an empty list.
    if (chunks->empty())
        co_return false;
    // One chunk is enough: 0.1, 0.65 and 0.2 count as voice.
    co_return *std::max_element(chunks->begin(), chunks->end()) >= 0.6f;
}

void Transcriber::unload() {
    booster.reset();
    vad.reset();
    vadLoading.reset();
    if (engine) {
        // Queued rather than called here, so it runs after the work already waiting on the serial
        // queue. The captured pointer keeps the recogniser alive once `engine` is reset.
        queue->async([manager = engine->manager] { manager->cleanup(); });
        engine.reset();
    }
}

// Terms that compare equal must hash equal, so a field may be mixed in here only if equality
// compares it too.
size_t qHash(const Transcriber::BoostTerm& term, size_t seed) {
    return qHashMulti(seed, term.text, term.aliases, term.strict);
}
