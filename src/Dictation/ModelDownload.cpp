#include "Dictation/ModelDownload.h"

#include "Platform/Log.h"
#include "Runtime/Scheduler.h"

#include <QPointer>
#include <algorithm>

using Speech::ModelKind;
using Speech::SpeechModels;

// One model download: what its progress reports, its watchdog and its task share.
struct ModelDownload::Transfer {
    QPointer<ModelDownload> owner;
    std::stop_source stop;
    Runtime::Scheduler::TimerId watchdog = 0;
    double lastActivity = 0;
    bool watching = true; // until the files have arrived
    bool stalled = false;
    bool ended = false;
};

namespace {

bool present(ModelKind kind) {
    return Speech::speechModels().modelsExist(kind, Speech::defaultModelFolder(kind));
}

// A fetch stopped as the application quits changes nothing the user would see.
bool cancelled(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

Task<void> installOfflineModel() {
    co_await Speech::speechModels().download(ModelKind::transcriber, std::nullopt, false, nullptr,
                                             {});
    Log::info("model: offline model installed");
}

Task<void> fetchKeywordSpotter() {
    try {
        co_await Speech::speechModels().download(ModelKind::keywordSpotter, std::nullopt, false,
                                                 nullptr, {});
        Log::info("model: vocabulary boost ready");
    } catch (const CancellationError&) {
    } catch (...) {
        Log::info("model: vocabulary boost download failed: " +
                  Speech::localizedDescription(std::current_exception()));
    }
}

} // namespace

ModelDownload::ModelDownload(QObject* parent) : QObject(parent) {}

// A download no one can see the end of is stopped rather than left running.
ModelDownload::~ModelDownload() {
    if (transfer) {
        Runtime::scheduler().cancel(transfer->watchdog);
        transfer->stop.request_stop();
    }
}

ModelDownload& ModelDownload::shared() {
    static auto* instance = new ModelDownload();
    return *instance;
}

void ModelDownload::setState(const State& value) {
    current = value;
    reason.clear();
    emit stateChanged();
}

void ModelDownload::fail(const QString& message, const QString& why) {
    current = State::failed(message);
    reason = why;
    emit stateChanged();
}

namespace {

QString transducerFolder() {
    return Speech::defaultModelFolder(ModelKind::transducer);
}

// A file found damaged or missing is mended by fetching the model again, and an end from outside
// says nothing of the files; any other refusal would meet the same files, and a model slower
// than the speech it hears at every start.
bool standsAcrossStarts(const Speech::Refusal& refusal) {
    return refusal.kind != Speech::RefusalKind::damaged &&
           refusal.kind != Speech::RefusalKind::missing && !Speech::fromOutside(refusal.kind);
}

} // namespace

// The engine's words stay in the log and in `refusal()`; the state's message is plain.
void ModelDownload::refuseTransducer(const Speech::Refusal& why, Fault fault) {
    refusedFor = why;
    refusedAt = fault;
    auto& store = Speech::speechModels();
    movedTo = store.setAsideTo(ModelKind::transducer, transducerFolder());
    if (standsAcrossStarts(why))
        store.noteRefusal(ModelKind::transducer, transducerFolder(), why);
    fail(fault == Fault::load ? "The larger speech model couldn't be used."
                              : "The larger speech model failed on a dictation.",
         {});
}

void ModelDownload::transducerFaltered(const Speech::Refusal& why, Fault fault) {
    const bool outside = Speech::fromOutside(why.kind);
    const int times = outside ? ++outsideEnds : ++wordlessAnswers;
    if (times < (outside ? outsideEndsAllowed : 2)) {
        Log::info("speech: the transducer failed this dictation (" + why.reason +
                  "); pocketsphinx hears it, and the transducer the next");
        return;
    }
    if (outside)
        Log::info("speech: the transducer's process was ended from outside " +
                  QString::number(times) + " times in a row (" + why.reason +
                  "); dictating with pocketsphinx until the next start or Try Again");
    else
        Log::info("speech: the transducer heard far too few words a second time (" + why.reason +
                  "); dictating with pocketsphinx");
    refuseTransducer(why, fault);
}

void ModelDownload::transducerAnswered() {
    outsideEnds = 0;
}

bool ModelDownload::refusalStands() {
    if (refusedFor)
        return true;
    const auto standing =
        Speech::speechModels().standingRefusal(ModelKind::transducer, transducerFolder());
    if (!standing)
        return false;
    Log::info("model: the transducer stays refused until Try Again in Settings (" +
              standing->reason + ")");
    refusedFor = standing;
    refusedAt = Fault::load;
    movedTo = Speech::speechModels().setAsideTo(ModelKind::transducer, transducerFolder());
    fail("The larger speech model couldn't be used.", {});
    return true;
}

bool ModelDownload::refusedCopyKept() const {
    return refusedFor && present(ModelKind::transducer);
}

void ModelDownload::explainIncompleteTransducer() {
    const auto why = Speech::speechModels().incompleteBecause(
        ModelKind::transducer, Speech::defaultModelFolder(ModelKind::transducer));
    if (!why || *why == toldIncomplete)
        return;
    toldIncomplete = *why;
    Log::info("speech: the transducer could not be loaded (" + *why +
              "); dictating with pocketsphinx");
}

void ModelDownload::tryAgain() {
    Speech::speechModels().forgetRefusal(ModelKind::transducer, transducerFolder());
    refusedFor.reset();
    movedTo.reset();
    outsideEnds = 0;
    wordlessAnswers = 0;
    ensure();
}

bool ModelDownload::hasUsableModel() const {
    return present(ModelKind::transcriber) || current.kind == State::Case::ready;
}

void ModelDownload::ensure() {
    if (!swept) {
        swept = true;
        Speech::speechModels().removeLeftovers();
    }
    if (!present(ModelKind::transcriber))
        installOffline();
    // Boosting runs over whichever recogniser dictates, so its model is fetched either way.
    if (!present(ModelKind::keywordSpotter))
        fetchBooster();
    if (refusalStands())
        return;
    if (present(ModelKind::transducer)) {
        setState(State::ready());
        return;
    }
    if (transfer)
        return;
    setState(State::downloading(0));
    Log::info("model: downloading");
    transfer = std::make_shared<Transfer>();
    transfer->owner = this;
    transfer->lastActivity = Runtime::scheduler().now();
    armWatchdog(transfer);
    spawn(run(transfer));
}

Task<void> ModelDownload::waitUntilReady(std::stop_token stop) {
    ensure();
    for (;;) {
        if (hasUsableModel())
            co_return;
        // The transducer's download is no reason to wait once the offline model cannot be had:
        // it may take many minutes, or never come.
        if (offlineFailure && !offlineInFlight)
            throw DownloadError(*offlineFailure);
        co_await Sleep(pollSeconds, stop);
    }
}

Task<void> ModelDownload::run(std::shared_ptr<Transfer> transfer) {
    // Reports come on the package's threads; each is handed to the main thread on its own.
    auto forward = [transfer](SpeechModels::Progress progress) {
        Runtime::scheduler().post([transfer, progress] {
            if (auto* self = transfer->owner.data())
                self->receive(*transfer, progress);
        });
    };
    std::exception_ptr error;
    try {
        co_await Speech::speechModels().download(ModelKind::transducer, std::nullopt, false,
                                                 forward, transfer->stop.get_token());
    } catch (...) {
        error = std::current_exception();
    }
    transfer->ended = true;
    Runtime::scheduler().cancel(transfer->watchdog);
    if (error && transfer->stalled)
        error = std::make_exception_ptr(Speech::ModelStoreError(Speech::ModelFailure::timedOut));
    if (auto* self = transfer->owner.data())
        self->finish(error);
}

void ModelDownload::receive(Transfer& from, SpeechModels::Progress progress) {
    // A report that overtakes its download's end, or one that comes once the model is being
    // prepared or is ready, would move the bar back: it is dropped.
    if (from.ended || from.stalled || current.kind == State::Case::ready ||
        current.kind == State::Case::preparing)
        return;
    if (progress.phase == SpeechModels::Phase::compiling) {
        from.watching = false;
        setState(State::preparing());
        return;
    }
    from.lastActivity = Runtime::scheduler().now();
    setState(State::downloading(std::clamp(progress.fractionCompleted, 0.0, 1.0)));
}

void ModelDownload::armWatchdog(const std::shared_ptr<Transfer>& watched) {
    auto& clock = Runtime::scheduler();
    const double due = watched->lastActivity + stallSeconds - clock.now();
    watched->watchdog = clock.after(std::max(due, 0.0), [watched] {
        if (watched->ended || !watched->watching)
            return;
        if (Runtime::scheduler().now() - watched->lastActivity < stallSeconds) {
            armWatchdog(watched);
            return;
        }
        watched->stalled = true;
        watched->stop.request_stop();
    });
}

void ModelDownload::finish(std::exception_ptr error) {
    transfer.reset();
    if (error && cancelled(error))
        return;
    if (!error) {
        setState(State::ready());
        Log::info("model: downloaded");
        if (!present(ModelKind::keywordSpotter))
            fetchBooster();
        return;
    }
    Log::info("model: download failed: " + Speech::localizedDescription(error));
    fail(explain(error), shortReason(error));
}

void ModelDownload::installOffline() {
    if (offlineInFlight)
        return;
    offlineInFlight = true;
    offlineFailure.reset();
    spawn(installOfflineModel(), [self = QPointer<ModelDownload>(this)](Outcome<void> outcome) {
        if (!self)
            return;
        self->offlineInFlight = false;
        if (outcome.succeeded()) {
            // A failure shown before now reads differently once the offline model dictates.
            emit self->stateChanged();
            return;
        }
        if (cancelled(outcome.error()))
            return;
        Log::info("model: offline model install failed: " +
                  Speech::localizedDescription(outcome.error()));
        self->offlineFailure = self->explain(outcome.error());
    });
}

void ModelDownload::fetchBooster() {
    // One fetch at a time: the store keeps overlapping fetches safe, but a second one would
    // only repeat the first one's work.
    if (boosterInFlight)
        return;
    boosterInFlight = true;
    spawn(fetchKeywordSpotter(), [self = QPointer<ModelDownload>(this)](Outcome<void>) {
        if (self)
            self->boosterInFlight = false;
    });
}

namespace {

enum class Trouble { noInternet, unreachable, other };

// What stopped a fetch, as far as the user can do something about it.
Trouble troubleOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const Speech::ModelStoreError& failure) {
        using Speech::ModelFailure;
        switch (failure.kind) {
        case ModelFailure::noConnection:
        case ModelFailure::connectionLost:
            return Trouble::noInternet;
        case ModelFailure::cannotConnect:
        case ModelFailure::hostNotFound:
        case ModelFailure::timedOut:
        case ModelFailure::tlsFailed:
        case ModelFailure::untrustedCertificate:
            return Trouble::unreachable;
        default:
            return Trouble::other;
        }
    } catch (...) {
        return Trouble::other;
    }
}

} // namespace

QString ModelDownload::shortReason(const std::exception_ptr& error) const {
    switch (troubleOf(error)) {
    case Trouble::noInternet:
        return "no internet connection";
    case Trouble::unreachable:
        return "couldn't reach " + Speech::speechModels().repositoryHost();
    case Trouble::other:
        break;
    }
    return "its download failed (" + Speech::localizedDescription(error) + ")";
}

QString ModelDownload::explain(const std::exception_ptr& error) const {
    switch (troubleOf(error)) {
    case Trouble::noInternet:
        return "No internet connection. Tavrin needs it once to download its speech model.";
    case Trouble::unreachable:
        return "Couldn't reach " + Speech::speechModels().repositoryHost() +
               ". Some work networks block it: try another network.";
    case Trouble::other:
        break;
    }
    return "The speech model didn't download: " + Speech::localizedDescription(error);
}
