#include "Dictation/Transcriber.h"

#include "Dictation/ModelDownload.h"
#include "Platform/Log.h"
#include "Runtime/Scheduler.h"
#include "Speech/SpeechModels.h"

#include <QElapsedTimer>
#include <QHash>
#include <algorithm>
#include <coroutine>
#include <exception>
#include <variant>

using Speech::SpeechRecognition;

// The result of work on the engine's thread, awaited on the main thread by any number of calls.
template <class T> class Transcriber::Pending {
public:
    using Result = std::variant<T, std::exception_ptr>;

    void finish(Result result) {
        outcome = std::move(result);
        for (auto waiter : std::exchange(waiters, {}))
            waiter.resume();
    }

    // GCC 12 mishandles brace-initialised awaiters; this one is made by its constructor.
    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<Pending> pending) : pending(std::move(pending)) {}
        bool await_ready() const noexcept { return pending->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> caller) { pending->waiters.push_back(caller); }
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
    QString folder;
    QString name;
};

struct Transcriber::Booster {
    std::shared_ptr<SpeechRecognition::KeywordSpotter> spotter;
    std::shared_ptr<SpeechRecognition::Tokenizer> tokenizer;
    QString directory;
    // The last terms and what they became, touched only on the spotting thread: a dictation
    // with the same words as the one before reuses them.
    std::vector<BoostTerm> terms;
    std::vector<SpeechRecognition::VocabularyTerm> vocabulary;
};

struct Transcriber::BoosterLoad {
    std::shared_ptr<Booster> booster;
    std::optional<QString> failure;
    std::optional<QString> damage; // the model's files were found damaged and set aside
};

// The booster's pass over a recording: the terms it could spell in phones, and where it spotted
// them, or why it could not.
struct Transcriber::Spotting {
    bool anyTerm = false;
    std::shared_ptr<SpeechRecognition::Rescorer> rescorer;
    std::optional<SpeechRecognition::SpotResult> spotted;
    QString skipped;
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

constexpr float strictSimilarity = 0.7f;

// The rescoring's minimum similarity rises with the number of terms the user chose, since more
// terms give more chances of a false match; screen words do not count.
float rescoringSimilarity(const std::vector<Transcriber::BoostTerm>& terms) {
    const auto chosen =
        std::count_if(terms.begin(), terms.end(),
                      [](const Transcriber::BoostTerm& term) { return !term.strict; });
    const float similarity = chosen <= 10 ? 0.5f : chosen <= 100 ? 0.55f : 0.6f;
    return std::max(similarity, 0.52f);
}

// The terms the tokenizer can spell; a term it cannot is left out.
std::vector<SpeechRecognition::VocabularyTerm>
vocabularyOf(SpeechRecognition::Tokenizer& tokenizer,
             const std::vector<Transcriber::BoostTerm>& terms) {
    std::vector<SpeechRecognition::VocabularyTerm> vocabulary;
    for (const auto& chosen : terms) {
        auto ids = tokenizer.encode(chosen.text);
        if (ids.empty())
            continue;
        SpeechRecognition::VocabularyTerm term;
        term.text = chosen.text;
        if (!chosen.aliases.isEmpty())
            term.aliases = chosen.aliases;
        term.ctcTokenIds = std::move(ids);
        if (chosen.strict)
            term.minimumSimilarity = strictSimilarity;
        vocabulary.push_back(std::move(term));
    }
    return vocabulary;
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

// One second at 16 kHz.
constexpr std::size_t openingSamples = 16000;

// A chunk whose speech probability reaches this holds a voice.
constexpr float voiceLevel = 0.6f;
constexpr double sampleRate = 16000;

// The fewest words speech with `voiced` seconds of voice holds, whoever says it however slowly:
// none in a moment of voice, one in two seconds, and one more in every five seconds after. Pauses
// are no voice, so a word said before a long pause needs nothing more.
int fewestWords(double voiced) {
    constexpr double leastVoiceForWords = 2;
    constexpr double voicePerWord = 5;
    return voiced < leastVoiceForWords ? 0 : 1 + int((voiced - leastVoiceForWords) / voicePerWord);
}

bool anyVoice(const std::vector<float>& chunks) {
    return std::any_of(chunks.begin(), chunks.end(),
                       [](float chunk) { return chunk >= voiceLevel; });
}

// An answer's words: its runs between blanks that hold letters or digits; marks and invisible
// characters alone are none. A number said in words is written as one run ("19,999,999.99"), so
// a run counts a word for each digit it holds.
int wordsIn(const QString& text) {
    int words = 0;
    int digits = 0;
    bool lettered = false;
    const auto runEnds = [&] {
        words += digits > 0 ? digits : int(lettered);
        digits = 0;
        lettered = false;
    };
    for (const uint code : text.toUcs4()) {
        const auto c = char32_t(code);
        if (QChar::isSpace(c))
            runEnds();
        else if (QChar::isDigit(c))
            ++digits;
        else
            lettered = lettered || QChar::isLetterOrNumber(c);
    }
    runEnds();
    return words;
}

bool isLetterOrNumberAt(const QString& text, qsizetype index) {
    return index >= 0 && index < text.size() && text[index].isLetterOrNumber();
}

} // namespace

const SpeechRecognition::RescorerConfig Transcriber::boostConfig{true, 3,    5,   std::nullopt,
                                                                 true, 0.3f, 0.5f};

// The transducer dictates once its model is there; until then the embedded model does, fetched
// first when missing.
Task<QString> Transcriber::downloadedModel(Services services) {
    if (const auto transducer = services.recognition.transducerModel())
        co_return *transducer;
    co_return co_await services.models.download(Speech::ModelKind::transcriber, std::nullopt, false,
                                                {}, {});
}

Transcriber::Transcriber(Services services, ModelSource source, SwapGuard guard,
                         ModelDownload* status)
    : services(services),
      source(source ? source : ModelSource([services] { return downloadedModel(services); })),
      status(source ? nullptr : (status ? status : &ModelDownload::shared())),
      guard(std::move(guard)), queue(Runtime::makeSerialQueue("tavrin.speech")),
      spotQueue(Runtime::makeSerialQueue("tavrin.speech.spotting")),
      detectorQueue(Runtime::makeSerialQueue("tavrin.speech.detector")) {}

Transcriber::~Transcriber() = default;

namespace {

// Runs `work` on the engine's thread; its result or error comes back on the main thread.
template <class T>
std::shared_ptr<Transcriber::Pending<T>> runOn(Runtime::DispatchQueue& queue,
                                               std::function<T()> work) {
    auto pending = std::make_shared<Transcriber::Pending<T>>();
    queue.async([pending, work = std::move(work)] {
        typename Transcriber::Pending<T>::Result result;
        try {
            result = work();
        } catch (...) {
            result = std::current_exception();
        }
        Runtime::scheduler().post([pending, result = std::move(result)]() mutable {
            pending->finish(std::move(result));
        });
    });
    return pending;
}

} // namespace

template <class T>
std::shared_ptr<Transcriber::Pending<T>> Transcriber::onWorker(std::function<T()> work) {
    return runOn(*queue, std::move(work));
}

bool Transcriber::isLoaded() const {
    return engine != nullptr;
}

std::optional<QString> Transcriber::recognizerName() const {
    return engine ? std::optional(engine->name) : std::nullopt;
}

std::optional<double> Transcriber::lastHeardEnd() const {
    return heardEnd;
}

std::optional<float> Transcriber::lastConfidence() const {
    return confidence;
}

std::shared_ptr<Transcriber::Pending<Transcriber::Detector>> Transcriber::startDetector() {
    auto* package = &services.recognition;
    return runOn(*detectorQueue, std::function<Detector()>(
                                     [package] { return package->makeVoiceActivityDetector(); }));
}

Task<void> Transcriber::load() {
    if (!vad && !vadLoading)
        vadLoading = startDetector();
    dropOutdatedEngine();
    if (engine)
        co_return;
    if (loading) {
        auto shared = loading;
        engine = co_await awaiting(shared);
        co_return;
    }
    // The load is a task of its own, not the caller's: a caller that gives up does not stop it.
    auto started = std::make_shared<Pending<std::shared_ptr<Engine>>>();
    loading = started;
    spawn(loadEngine(services, source, queue, status),
          [started](Outcome<std::shared_ptr<Engine>> outcome) {
              if (outcome.succeeded())
                  started->finish(outcome.take());
              else
                  started->finish(outcome.error());
          });
    auto mine = loading;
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

// A transducer model that arrived while another recogniser was loaded takes over from the next
// dictation on, unless it was refused.
void Transcriber::dropOutdatedEngine() {
    if (!engine || !status || status->transducerRefused())
        return;
    const auto transducer = services.recognition.transducerModel();
    if (!transducer || *transducer == engine->folder)
        return;
    queue->async([manager = engine->manager] { manager->cleanup(); });
    engine.reset();
}

namespace {

// The engine's thread while the engine lives; a load outliving it ends.
Runtime::DispatchQueue& living(const std::weak_ptr<Runtime::DispatchQueue>& queue) {
    const auto held = queue.lock();
    if (!held)
        throw CancellationError();
    // The engine, its owner, can go only between two steps on the main thread, not within one.
    return *held;
}

// What refused a model, of the kind the speech package gave it; any other failure is the
// engine's.
Speech::Refusal refusalOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SpeechRecognition::Error& error) {
        return error.refusal();
    } catch (...) {
        return {Speech::RefusalKind::engine, Speech::localizedDescription(failure)};
    }
}

Speech::ModelKind kindOf(const QString& folder) {
    return folder == Speech::defaultModelFolder(Speech::ModelKind::transducer)
               ? Speech::ModelKind::transducer
               : Speech::ModelKind::transcriber;
}

// A failure that is the model's own, found on a pass: it refuses the model at once.
bool refusesAtOnce(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SpeechRecognition::UnusableModel&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

// A transducer that cannot be loaded leaves the dictation to the offline model, which is fetched
// first when missing; the refusal is logged once and shown, and further loads skip it.
Task<std::shared_ptr<Transcriber::Engine>> Transcriber::loadEngine(Services services,
                                                                   ModelSource source,
                                                                   WeakQueue queue,
                                                                   QPointer<ModelDownload> status) {
    const QString folder = co_await source();
    const auto kind = kindOf(folder);
    if (status && kind != Speech::ModelKind::transducer)
        status->explainIncompleteTransducer();
    if (!status || kind != Speech::ModelKind::transducer)
        co_return co_await loadChecked(services, kind, folder, queue);
    if (!status->refusalStands()) {
        std::exception_ptr failure;
        try {
            co_return co_await loadChecked(services, kind, folder, queue);
        } catch (...) {
            failure = std::current_exception();
        }
        const auto refusal = refusalOf(failure);
        const bool outside = Speech::fromOutside(refusal.kind);
        if (!outside)
            Log::info("speech: the transducer could not be loaded (" + refusal.reason +
                      "); dictating with pocketsphinx");
        if (status && outside)
            status->transducerFaltered(refusal, ModelDownload::Fault::load);
        else if (status)
            status->refuseTransducer(refusal);
    }
    co_return co_await loadOffline(services, queue);
}

// The offline model, fetched first when missing.
Task<std::shared_ptr<Transcriber::Engine>> Transcriber::loadOffline(Services services,
                                                                    WeakQueue queue) {
    const auto offline = Speech::ModelKind::transcriber;
    const QString fallback =
        co_await services.models.download(offline, std::nullopt, false, {}, {});
    co_return co_await loadChecked(services, offline, fallback, queue);
}

// The model is checked before it is loaded, since a damaged file can end the process inside the
// recogniser. A damaged offline model is fetched or copied again and loaded once more; a damaged
// transducer is set aside and refused with what is wrong.
Task<std::shared_ptr<Transcriber::Engine>> Transcriber::loadChecked(Services services,
                                                                    Speech::ModelKind kind,
                                                                    QString folder,
                                                                    WeakQueue queue) {
    auto* store = &services.models;
    std::function<std::optional<QString>()> check = [store, kind, folder] {
        return store->damageIn(kind, folder);
    };
    auto damage = co_await awaiting(runOn(living(queue), std::move(check)));
    if (damage && kind == Speech::ModelKind::transducer)
        throw SpeechRecognition::UnusableModel(Speech::RefusalKind::damaged, *damage);
    const bool fetched = damage.has_value();
    if (damage)
        folder = co_await refetch(services, kind, folder, *damage);
    Speech::Refusal refusal;
    try {
        co_return co_await awaiting(loadEngineFrom(services, kind, folder, living(queue)));
    } catch (const SpeechRecognition::UnusableModel& unusable) {
        refusal = unusable.refusal();
        if (fetched)
            throw;
    }
    std::function<bool()> setAside = [store, kind, folder] {
        store->setAside(kind, folder);
        return true;
    };
    co_await awaiting(runOn(living(queue), std::move(setAside)));
    if (kind == Speech::ModelKind::transducer)
        throw SpeechRecognition::UnusableModel(refusal);
    folder = co_await refetch(services, kind, folder, refusal.reason);
    co_return co_await awaiting(loadEngineFrom(services, kind, folder, living(queue)));
}

std::shared_ptr<Transcriber::Pending<std::shared_ptr<Transcriber::Engine>>>
Transcriber::loadEngineFrom(Services services, Speech::ModelKind kind, const QString& folder,
                            Runtime::DispatchQueue& queue) {
    auto* package = &services.recognition;
    auto* store = &services.models;
    std::function<std::shared_ptr<Engine>()> load = [package, store, kind, folder] {
        QElapsedTimer timer;
        timer.start();
        const auto models = package->loadModels(folder, SpeechRecognition::ModelVersion::v2);
        auto recognizer = package->makeRecognizer();
        recognizer->initialize(models);
        const int layers =
            models->version() == SpeechRecognition::ModelVersion::smallCombined ? 1 : 2;
        Log::info("speech: " + models->name() + " loaded in " +
                  QString::number(double(timer.elapsed()) / 1000, 'f', 2) + " s");
        store->recordModels(kind, folder);
        return std::make_shared<Engine>(
            Engine{std::move(recognizer), layers, folder, models->name()});
    };
    return runOn(queue, std::move(load));
}

// The damaged model was set aside: it is fetched or copied again and its folder answered.
Task<QString> Transcriber::refetch(Services services, Speech::ModelKind kind, QString folder,
                                   QString damage) {
    Log::info("speech: the model in " + folder + " was damaged (" + damage +
              "); fetching it again");
    co_return co_await services.models.download(kind, folder, false, {}, {});
}

Task<Transcriber::Heard> Transcriber::transcribeWithConfidence(std::vector<float> samples,
                                                               std::vector<BoostTerm> boost) {
    heardEnd.reset();
    confidence.reset();
    if (samples.empty())
        co_return Heard{};
    co_await load();
    if (!engine)
        co_return Heard{};
    auto current = engine;
    auto shared = std::make_shared<const std::vector<float>>(std::move(samples));
    // A loaded booster spots the terms on its own thread while the recogniser runs.
    std::shared_ptr<Pending<Spotting>> spotting;
    if (!boost.empty() && booster)
        spotting = startSpotting(booster, shared, boost);
    auto passing = onWorker(passOf(current, shared));
    std::optional<SpeechRecognition::Transcription> heard;
    std::exception_ptr failed;
    try {
        heard = co_await awaiting(passing);
    } catch (const SpeechRecognition::Error& error) {
        if (!dynamic_cast<const SpeechRecognition::UnusableModel*>(&error) &&
            !Speech::fromOutside(error.kind))
            throw;
        failed = std::current_exception();
    }
    const bool transducer = status && kindOf(current->folder) == Speech::ModelKind::transducer;
    if (!failed && transducer) {
        Task<std::optional<Speech::Refusal>> judging = wordless(shared, wordsIn(heard->text));
        if (const auto refusal = co_await judging)
            failed = std::make_exception_ptr(SpeechRecognition::Error(*refusal));
    }
    if (failed) {
        Task<SpeechRecognition::Transcription> passedOn = passOver(current, failed, shared);
        heard = co_await passedOn;
    } else if (transducer) {
        status->transducerAnswered();
    }
    const auto& result = *heard;
    if (result.tokenTimings && !result.tokenTimings->empty())
        heardEnd =
            std::max_element(result.tokenTimings->begin(), result.tokenTimings->end(),
                             [](const auto& a, const auto& b) { return a.endTime < b.endTime; })
                ->endTime;
    confidence = result.confidence;
    // Marks or invisible characters alone are no text to type.
    QString text = wordsIn(result.text) > 0 ? result.text.trimmed() : QString();
    if (!boost.empty() && !text.isEmpty() && result.tokenTimings && !result.tokenTimings->empty())
        text = co_await boosted(text, *result.tokenTimings, shared, std::move(boost),
                                std::move(spotting));
    co_return Heard{text, result.confidence};
}

std::function<SpeechRecognition::Transcription()>
Transcriber::passOf(std::shared_ptr<Engine> current,
                    std::shared_ptr<const std::vector<float>> samples) {
    return [current, samples] {
        const auto state = current->manager->makeDecoderState(current->decoderLayers);
        return current->manager->transcribe(*samples, *state, std::nullopt);
    };
}

// A transducer that failed on a dictation by its own fault (it ran past its time, ran out of
// memory, its process ended, or it answered what no speech says) is refused as one that will not
// load is: the log and the model status say why, and this dictation and the next go to the
// offline model. One whose process was ended or stopped from outside, or that answered no word,
// or far too few, for speech, leaves this dictation to the offline model and is loaded again for
// the next; the model status counts such failures.
Task<SpeechRecognition::Transcription>
Transcriber::passOver(std::shared_ptr<Engine> failed, std::exception_ptr failure,
                      std::shared_ptr<const std::vector<float>> samples) {
    if (!status || kindOf(failed->folder) != Speech::ModelKind::transducer)
        std::rethrow_exception(failure);
    const auto refusal = refusalOf(failure);
    const bool refused = refusesAtOnce(failure);
    if (refused) {
        Log::info("speech: the transducer failed on a dictation (" + refusal.reason +
                  "); dictating with pocketsphinx");
        status->refuseTransducer(refusal, ModelDownload::Fault::dictation);
    }
    if (engine == failed) {
        queue->async([manager = engine->manager] { manager->cleanup(); });
        engine.reset();
    }
    if (refused) {
        co_await load();
    } else {
        // The next load finds this engine outdated and takes the transducer up again.
        Task<std::shared_ptr<Engine>> offline = loadOffline(services, queue);
        engine = co_await offline;
    }
    if (!engine)
        std::rethrow_exception(failure);
    const auto heard = co_await awaiting(onWorker(passOf(engine, std::move(samples))));
    // Speech in which the offline model hears no word either may hold none.
    if (!refused && (Speech::fromOutside(refusal.kind) || !heard.text.trimmed().isEmpty()))
        status->transducerFaltered(refusal, ModelDownload::Fault::dictation);
    co_return heard;
}

// Why the transducer's answer of `words` words over `samples` fails the pass: the samples hold a
// voice for long enough that the model must have heard more words in it. Nothing for silence,
// noise, a cough. Without a voice detector, voice is assumed, as everywhere.
Task<std::optional<Speech::Refusal>>
Transcriber::wordless(std::shared_ptr<const std::vector<float>> samples, int words) {
    const double seconds = double(samples->size()) / sampleRate;
    // There is no more voice than speech: most answers need no voice measured.
    if (words >= fewestWords(seconds))
        co_return std::nullopt;
    Task<Detector> taking = detector();
    auto detecting = co_await taking;
    double voiced = seconds;
    if (detecting) {
        std::function<double()> measure = [detecting, samples, seconds] {
            const auto chunks = detecting->process(*samples);
            const auto loud = std::count_if(chunks.begin(), chunks.end(),
                                            [](float chunk) { return chunk >= voiceLevel; });
            return chunks.empty() ? 0.0 : seconds * double(loud) / double(chunks.size());
        };
        try {
            voiced = co_await awaiting(onWorker(std::move(measure)));
        } catch (const std::exception&) {
        }
    }
    if (words >= fewestWords(voiced))
        co_return std::nullopt;
    const QString heard = words == 0   ? QStringLiteral("no words")
                          : words == 1 ? QStringLiteral("only 1 word")
                                       : "only " + QString::number(words) + " words";
    co_return Speech::Refusal{Speech::RefusalKind::wordless,
                              "it heard " + heard + " in " + QString::number(seconds, 'f', 1) +
                                  " s of speech, " + QString::number(voiced, 'f', 1) +
                                  " s of it voiced"};
}

void Transcriber::hearOpening(std::vector<float> samples) {
    if (!engine || samples.empty())
        return;
    queue->async([current = engine, opening = std::move(samples)] {
        current->manager->hearOpening(opening);
    });
}

Task<QString> Transcriber::transcribe(std::vector<float> samples, std::vector<BoostTerm> boost) {
    const auto heard = co_await transcribeWithConfidence(std::move(samples), std::move(boost));
    co_return heard.text;
}

std::shared_ptr<Transcriber::Pending<Transcriber::Spotting>>
Transcriber::startSpotting(std::shared_ptr<Booster> current,
                           std::shared_ptr<const std::vector<float>> samples,
                           std::vector<BoostTerm> terms) {
    auto* package = &services.recognition;
    std::function<Spotting()> spot = [package, current, samples, terms] {
        if (terms != current->terms) {
            current->vocabulary = vocabularyOf(*current->tokenizer, terms);
            current->terms = terms;
        }
        const auto& vocabulary = current->vocabulary;
        Spotting spotting;
        if (vocabulary.empty())
            return spotting;
        spotting.anyTerm = true;
        const auto made = context(vocabulary);
        try {
            auto rescorer =
                package->makeRescorer(current->spotter, made, boostConfig, current->directory);
            spotting.spotted = current->spotter->spot(*samples, made, std::nullopt);
            spotting.rescorer = std::move(rescorer);
        } catch (const std::exception& error) {
            spotting.spotted.reset();
            spotting.skipped = describe(error);
        }
        return spotting;
    };
    return runOn(*spotQueue, std::move(spot));
}

Task<QString> Transcriber::boosted(QString text,
                                   std::vector<SpeechRecognition::TokenTiming> timings,
                                   std::shared_ptr<const std::vector<float>> samples,
                                   std::vector<BoostTerm> terms,
                                   std::shared_ptr<Pending<Spotting>> spotting) {
    if (!spotting) {
        co_await loadBooster();
        if (!booster)
            co_return text;
        spotting = startSpotting(booster, std::move(samples), terms);
    }
    const Spotting spotted = co_await awaiting(spotting);
    if (!spotted.anyTerm)
        co_return text;
    if (!spotted.spotted) {
        Log::info("dictation: vocabulary boost skipped: " + spotted.skipped);
        co_return text;
    }
    if (spotted.spotted->logProbabilities.empty())
        co_return text;

    const float similarity = rescoringSimilarity(terms);
    std::optional<SpeechRecognition::RescoreResult> rescored;
    std::function<SpeechRecognition::RescoreResult()> rescore =
        [rescorer = spotted.rescorer, found = *spotted.spotted, text, timings, similarity] {
            return rescorer->rescore(text, timings, found, 4.5f, 0.5, similarity);
        };
    auto rescoring = onWorker(std::move(rescore));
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
    if (heard.isEmpty())
        return text;
    for (qsizetype at = text.indexOf(heard, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(heard, at + 1, Qt::CaseInsensitive))
        if (!isLetterOrNumberAt(text, at - 1) && !isLetterOrNumberAt(text, at + heard.size()))
            return QString(text).replace(at, heard.size(), replacement);
    return text;
}

Task<void> Transcriber::loadBooster() {
    if (booster)
        co_return;
    // A load under way, from the key press, is awaited rather than started again.
    if (boosterLoading) {
        auto shared = boosterLoading;
        co_await awaiting(shared);
        co_return;
    }
    auto loading = runOn(*spotQueue, boosterLoad());
    boosterLoading = loading;
    auto loaded = co_await awaiting(loading);
    if (loaded.damage) {
        Log::info("vocabulary boost: its model was damaged (" + *loaded.damage +
                  "); fetching it again");
        if (co_await spotterRefetched())
            loaded = co_await awaiting(runOn(*spotQueue, boosterLoad()));
    }
    if (boosterLoading == loading)
        boosterLoading.reset();
    if (const auto failure = loaded.failure ? loaded.failure : loaded.damage)
        Log::info("vocabulary boost unavailable: " + *failure);
    if (loaded.booster && !booster)
        booster = loaded.booster;
}

// The booster's model is checked before it is loaded, as the recogniser's is.
std::function<Transcriber::BoosterLoad()> Transcriber::boosterLoad() {
    auto* package = &services.recognition;
    auto* store = &services.models;
    return [package, store]() -> BoosterLoad {
        const auto kind = Speech::ModelKind::keywordSpotter;
        const QString folder = package->keywordSpotterFolder();
        if (!package->keywordSpotterPresent(folder))
            return {};
        if (auto damage = store->damageIn(kind, folder))
            return {nullptr, std::nullopt, std::move(damage)};
        try {
            const auto models = package->loadKeywordSpotterModels(folder);
            auto tokenizer = package->loadTokenizer(folder);
            auto spotter = package->makeKeywordSpotter(models, models->vocabularySize());
            return {std::make_shared<Booster>(Booster{spotter, tokenizer, folder}), std::nullopt};
        } catch (const SpeechRecognition::UnusableModel& unusable) {
            store->setAside(kind, folder);
            return {nullptr, std::nullopt, unusable.description};
        } catch (const std::exception& error) {
            return {nullptr, describe(error)};
        }
    };
}

// Whether the booster's damaged model, set aside, was fetched again.
Task<bool> Transcriber::spotterRefetched() {
    const auto kind = Speech::ModelKind::keywordSpotter;
    const QString folder = services.recognition.keywordSpotterFolder();
    try {
        co_await services.models.download(kind, folder, false, {}, {});
        co_return true;
    } catch (...) {
        Log::info("vocabulary boost: its damaged model could not be fetched again: " +
                  Speech::localizedDescription(std::current_exception()));
        co_return false;
    }
}

Task<void> Transcriber::warmBooster() {
    co_await loadBooster();
}

// The voice detector, made or taken over from the load's; nothing when it cannot be made.
Task<Transcriber::Detector> Transcriber::detector() {
    if (!vad) {
        auto task = vadLoading ? vadLoading : startDetector();
        vadLoading.reset();
        try {
            vad = co_await awaiting(task);
        } catch (const std::exception&) {
        }
    }
    co_return vad;
}

Task<bool> Transcriber::hasVoice(std::vector<float> samples) {
    Task<Detector> taking = this->detector();
    auto detector = co_await taking;
    if (!detector)
        co_return true;
    auto shared = std::make_shared<const std::vector<float>>(std::move(samples));
    std::optional<bool> voiced;
    // The detector reads the clip front to back, so voice in the clip's opening is voice in the
    // clip: speech mostly shows within the first second, and the rest is read only without it.
    std::function<bool()> detect = [detector, shared] {
        if (shared->size() > openingSamples &&
            anyVoice(detector->process(std::vector<float>(
                shared->begin(), shared->begin() + std::ptrdiff_t(openingSamples)))))
            return true;
        return anyVoice(detector->process(*shared));
    };
    auto detecting = onWorker(std::move(detect));
    try {
        voiced = co_await awaiting(detecting);
    } catch (const std::exception&) {
    }
    co_return voiced.value_or(true);
}

// The booster stays: loading it again would hold up the next dictation by seconds, and its
// dictionary and spotter are small beside the recogniser's model.
void Transcriber::unload() {
    vad.reset();
    vadLoading.reset();
    if (engine) {
        queue->async([manager = engine->manager] { manager->cleanup(); });
        engine.reset();
    }
}

void Transcriber::stopForQuit() {
    services.recognition.stopForQuit();
}

size_t qHash(const Transcriber::BoostTerm& term, size_t seed) {
    return qHashMulti(seed, term.text, term.aliases, term.strict);
}
