/*
 * Puts three speech recognisers behind one interface and lists them in a fixed roster, the last
 * one twice, without and with hint words. Loading fetches the model and then readies the
 * recogniser, and it has to finish before clips are transcribed. The two transducer engines each
 * run their recogniser work on a serial queue of their own, so it happens one piece at a time; the
 * third passes its work to a transcriber it owns.
 */
#include "Tools/BenchEngines.h"

#include "App/ProgramServices.h"
#include "Dictation/BoostGuard.h"
#include "Dictation/Transcriber.h"
#include "Runtime/QueueWork.h"
#include "Speech/SpeechModels.h"

namespace Bench {

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this unit.
const QStringList vocabulary{"Dorran", "Brimwell", "Parakeet", "Neural Engine", "API", "Wenmoor"};

namespace {

Task<QString> fetched(Speech::ModelKind kind) {
    Task<QString> download = Speech::speechModels().download(kind, std::nullopt, false, {}, {});
    co_return co_await download;
}

} // namespace

StreamingTransducer::StreamingTransducer()
    : queue(Runtime::makeSerialQueue("tavrin.bench.streaming")) {}

QString StreamingTransducer::name() const {
    return "Streaming transducer (English)";
}

Task<void> StreamingTransducer::load() {
    Task<QString> fetching = fetched(Speech::ModelKind::streamingTransducer);
    const QString folder = co_await fetching;
    Task<std::shared_ptr<Speech::StreamingRecognition::Recognizer>> loading =
        onQueue<std::shared_ptr<Speech::StreamingRecognition::Recognizer>>(
            *queue, [folder] { return Speech::streamingRecognition().load(folder); });
    // Set only once loading has succeeded, so after a failed load the pointer is still null and
    // transcribing throws.
    manager = co_await loading;
}

Task<QString> StreamingTransducer::transcribe(QString, std::vector<float> samples) {
    if (!manager)
        throw Speech::SpeechRecognition::Error("the streaming recogniser has no model");
    // The samples are captured by reference to avoid a copy. They live in this coroutine's frame,
    // which has to stay suspended until the queue work is done, so the task must be awaited here.
    Task<QString> hearing = onQueue<QString>(
        *queue, [recognizer = manager, &samples] { return recognizer->transcribe(samples); });
    co_return co_await hearing;
}

ParakeetV2::ParakeetV2()
    : queue(Runtime::makeSerialQueue("tavrin.bench.transducer")),
      manager(Speech::speechRecognition().makeRecognizer()) {}

QString ParakeetV2::name() const {
    return "Parakeet TDT v2 (English)";
}

Task<void> ParakeetV2::load() {
    using Version = Speech::SpeechRecognition::ModelVersion;
    Task<QString> fetching = fetched(Speech::ModelKind::transducer);
    const QString folder = co_await fetching;
    Task<int> loading = onQueue<int>(*queue, [folder, recognizer = manager] {
        auto models = Speech::speechRecognition().loadModels(folder, Version::v2);
        // Read before the models are moved into the recogniser, as the pointer must not be used
        // after that. The count goes back through the queue's result and later sizes each decoder
        // state.
        const int layers = models->version() == Version::smallCombined ? 1 : 2;
        recognizer->initialize(std::move(models));
        return layers;
    });
    layers = co_await loading;
}

Task<QString> ParakeetV2::transcribe(QString, std::vector<float> samples) {
    // The layer count and the recogniser pointer are copied into the closure, so the queue work
    // does not touch the engine's fields.
    Task<QString> hearing =
        onQueue<QString>(*queue, [recognizer = manager, layers = layers, &samples] {
            const auto state = recognizer->makeDecoderState(layers);
            return recognizer->transcribe(samples, *state, std::nullopt).text;
        });
    co_return co_await hearing;
}

PocketsphinxEngine::PocketsphinxEngine(QStringList hints)
    : hints(std::move(hints)),
      transcriber(std::make_unique<Transcriber>(
          ProgramServices::speech(), [] { return fetched(Speech::ModelKind::transcriber); },
          BoostGuard::allows)) {}

// Defined here because the header only declares the transcriber's class, and the owning pointer
// needs the complete type to destroy it.
PocketsphinxEngine::~PocketsphinxEngine() = default;

QString PocketsphinxEngine::name() const {
    return hints.isEmpty() ? "Pocketsphinx" : "Pocketsphinx + dictionary hints";
}

Task<void> PocketsphinxEngine::load() {
    co_await transcriber->load();
    // The plain engine is ready at this point and never fetches the keyword model.
    if (hints.isEmpty())
        co_return;
    // Without its own model the booster would quietly leave every clip as the plain engine
    // heard it.
    Task<QString> fetching = fetched(Speech::ModelKind::keywordSpotter);
    co_await fetching;
    co_await transcriber->warmBooster();
}

Task<QString> PocketsphinxEngine::transcribe(QString, std::vector<float> samples) {
    std::vector<Transcriber::BoostTerm> terms;
    // Without hints this list stays empty, so the plain and the hinted engine take the same path
    // and differ only in their terms.
    for (const QString& hint : hints)
        terms.push_back({hint, {}, false});
    Task<QString> hearing = transcriber->transcribe(std::move(samples), std::move(terms));
    co_return co_await hearing;
}

// The two entries of the last engine are separate objects with a transcriber each, so warming the
// booster for one does not go through the other's transcriber.
Roster roster() {
    Roster engines;
    engines.push_back(std::make_unique<StreamingTransducer>());
    engines.push_back(std::make_unique<ParakeetV2>());
    engines.push_back(std::make_unique<PocketsphinxEngine>());
    engines.push_back(std::make_unique<PocketsphinxEngine>(vocabulary));
    return engines;
}

} // namespace Bench
