#pragma once

#include "Runtime/DispatchQueue.h"
#include "Runtime/Task.h"
#include "Speech/SpeechModels.h"
#include "Speech/SpeechRecognition.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ModelDownload;

// The one speech engine of the process: loads the recogniser, the voice-activity detector and the
// vocabulary booster lazily and once, answers whether a recording holds a voice, turns 16 kHz
// mono samples into text with a confidence and corrects that text toward the user's words. The
// speech package's calls run one at a time on the engine's own worker thread; every call resumes
// on the main thread, where all of the engine's state lives.
class Transcriber {
public:
    // A word to favour: its written form, the spoken forms that should become it, and whether it
    // was read from the screen (such words must match more closely).
    struct BoostTerm {
        QString text;
        QStringList aliases;
        bool strict = false;
        bool operator==(const BoostTerm&) const = default;
    };

    struct Heard {
        QString text;
        float confidence = 0;
    };

    // The speech package the engine runs and the store its models come from.
    struct Services {
        Speech::SpeechRecognition& recognition;
        Speech::SpeechModels& models;
    };

    // Makes sure the recogniser's model is on disk (fetching it when missing) and answers its
    // folder; throws when it cannot.
    using ModelSource = std::function<Task<QString>()>;
    // Whether a heard word may become a vocabulary term. Runs on the main thread.
    using SwapGuard = std::function<bool(const QString& heard, const QString& becoming)>;

    // Without a source, the engine dictates with the English model from the speech-model store:
    // the one in its default folder, fetched there first when missing. Every swap is allowed when
    // no guard is given. Only the default source follows the transducer model when it arrives;
    // another source keeps the model it chose. With the default source, a transducer that cannot
    // be loaded is reported to `status` (the shared download state when none is given) and the
    // offline model dictates in its place.
    explicit Transcriber(Services services, ModelSource source = {}, SwapGuard guard = {},
                         ModelDownload* status = nullptr);
    ~Transcriber();
    Transcriber(const Transcriber&) = delete;
    Transcriber& operator=(const Transcriber&) = delete;

    bool isLoaded() const;
    // The loaded recogniser as the log names it.
    std::optional<QString> recognizerName() const;
    Task<void> load();
    Task<Heard> transcribeWithConfidence(std::vector<float> samples, std::vector<BoostTerm> boost);
    Task<QString> transcribe(std::vector<float> samples, std::vector<BoostTerm> boost);
    // The opening of the clip the next transcription will most likely be given, for a loaded
    // engine to start on while the rest is recorded.
    void hearOpening(std::vector<float> samples);
    Task<bool> hasVoice(std::vector<float> samples);
    Task<void> warmBooster();
    void unload();
    // The application is quitting: the speech package's work apart from this process ends at
    // once, so that nothing the engine is doing holds the quit up.
    void stopForQuit();

    // Of the latest pass: where its last recognised token ended, in seconds from the start of the
    // samples, and the recogniser's confidence.
    std::optional<double> lastHeardEnd() const;
    std::optional<float> lastConfidence() const;

    static const Speech::SpeechRecognition::RescorerConfig boostConfig;

    // `text` with the first whole-word, case-insensitive occurrence of `heard` replaced.
    static QString replaceFirstWord(const QString& text, const QString& heard,
                                    const QString& replacement);

    template <class T> class Pending;

private:
    struct Engine;
    struct Booster;
    using Detector = std::shared_ptr<Speech::SpeechRecognition::VoiceActivityDetector>;

    struct Spotting;
    struct BoosterLoad;

    Task<QString> boosted(QString text, std::vector<Speech::SpeechRecognition::TokenTiming> timings,
                          std::shared_ptr<const std::vector<float>> samples,
                          std::vector<BoostTerm> terms,
                          std::shared_ptr<Pending<Spotting>> spotting);
    std::shared_ptr<Pending<Spotting>>
    startSpotting(std::shared_ptr<Booster> current,
                  std::shared_ptr<const std::vector<float>> samples, std::vector<BoostTerm> terms);
    Task<void> loadBooster();
    std::function<BoosterLoad()> boosterLoad();
    Task<bool> spotterRefetched();
    std::shared_ptr<Pending<Detector>> startDetector();
    void dropOutdatedEngine();
    static std::function<Speech::SpeechRecognition::Transcription()>
    passOf(std::shared_ptr<Engine> current, std::shared_ptr<const std::vector<float>> samples);
    Task<Speech::SpeechRecognition::Transcription>
    passOver(std::shared_ptr<Engine> failed, std::exception_ptr failure,
             std::shared_ptr<const std::vector<float>> samples);
    Task<std::optional<Speech::Refusal>> wordless(std::shared_ptr<const std::vector<float>> samples,
                                                  int words);
    Task<Detector> detector();
    template <class T> std::shared_ptr<Pending<T>> onWorker(std::function<T()> work);
    // The load holds the engine's thread weakly: once the engine is gone the load ends, and the
    // thread, joined by the engine's end, outlives no work of it.
    using WeakQueue = std::weak_ptr<Runtime::DispatchQueue>;
    static Task<QString> downloadedModel(Services services);
    static Task<std::shared_ptr<Engine>> loadEngine(Services services, ModelSource source,
                                                    WeakQueue queue,
                                                    QPointer<ModelDownload> status);
    static Task<std::shared_ptr<Engine>> loadChecked(Services services, Speech::ModelKind kind,
                                                     QString folder, WeakQueue queue);
    static Task<std::shared_ptr<Engine>> loadOffline(Services services, WeakQueue queue);
    static std::shared_ptr<Pending<std::shared_ptr<Engine>>>
    loadEngineFrom(Services services, Speech::ModelKind kind, const QString& folder,
                   Runtime::DispatchQueue& queue);
    static Task<QString> refetch(Services services, Speech::ModelKind kind, QString folder,
                                 QString damage);

    Services services;
    ModelSource source;
    // Set only for the default source, which follows the transducer.
    QPointer<ModelDownload> status;
    SwapGuard guard;
    std::shared_ptr<Runtime::DispatchQueue> queue;
    // The booster's own: spotting runs next to recognition.
    std::shared_ptr<Runtime::DispatchQueue> spotQueue;
    // The voice detector loads next to the recogniser rather than before it.
    std::shared_ptr<Runtime::DispatchQueue> detectorQueue;
    std::shared_ptr<Engine> engine;
    std::shared_ptr<Pending<std::shared_ptr<Engine>>> loading;
    std::shared_ptr<Booster> booster;
    std::shared_ptr<Pending<BoosterLoad>> boosterLoading;
    Detector vad;
    std::shared_ptr<Pending<Detector>> vadLoading;
    std::optional<double> heardEnd;
    std::optional<float> confidence;
};

size_t qHash(const Transcriber::BoostTerm& term, size_t seed = 0);
