/*
 * Drives ModelDownload against a simulated model store and a virtual clock, so waits of many
 * seconds run without real time passing. A test scripts what each model's download reports and how
 * it ends, calls ensure or waitForModel, advances the clock, and then compares the shown states,
 * the log lines and the number of downloads started. The transducer decides the state shown; the
 * transcriber is the offline model that a waiting dictation can use instead, and the keyword
 * spotter arrives in the background. Scripts must be in place before the call that starts the
 * download.
 */
#include "Dictation/ModelDownload.h"
#include "Install.h"
#include "LogLines.h"
#include "ModelSteps.h"
#include "Platform/Log.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/Sim/SimSpeechModels.h"

#include <gtest/gtest.h>
#include <ostream>

using Speech::ModelKind;
using Speech::Sim::SimSpeechModels;
using State = ModelDownload::State;
using Phase = Speech::SpeechModels::Phase;

// GoogleTest finds PrintTo through the namespace of the printed type, so this stands outside the
// unnamed namespace. Without it a failed comparison would not show the state in readable form.
void PrintTo(const State& state, std::ostream* out) {
    // Indexed by the numeric value of state.kind, so the order must follow State::Case. A new case
    // needs its name added at the same position.
    static const char* names[]{"downloading", "failed", "checking", "preparing", "ready"};
    *out << names[static_cast<int>(state.kind)];
    if (state.kind == State::Case::downloading)
        *out << "(" << state.fraction << ")";
    if (state.kind == State::Case::failed)
        *out << "(\"" << state.message.toStdString() << "\")";
}

namespace {

const QString noInternet =
    "No internet connection. Tavrin needs it once to download its speech model.";
// Expected for cannotConnect, hostNotFound, timedOut, tlsFailed and untrustedCertificate, while
// noInternet covers noConnection and connectionLost.
const QString cannotReach =
    "Couldn't reach models.tavrin.invalid. Some work networks block it: try another network.";

// A download object on the simulated model store and the virtual clock, with every state it
// showed and the log lines written since the test began.
class ModelDownloadTest : public ::testing::Test {
protected:
    // Some tests call this again to start afresh, so it also resets what an earlier round
    // recorded. The clock and the store are installed before the download object is made, because
    // that object works on them.
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        models = install<SimSpeechModels>(Speech::setSpeechModels);
        // With these two present only the transducer is missing, so a plain ensure() starts a
        // single download. Tests about the other models switch them off again.
        models->present[ModelKind::keywordSpotter] = true;
        models->present[ModelKind::transcriber] = true;
        seen.clear();
        waitEndedAt.reset();
        waitError = nullptr;
        logStart = logMark();
        download = std::make_unique<ModelDownload>();
        // Connected after construction, so the initial checking state is not in seen; the first
        // entry comes from the first signal.
        QObject::connect(download.get(), &ModelDownload::stateChanged,
                         [this] { seen.push_back(download->state()); });
    }
    void TearDown() override {
        // A download still running is stopped and unwinds on the clock it runs on.
        if (download) {
            // The object goes first, then the clock runs so that stopped work can finish, and only
            // then are the store and the scheduler removed. The null check covers tests that have
            // already dropped the object or called TearDown themselves.
            download.reset();
            clock->runUntilIdle();
        }
        Speech::setSpeechModels(nullptr);
        Runtime::setScheduler(nullptr);
    }

    QStringList logged() { return loggedSince(logStart); }

    // Starts waitUntilReady and records when and how it ended.
    void waitForModel(std::stop_token stop = {}) {
        // A wait that can finish at once has filled both fields by the time this returns.
        // Otherwise they stay as they were until the clock is advanced far enough.
        spawn(download->waitUntilReady(stop), [this](Outcome<void> outcome) {
            waitEndedAt = clock->now();
            waitError = outcome.error();
        });
    }
    // Gives nullopt both for a wait that succeeded and for one that has not ended, so check
    // waitEndedAt to tell them apart.
    std::optional<QString> waitFailure() const {
        try {
            if (waitError)
                std::rethrow_exception(waitError);
        } catch (const ModelDownload::DownloadError& error) {
            return error.message;
        } catch (...) {
            return "another error";
        }
        return std::nullopt;
    }

    // SetUp replaces this pointer and the next, so a pointer or reference taken from them must not
    // be kept across a second SetUp.
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    SimSpeechModels* models = nullptr;
    std::unique_ptr<ModelDownload> download;
    // One entry for each stateChanged signal, so the same state can stand twice in a row.
    std::vector<State> seen;
    qint64 logStart = 0;
    // Virtual clock time in seconds, unset while the wait is still running.
    std::optional<double> waitEndedAt;
    std::exception_ptr waitError;
};

TEST(ModelDownloadStateTest, EqualWhenCaseAndPayloadAreEqual) {
    EXPECT_EQ(State::downloading(0.5), State::downloading(0.5));
    EXPECT_NE(State::downloading(0.5), State::downloading(0.6));
    EXPECT_EQ(State::failed("a"), State::failed("a"));
    EXPECT_NE(State::failed("a"), State::failed("b"));
    EXPECT_NE(State::failed("a"), State::ready());
    EXPECT_EQ(State::ready(), State::ready());
    EXPECT_NE(State::checking(), State::preparing());
    // A new object shows checking until ensure() or a wait has looked at the store.
    EXPECT_EQ(ModelDownload().state(), State::checking());
}

TEST_F(ModelDownloadTest, FirstLaunchShowsRisingFractionsThenPreparingThenReady) {
    // Each report's delay counts from the one before, so these arrive at 1, 2 and 3 s and the
    // download ends at 4 s. The compiling report shows as preparing, not as a full bar.
    models->scripts[ModelKind::transducer] = {
        {report(1, 0.25), report(1, 0.6), report(1, 1.0, Phase::compiling)}};
    models->scripts[ModelKind::transducer].endAfter = 1;
    download->ensure();
    EXPECT_TRUE(download->isDownloading());
    clock->advance(10);
    const std::vector<State> expected{State::downloading(0), State::downloading(0.25),
                                      State::downloading(0.6), State::preparing(), State::ready()};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(download->isDownloading());
    EXPECT_EQ(logged(), QStringList({"model: downloading", "model: downloaded"}));
}

TEST_F(ModelDownloadTest, FractionsAreClampedToTheBar) {
    // A report of 1.2 shows as 1.0 and one of -0.1 as 0.0. The stalled ending keeps the download
    // in its downloading state, so the fraction can still be read.
    const std::pair<double, double> cases[]{{1.2, 1.0}, {-0.1, 0.0}, {0.5, 0.5}};
    for (const auto& [reported, shown] : cases) {
        SetUp();
        models->scripts[ModelKind::transducer] = {{report(1, reported)},
                                                  SimSpeechModels::Ending::stall};
        download->ensure();
        clock->advance(1);
        EXPECT_EQ(download->state(), State::downloading(shown)) << reported;
        TearDown();
    }
}

TEST_F(ModelDownloadTest, ReportsNeverMoveTheStateBackFromReadyPreparingOrFailed) {
    // The store is made afresh for each part.
    auto script = [this]() -> auto& {
        return models->scripts[ModelKind::transducer];
    };

    // A report that comes after the download ended.
    script() = {{report(1, 0.5)}};
    download->ensure();
    clock->advance(2);
    ASSERT_EQ(download->state(), State::ready());
    models->report(ModelKind::transducer, {0.7, Phase::downloading});
    clock->runUntilIdle();
    EXPECT_EQ(download->state(), State::ready()) << "late report after the end";

    // The model turns up while the download still runs: ensure() shows it ready at once.
    SetUp();
    // Reports are due at 1 and 2 s and the end at 3 s. The model appears after the first report,
    // so the 0.4 at 2 s arrives when ready is already shown and must be ignored.
    script() = {{report(1, 0.2), report(1, 0.4)}, SimSpeechModels::Ending::success, 1};
    download->ensure();
    clock->advance(1);
    models->present[ModelKind::transducer] = true;
    download->ensure();
    clock->advance(1);
    EXPECT_EQ(seen,
              std::vector<State>({State::downloading(0), State::downloading(0.2), State::ready()}))
        << "a report during the download after ready";
    clock->advance(2);
    EXPECT_EQ(download->state(), State::ready());
    TearDown();

    // Once preparing is shown the bar never returns.
    SetUp();
    // The 0.95 comes a second after the compiling report and must not bring the bar back.
    script() = {{report(1, 0.9), report(1, 1.0, Phase::compiling), report(1, 0.95)},
                SimSpeechModels::Ending::stall};
    download->ensure();
    clock->advance(3);
    EXPECT_EQ(download->state(), State::preparing());
    TearDown();

    // A failed download stays failed when one of its reports arrives late.
    SetUp();
    script() = {{report(1, 0.3)}, SimSpeechModels::Ending::failure, 1};
    download->ensure();
    clock->advance(2);
    ASSERT_EQ(download->state(), State::failed(noInternet));
    models->report(ModelKind::transducer, {0.4, Phase::downloading});
    clock->runUntilIdle();
    EXPECT_EQ(download->state(), State::failed(noInternet));
    EXPECT_FALSE(download->isDownloading());
}

TEST_F(ModelDownloadTest, EnsureDuringADownloadStartsNoOther) {
    models->scripts[ModelKind::transducer] = {
        {report(1, 0.5)}, SimSpeechModels::Ending::success, 1};
    download->ensure();
    clock->advance(0.5);
    download->ensure();
    download->ensure();
    clock->advance(5);
    // This call comes after the download has ended, so the count of 1 also shows that a ready
    // model is not fetched again.
    download->ensure();
    EXPECT_EQ(models->downloadsStarted[ModelKind::transducer], 1);
    EXPECT_EQ(logged().count("model: downloading"), 1);
    EXPECT_EQ(download->state(), State::ready());
}

TEST_F(ModelDownloadTest, EachFailureGetsItsMessage) {
    using Speech::ModelFailure;
    // The state shows message, while the log line carries the failure's own words. For the last
    // two rows the message contains those words too, and damagedFile shows that a scripted
    // description replaces the usual ones.
    struct Case {
        ModelFailure failure;
        QString description; // the failure's usual words when empty
        QString message;
        QString logged;
    };
    const Case cases[]{
        {ModelFailure::noConnection,
         {},
         noInternet,
         "The Internet connection appears to be offline."},
        {ModelFailure::connectionLost, {}, noInternet, "The network connection was lost."},
        {ModelFailure::cannotConnect, {}, cannotReach, "Could not connect to the server."},
        {ModelFailure::hostNotFound,
         {},
         cannotReach,
         "A server with the specified hostname could not be found."},
        {ModelFailure::timedOut, {}, cannotReach, "The request timed out."},
        {ModelFailure::tlsFailed,
         {},
         cannotReach,
         "An SSL error has occurred and a secure connection to the server cannot be made."},
        {ModelFailure::untrustedCertificate,
         {},
         cannotReach,
         "The certificate for this server is invalid."},
        {ModelFailure::badResponse,
         {},
         "The speech model didn't download: The server returned an invalid response.",
         "The server returned an invalid response."},
        {ModelFailure::damagedFile, "simulated failure -1009",
         "The speech model didn't download: simulated failure -1009", "simulated failure -1009"},
    };
    for (const auto& c : cases) {
        SetUp();
        models->scripts[ModelKind::transducer] = {
            {report(1, 0.1)}, SimSpeechModels::Ending::failure, 1, c.failure, c.description};
        download->ensure();
        clock->advance(3);
        EXPECT_EQ(download->state(), State::failed(c.message)) << c.logged.toStdString();
        EXPECT_EQ(logged().last(), "model: download failed: " + c.logged);
        EXPECT_FALSE(download->isDownloading());
        TearDown();
    }
}

// A refusal of the model's own files stands at the next start, with no download; a file found
// damaged or missing is mended by downloading the model again, so that refusal is not kept.
TEST_F(ModelDownloadTest, ARefusalOfTheFilesStandsAtTheNextStartOneADownloadMendsDoesNot) {
    using Kind = Speech::RefusalKind;
    const std::pair<Kind, bool> cases[]{{Kind::slow, true},     {Kind::mismatched, true},
                                        {Kind::memory, true},   {Kind::overlong, true},
                                        {Kind::damaged, false}, {Kind::missing, false}};
    for (const auto& [kind, stands] : cases) {
        // Refusals are kept in the store and so outlive the object that made them. Each round
        // clears them, or one kind's refusal could carry over to the next.
        models->refusals.clear();
        models->present[ModelKind::transducer] = true;
        models->downloadsStarted.clear();
        ModelDownload(nullptr).refuseTransducer({kind, "a reason"});
        // Taking the model away makes the two outcomes differ: without a standing refusal ensure()
        // has to download, with one it must not.
        models->present[ModelKind::transducer] = false;
        ModelDownload restarted;
        restarted.ensure();
        EXPECT_EQ(restarted.transducerRefused(), stands) << int(kind);
        EXPECT_EQ(models->downloadsStarted[ModelKind::transducer], stands ? 0 : 1) << int(kind);
        // Lets a started download end before restarted goes out of scope.
        clock->runUntilIdle();
    }
}

TEST_F(ModelDownloadTest, WithTheNetworkOffDictationGoesOnWithTheOfflineModel) {
    // A scripted failure that names no kind acts as noConnection, hence noInternet below. It ends
    // 0.5 s after the start, so the retry made at 1 s fails at 1.5 s, within the next advance.
    models->scripts[ModelKind::transducer] = {{}, SimSpeechModels::Ending::failure, 0.5};
    download->ensure();
    clock->advance(1);
    ASSERT_EQ(download->state(), State::failed(noInternet));
    seen.clear();
    waitForModel();
    EXPECT_EQ(waitEndedAt, 1.0) << "the offline model serves at once";
    EXPECT_FALSE(waitError);
    EXPECT_EQ(download->state(), State::downloading(0)) << "the wait tries the download again";
    clock->advance(1);
    EXPECT_EQ(models->downloadsStarted[ModelKind::transducer], 2);
    EXPECT_EQ(seen, std::vector<State>({State::downloading(0), State::failed(noInternet)}));
}

TEST_F(ModelDownloadTest, WithoutTheOfflineModelADictationWaitsForItsInstall) {
    models->present[ModelKind::transcriber] = false;
    models->scripts[ModelKind::transcriber] = {{}, SimSpeechModels::Ending::success, 1.1};
    // The transducer never finishes here, so only the installed transcriber can end the wait.
    models->scripts[ModelKind::transducer] = {{}, SimSpeechModels::Ending::stall};
    waitForModel();
    clock->advance(1.2);
    EXPECT_FALSE(waitEndedAt) << "returned before the model was installed";
    clock->advance(1);
    // Installed at 1.1 s; the next look is at 1.25 s. The transducer is still on its way.
    EXPECT_EQ(waitEndedAt, 1.25);
    EXPECT_FALSE(waitError);
    EXPECT_EQ(download->state(), State::downloading(0));
    EXPECT_EQ(logged(), QStringList({"model: downloading", "model: offline model installed"}));
}

TEST_F(ModelDownloadTest, WhenNoModelCanBeHadTheWaitEndsWithTheError) {
    models->present[ModelKind::transcriber] = false;
    models->scripts[ModelKind::transcriber] = {{}, SimSpeechModels::Ending::failure, 0.5};
    // The transducer is still downloading when the transcriber fails at 0.5 s. The wait must pass
    // on that failure at once and leave the other download running.
    models->scripts[ModelKind::transducer] = {{}, SimSpeechModels::Ending::stall};
    waitForModel();
    clock->advance(1);
    EXPECT_EQ(waitFailure(), noInternet) << "no wait for the transducer's long download";
    EXPECT_TRUE(download->isDownloading());
    EXPECT_EQ(logged().last(),
              "model: offline model install failed: The Internet connection appears to be "
              "offline.");
    waitForModel();
    clock->advance(1);
    EXPECT_EQ(models->downloadsStarted[ModelKind::transcriber], 2) << "a later wait retries";
}

TEST_F(ModelDownloadTest, TheTransducerReadyIsEnoughForADictation) {
    models->present[ModelKind::transcriber] = false;
    models->present[ModelKind::transducer] = true;
    // The transcriber's install would never end, so a wait that ends at time 0 shows that a
    // present transducer is enough.
    models->scripts[ModelKind::transcriber] = {{}, SimSpeechModels::Ending::stall};
    waitForModel();
    EXPECT_EQ(waitEndedAt, 0.0);
    EXPECT_EQ(download->state(), State::ready());
}

TEST_F(ModelDownloadTest, WaitingEndsWithTheCallersCancellation) {
    models->present[ModelKind::transcriber] = false;
    models->scripts[ModelKind::transcriber] = {{}, SimSpeechModels::Ending::stall};
    models->scripts[ModelKind::transducer] = {{}, SimSpeechModels::Ending::stall};
    std::stop_source stop;
    waitForModel(stop.get_token());
    clock->advance(1);
    stop.request_stop();
    clock->runUntilIdle();
    // waitError is filled only when the wait ends, and rethrow_exception must not be given a null
    // pointer, so the test stops here if the wait is still running.
    ASSERT_TRUE(waitEndedAt);
    EXPECT_THROW(std::rethrow_exception(waitError), CancellationError);
}

// The second ensure() must not sweep again, as a download may be running by then.
TEST_F(ModelDownloadTest, LeftoversOfKilledFetchesAreRemovedOnceAtStart) {
    download->ensure();
    download->ensure();
    EXPECT_EQ(models->leftoverSweeps, 1);
}

TEST_F(ModelDownloadTest, WhenOnlyTheBoosterIsMissingItArrivesInTheBackground) {
    models->present[ModelKind::transducer] = true;
    models->present[ModelKind::keywordSpotter] = false;
    models->scripts[ModelKind::keywordSpotter] = {{report(1, 0.5)}};
    download->ensure();
    EXPECT_EQ(download->state(), State::ready()) << "ready at once";
    download->ensure();
    clock->advance(5);
    EXPECT_TRUE(models->present[ModelKind::keywordSpotter]);
    EXPECT_EQ(models->downloadsStarted[ModelKind::keywordSpotter], 1);
    // Only ready appears: the booster's report of 0.5 does not reach the state, and its download
    // is not logged as "model: downloading" either.
    EXPECT_EQ(seen, std::vector<State>({State::ready(), State::ready()}));
    EXPECT_EQ(logged(), QStringList({"model: vocabulary boost ready"}));
}

TEST_F(ModelDownloadTest, TheBoosterComesWhateverTheTransducerDoesAndItsFailureOnlyLogs) {
    models->present[ModelKind::keywordSpotter] = false;
    models->scripts[ModelKind::transducer] = {{}, SimSpeechModels::Ending::failure, 2};
    // The booster fails first, at 1 s, and with a different kind. Had its failure reached the
    // state, the text would be cannotReach; noInternet shows that it comes from the transducer's
    // failure at 2 s.
    models->scripts[ModelKind::keywordSpotter] = {
        {}, SimSpeechModels::Ending::failure, 1, Speech::ModelFailure::cannotConnect};
    download->ensure();
    clock->advance(5);
    EXPECT_EQ(download->state(), State::failed(noInternet));
    EXPECT_EQ(logged(), QStringList({"model: downloading",
                                     "model: vocabulary boost download failed: Could not "
                                     "connect to the server.",
                                     "model: download failed: The Internet connection appears "
                                     "to be offline."}));
    download->ensure();
    clock->advance(5);
    EXPECT_EQ(models->downloadsStarted[ModelKind::keywordSpotter], 2) << "a later call retries";
}

TEST_F(ModelDownloadTest, AStalledTransferFailsAsTimedOutAfterThirtySeconds) {
    models->scripts[ModelKind::transducer] = {{report(1, 0.3)}, SimSpeechModels::Ending::stall};
    download->ensure();
    // The limit counts from the last report, not from the start: the report at 1 s moves the
    // timeout to 31 s. At 30.9 s the bar still stands, and at 31.1 s the download has failed.
    clock->advance(30.9);
    EXPECT_EQ(download->state(), State::downloading(0.3));
    clock->advance(0.2);
    EXPECT_EQ(download->state(), State::failed(cannotReach));
    EXPECT_FALSE(download->isDownloading());
    EXPECT_EQ(logged().last(), "model: download failed: The request timed out.");
}

TEST_F(ModelDownloadTest, ASlowTransferThatKeepsReportingIsNotStalled) {
    // Reports come at 20, 40, 60 and 89 s, so no gap reaches 30 s although the whole transfer
    // takes far longer. The 40 s after the compiling report bring no news, but the limit no longer
    // applies there.
    models->scripts[ModelKind::transducer] = {
        {report(20, 0.2), report(20, 0.4), report(20, 0.6), report(29, 1.0, Phase::compiling)},
        SimSpeechModels::Ending::success,
        40};
    download->ensure();
    clock->advance(200);
    EXPECT_EQ(download->state(), State::ready()) << "compiling longer than 30 s is no stall";
    EXPECT_EQ(seen.end()[-2], State::preparing());
}

TEST_F(ModelDownloadTest, ReportsAfterTheObjectIsGoneAreDropped) {
    models->scripts[ModelKind::transducer] = {{report(1, 0.5), report(1, 0.7)}};
    download->ensure();
    clock->advance(1.5);
    // Destroyed between the reports at 1 s and 2 s. The 0.7 must not reach seen, and stopping this
    // way logs neither a success nor a failure.
    download.reset();
    clock->advance(5);
    EXPECT_EQ(seen.back(), State::downloading(0.5));
    EXPECT_EQ(logged(), QStringList({"model: downloading"}));
}

} // namespace
