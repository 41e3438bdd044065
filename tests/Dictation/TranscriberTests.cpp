/*
 * Tests the dictation engine, Transcriber, from loading its models to the text it returns. Most
 * tests use a virtual clock, a scripted recogniser and a simulated model store: a test fills the
 * script, starts a dictation, runs the clock until it is idle, then compares the text with what
 * the recogniser, the store, the model status and the log recorded. Scripted passes are used up in
 * order, the transducer's before the offline model's, and the default transcription answers once
 * they run out. The last group runs the engine on the real scheduler, speech package and store.
 * These services are process-wide, so fixtures install and remove them around each test.
 */
#include "Dictation/ModelDownload.h"
#include "Dictation/Transcriber.h"
#include "Install.h"
#include "LogLines.h"
#include "Platform/Log.h"
#include "Runtime/RealScheduler.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/Linux/LinuxSpeechModels.h"
#include "Speech/Linux/PocketsphinxSpeech.h"
#include "Speech/Linux/SherpaTransducer.h"
#include "Speech/Sim/ScriptedSpeechRecognition.h"
#include "Speech/Sim/SimSpeechModels.h"
#include "Speech/SpeechModels.h"
#include "TransducerModels.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <sys/stat.h>

using Speech::SpeechRecognition;
using Scripted = Speech::Sim::ScriptedSpeechRecognition;
using Term = Transcriber::BoostTerm;

namespace {

// A tenth of a second of audio, at the 16000 samples a second by which the longer inputs below are
// sized: 3 * 16000 samples are logged as 3.0 s.
const std::vector<float> speech(1600, 0.1f);

// Builds one recogniser answer. Each entry of `ends` becomes a token that starts 0.1 s before its
// end, so {0.5} gives one token from 0.4 to 0.5. With no ends the timings stay unset, which is not
// the same as an empty list; a test that needs the empty list builds the Transcription itself.
SpeechRecognition::Transcription heard(QString text, float confidence,
                                       std::vector<double> ends = {}) {
    SpeechRecognition::Transcription result{std::move(text), confidence, std::nullopt};
    if (!ends.empty()) {
        // The optional list is created only here, so an answer without ends reaches the engine as
        // one that carries no timings, and such an answer is not boosted.
        result.tokenTimings.emplace();
        for (double end : ends)
            result.tokenTimings->push_back({"w", end - 0.1, end, 0.9f});
    }
    return result;
}

// Gives each test a fresh engine on simulated services. Tests steer it through `package->script()`
// and the maps of `store`, and read the result from `package->record()`, the same store and
// logged().
class TranscriberTest : public ::testing::Test {
protected:
    // The recogniser and the store have to be installed before the engine is built, because
    // services() dereferences both pointers. Some tests call TearDown() and SetUp() again between
    // their cases to start with empty records.
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        package = install<Scripted>(Speech::setSpeechRecognition);
        store = install<Speech::Sim::SimSpeechModels>(Speech::setSpeechModels);
        transcriber = std::make_unique<Transcriber>(services());
        // Lines still buffered from earlier work are written out first, so the size taken next
        // lies after them and logged() returns only what this test adds.
        Log::flush();
        QFile log(Log::url());
        logStart = log.exists() ? log.size() : 0;
    }

    // The engine goes first because it was built on the recogniser and the store that the next
    // calls take away. After this the raw pointers of the fixture point to nothing usable until
    // SetUp() runs again.
    void TearDown() override {
        transcriber.reset();
        Speech::setSpeechRecognition(nullptr);
        Speech::setSpeechModels(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // Runs a task to its end in virtual time: spawn() starts it, and draining the clock lets each
    // sleep and queued step finish without real waiting. The callback may write to a local by
    // reference because the clock is drained before this returns. The Outcome is handed back
    // unopened, so a test can inspect a failure.
    template <class T> Outcome<T> run(Task<T> task) {
        std::optional<Outcome<T>> result;
        spawn(std::move(task), [&](Outcome<T> done) { result = std::move(done); });
        clock->runUntilIdle();
        EXPECT_TRUE(result.has_value()) << "the call did not end";
        return std::move(*result);
    }

    // For dictations that should succeed: take() throws the error of a failed one, which then ends
    // the test. Tests that expect a failure call run() or spawn() themselves and look at the
    // Outcome.
    Transcriber::Heard hear(std::vector<float> samples, std::vector<Term> terms = {}) {
        return run(transcriber->transcribeWithConfidence(std::move(samples), std::move(terms)))
            .take();
    }

    // Returns the log from `logStart` to its end, or an empty string when the file cannot be
    // opened. The flush is needed because the file is read directly and would otherwise lack lines
    // that are still buffered.
    QString logged() {
        Log::flush();
        QFile log(Log::url());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        log.seek(logStart);
        return QString::fromUtf8(log.readAll());
    }

    // A booster on disk that knows every term given and proposes `replacements`.
    void scriptBooster(const QStringList& known, QString rescoredText,
                       std::vector<SpeechRecognition::Replacement> replacements) {
        // Tests change single fields of this script afterwards to break one step of the boost, so
        // such changes have to come after this call, which would overwrite some of them.
        auto& script = package->script();
        script.keywordSpotterPresent = true;
        // Token ids are handed out in pairs from 1: for {"Tavrin", "Kubernetes"} the first word
        // gets {1, 2} and the second {3, 4}. A braced list is evaluated left to right, so the
        // order within a pair is fixed. A term that is not listed here has no tokens and the
        // engine drops it.
        int id = 1;
        for (const auto& word : known)
            script.tokens.insert(word, {id++, id++});
        // The `true` is the `changed` flag. A test that wants a rescoring pass that alters nothing
        // sets `rescored.changed` back to false.
        script.rescored = {std::move(rescoredText), true, std::move(replacements)};
    }

    // The downloaded transducer beside the offline model, which hears "works"; the transcriber
    // reports the transducer's fate to `status`.
    QString transducerBesideTheOfflineModel(ModelDownload& status) {
        // Returns the transducer's folder, by which tests count its loads. Only the offline model
        // is marked present in the store; a test that needs the store to have the transducer too,
        // as for trying it again, sets that itself.
        const QString transducer = Speech::defaultModelFolder(Speech::ModelKind::transducer);
        // With the offline model present, falling back to it starts no download, so the download
        // counts in these tests speak of the transducer alone.
        store->present[Speech::ModelKind::transcriber] = true;
        package->script().transducerFolder = transducer;
        package->script().defaultTranscription = heard("works", 0.9f);
        // The empty ModelSource matters: an engine that is given a source stays with that source's
        // model and does not take up a transducer. The engine gets the address of `status`, so a
        // test that ends the scope of its status resets the engine first.
        transcriber = std::make_unique<Transcriber>(services(), Transcriber::ModelSource(),
                                                    Transcriber::SwapGuard{}, &status);
        return transducer;
    }

    Transcriber::Services services() { return {*package, *store}; }

    // These three are not owned here. The process-wide setters hold the objects, and each pointer
    // is valid only until its setter is called again, by TearDown() or by a test that installs a
    // new recogniser for each case.
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Scripted* package = nullptr;
    Speech::Sim::SimSpeechModels* store = nullptr;
    std::unique_ptr<Transcriber> transcriber;
    // Byte offset in the log file at which this test's lines begin. A test that checks the log
    // case by case moves it forward.
    qint64 logStart = 0;
};

// Both dictations are started before the clock moves, so the second one meets the load of the
// first still under way and has to join it. The checks after that count one download, one load and
// one recogniser for two passes, with the texts in the order of the script.
TEST_F(TranscriberTest, TwoTranscriptionsStartedTogetherShareOneLoad) {
    package->script().transcriptions = {Scripted::Outcome::heard(heard("one", 0.5f)),
                                        Scripted::Outcome::heard(heard("two", 0.7f))};
    std::vector<QString> texts;
    for (int i = 0; i < 2; ++i)
        spawn(transcriber->transcribe(speech, {}),
              [&](Outcome<QString> done) { texts.push_back(done.take()); });
    // Starting the tasks finishes nothing yet; the load needs the clock to run.
    EXPECT_FALSE(transcriber->isLoaded());
    clock->runUntilIdle();

    EXPECT_EQ(texts, (std::vector<QString>{"one", "two"}));
    const auto record = package->record();
    EXPECT_EQ(record.loads, 1);
    EXPECT_EQ(record.recognizers, 1);
    // The store starts without the offline model, so this first use fetches it, once for both
    // waiters.
    EXPECT_EQ(store->downloadsStarted[Speech::ModelKind::transcriber], 1);
    EXPECT_EQ(record.loadedFolders,
              QStringList{Speech::defaultModelFolder(Speech::ModelKind::transcriber)});
    // One entry for each pass: the default model version is decoded with two layers, the small
    // combined one with a single layer, as a test below shows.
    EXPECT_EQ(record.decoderLayers, (std::vector<int>{2, 2}));
    EXPECT_TRUE(transcriber->isLoaded());
}

TEST_F(TranscriberTest, TwoTranscriptionsDuringADownloadCauseOneDownload) {
    // Counts the calls of the model source. `failures` holds one entry, so the first download
    // throws and the second succeeds.
    int downloads = 0;
    std::deque<QString> failures{"offline"};
    transcriber = std::make_unique<Transcriber>(services(), [&]() -> Task<QString> {
        ++downloads;
        // The sleep keeps the download open long enough for the second dictation to arrive while
        // the first is still waiting for it.
        co_await sleepFor(5);
        if (!failures.empty()) {
            // The text is copied before pop_front() destroys the element it came from.
            const QString failure = failures.front();
            failures.pop_front();
            throw SpeechRecognition::Error(failure);
        }
        co_return "/fetched/en-us-v2";
    });
    std::vector<QString> errors;
    for (int i = 0; i < 2; ++i)
        spawn(transcriber->transcribe(speech, {}), [&](Outcome<QString> done) {
            try {
                done.take();
            } catch (const SpeechRecognition::Error& error) {
                errors.push_back(error.description);
            }
        });
    // Advancing by exactly one download's length shows that the two waits overlap: two downloads
    // run one after the other would need 10 and leave the second dictation unanswered here.
    clock->advance(5);
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(errors, (std::vector<QString>{"offline", "offline"}));
    // A failed download ends before any model reaches the recogniser, so no load is recorded.
    EXPECT_EQ(package->record().loads, 0);

    int finished = 0;
    for (int i = 0; i < 2; ++i)
        spawn(transcriber->transcribe(speech, {}), [&](Outcome<QString> done) {
            done.take();
            ++finished;
        });
    clock->advance(5);
    EXPECT_EQ(finished, 2);
    // One failed download and one good one make 2. The failure is not remembered, so the second
    // round starts a new download, and again its two dictations share it.
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(package->record().loadedFolders, QStringList{"/fetched/en-us-v2"});
}

TEST_F(TranscriberTest, TheSmallCombinedModelDecodesWithOneLayer) {
    package->script().version = SpeechRecognition::ModelVersion::smallCombined;
    hear(speech);
    EXPECT_EQ(package->record().decoderLayers, std::vector<int>{1});
}

// An earlier dictation first sets the last end and the last confidence, and the unload makes a new
// load visible. Empty samples then have to clear both values and answer at once, so the load count
// stays at the 1 of that earlier dictation.
TEST_F(TranscriberTest, EmptySamplesGiveNothingAndLoadNothing) {
    package->script().defaultTranscription = heard("earlier", 0.8f, {0.5});
    hear(speech);
    ASSERT_TRUE(transcriber->lastConfidence().has_value());
    transcriber->unload();

    const auto result = hear({});
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.confidence, 0.0f);
    EXPECT_FALSE(transcriber->lastHeardEnd().has_value());
    EXPECT_FALSE(transcriber->lastConfidence().has_value());
    EXPECT_FALSE(transcriber->isLoaded());
    EXPECT_EQ(package->record().loads, 1);
}

// The recorded end is the latest of all tokens, not that of the last token: ends of 0.4, 1.25 and
// 0.9 give 1.25. Missing timings and an empty list both give no end. The text is returned without
// the white space around it, while the confidence passes through unchanged.
TEST_F(TranscriberTest, APassRecordsItsLatestTokenEndAndConfidence) {
    struct Case {
        SpeechRecognition::Transcription result;
        QString text;
        std::optional<double> end;
    };
    const std::vector<Case> cases{
        {heard("  hello there \n", 0.75f, {0.4, 1.25, 0.9}), "hello there", 1.25},
        {heard("no timings", 0.5f), "no timings", std::nullopt},
        {{"empty timings", 0.25f, std::vector<SpeechRecognition::TokenTiming>{}},
         "empty timings",
         std::nullopt},
    };
    // One engine serves all cases, so the unset end expected in the second case also shows that
    // the 1.25 of the first is cleared and not carried over.
    for (const auto& c : cases) {
        package->script().transcriptions = {Scripted::Outcome::heard(c.result)};
        const auto result = hear(speech);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.confidence, c.result.confidence);
        EXPECT_EQ(transcriber->lastHeardEnd(), c.end) << c.text.toStdString();
        EXPECT_EQ(transcriber->lastConfidence(), c.result.confidence);
    }
}

// The script holds a single load failure. Both waiting dictations receive it from the one load
// they share, and the next dictation loads again, now with success.
TEST_F(TranscriberTest, AFailedLoadIsThrownToEveryWaiterAndTriedAgainNextTime) {
    package->script().loadFailures = {"disk on fire"};
    int failures = 0;
    for (int i = 0; i < 2; ++i)
        spawn(transcriber->transcribe(speech, {}), [&](Outcome<QString> done) {
            try {
                done.take();
            } catch (const SpeechRecognition::Error& error) {
                EXPECT_EQ(error.description, "disk on fire");
                ++failures;
            }
        });
    clock->runUntilIdle();
    EXPECT_EQ(failures, 2);
    EXPECT_FALSE(transcriber->isLoaded());

    package->script().defaultTranscription = heard("works", 0.9f);
    EXPECT_EQ(hear(speech).text, "works");
    // The failed attempt counts as a load too: one that failed for two waiters and one that
    // succeeded make 2.
    EXPECT_EQ(package->record().loads, 2);
}

// A model is checked before its first load, since a damaged file can end the process inside the
// recogniser. A damaged offline model is set aside, fetched again and loaded once more; a
// transducer that will not load leaves the dictation to the offline model.
TEST_F(TranscriberTest, AModelIsCheckedBeforeItLoadsAndADamagedOneIsReplacedOrPassedOver) {
    using Kind = Speech::ModelKind;
    using Ending = Speech::Sim::SimSpeechModels::Ending;
    const QString offline = Speech::defaultModelFolder(Kind::transcriber);
    const QString transducer = Speech::defaultModelFolder(Kind::transducer);
    // One way a model can fail, with what the engine does about it. `kind` names the model that is
    // damaged, and `fetches` and `setAside` count for that kind alone.
    struct Case {
        const char* name;
        Kind kind;
        bool damaged;                 // the check before the load finds it
        std::deque<QString> unusable; // the loads find the files unusable
        std::deque<QString> failures; // the loads fail for other reasons
        // How a new download of this kind would end.
        Ending fetch;
        std::optional<QString> thrown; // else the dictation is heard
        // The folders handed to the recogniser, in order and including loads that failed. A model
        // caught by the check before its load is absent, so a damaged offline model gives
        // {offline} once, for its replacement, while one found cut by its load gives {offline,
        // offline}.
        QStringList loaded;
        int fetches;
        int setAside;
        QString logged; // the one line it logs; empty: no damage is logged
    };
    const QString again = "; fetching it again";
    const QString passedOver = "; dictating with pocketsphinx";
    // `unusable` and `failures` lead to different ends. Unusable files are set aside, and an
    // offline model is fetched again, but just once: with "cut" and then "cut again" the second
    // error is thrown. A load that fails for another reason leaves the files in place, so {"bad"}
    // is thrown with no fetch, and a transducer without its library is passed over with nothing
    // set aside.
    const std::vector<Case> cases{
        {"damaged offline model",
         Kind::transcriber,
         true,
         {},
         {},
         Ending::success,
         {},
         {offline},
         1,
         1,
         "speech: the model in " + offline + " was damaged (a simulated damaged file)" + again},
        {"offline model its load finds cut",
         Kind::transcriber,
         false,
         {"mdef is damaged"},
         {},
         Ending::success,
         {},
         {offline, offline},
         1,
         1,
         "speech: the model in " + offline + " was damaged (mdef is damaged)" + again},
        {"intact model that fails to load",
         Kind::transcriber,
         false,
         {},
         {"bad"},
         Ending::success,
         "bad",
         {offline},
         0,
         0,
         {}},
        {"fetched again, still unusable",
         Kind::transcriber,
         false,
         {"cut", "cut again"},
         {},
         Ending::success,
         "cut again",
         {offline, offline},
         1,
         1,
         "was damaged (cut)"},
        {"damaged, cannot be fetched again",
         Kind::transcriber,
         true,
         {},
         {},
         Ending::failure,
         "simulated failure -1009",
         {},
         1,
         1,
         "was damaged"},
        {"damaged transducer",
         Kind::transducer,
         true,
         {},
         {},
         Ending::success,
         {},
         {offline},
         0,
         1,
         "speech: the transducer could not be loaded (a simulated damaged file)" + passedOver},
        {"transducer in the wrong role",
         Kind::transducer,
         false,
         {"decoder.int8.onnx is not a transducer's decoder"},
         {},
         Ending::success,
         {},
         {transducer, offline},
         0,
         1,
         "speech: the transducer could not be loaded (decoder.int8.onnx is not a transducer's "
         "decoder)" +
             passedOver},
        {"transducer without its library",
         Kind::transducer,
         false,
         {},
         {"cannot load sherpa"},
         Ending::success,
         {},
         {transducer, offline},
         0,
         0,
         "speech: the transducer could not be loaded (cannot load sherpa)" + passedOver},
    };
    for (const auto& c : cases) {
        // A full restart of the fixture for each case: the counts of loads, downloads and moved
        // copies and the start of the log all have to begin at zero, or one row would add to the
        // next.
        TearDown();
        SetUp();
        // Set for each row, so that the transducer rows have an offline model to fall back on
        // without a download.
        store->present[Kind::transcriber] = true;
        store->present[c.kind] = true;
        store->damaged[c.kind] = c.damaged;
        // The failure and its description are scripted for all rows, but they surface only in the
        // row whose download ends in failure; there the description is the error thrown to the
        // dictation.
        store->scripts[c.kind].ending = c.fetch;
        store->scripts[c.kind].failure = Speech::ModelFailure::damagedFile;
        store->scripts[c.kind].description = "simulated failure -1009";
        if (c.kind == Kind::transducer)
            package->script().transducerFolder = transducer;
        package->script().unusableModels = c.unusable;
        package->script().loadFailures = c.failures;
        package->script().defaultTranscription = heard("works", 0.9f);
        ModelDownload status;
        transcriber = std::make_unique<Transcriber>(services(), Transcriber::ModelSource(),
                                                    Transcriber::SwapGuard{}, &status);

        auto outcome = run(transcriber->transcribe(speech, {}));
        if (c.thrown) {
            try {
                outcome.take();
                ADD_FAILURE() << c.name << ": heard";
            } catch (const std::exception& error) {
                EXPECT_EQ(QString::fromUtf8(error.what()), *c.thrown) << c.name;
            }
        } else {
            EXPECT_EQ(outcome.take(), "works") << c.name;
        }
        EXPECT_EQ(package->record().loadedFolders, c.loaded) << c.name;
        EXPECT_EQ(store->downloadsStarted[c.kind], c.fetches) << c.name;
        EXPECT_EQ(store->setAsides[c.kind], c.setAside) << c.name;
        // Only the row whose intact model fails to load has no expected line, and there no mention
        // of damage may appear. Elsewhere the expected text has to occur exactly once: "was
        // damaged (cut)" with its closing bracket does not match a line about "cut again", so a
        // single line about the first damage passes.
        if (c.logged.isEmpty())
            EXPECT_FALSE(logged().contains("damaged")) << c.name;
        else
            EXPECT_EQ(logged().count(c.logged), 1) << c.name << "\n" << logged().toStdString();
        EXPECT_EQ(status.transducerRefused(), c.kind == Kind::transducer) << c.name;
        // The engine holds the address of `status`, which ends with this pass of the loop, so the
        // engine goes before it.
        transcriber.reset();
    }
}

// The refusal is shown until the user tries again; meanwhile every dictation goes straight to
// the offline model, and the reason is logged once.
TEST_F(TranscriberTest, ARefusedTransducerIsPassedOverUntilTriedAgain) {
    // The script lists one unusable load. It is used up by the first dictation's attempt at the
    // transducer, so a later load of the same folder would succeed; that no such load happens is
    // therefore due to the refusal.
    ModelDownload status;
    const QString transducer = transducerBesideTheOfflineModel(status);
    package->script().unusableModels = {"tokens.txt does not match the encoder's vocabulary"};

    EXPECT_EQ(hear(speech).text, "works");
    EXPECT_EQ(transcriber->recognizerName(),
              "the scripted recogniser of " +
                  Speech::defaultModelFolder(Speech::ModelKind::transcriber));
    ASSERT_EQ(status.state().kind, ModelDownload::State::Case::failed);
    EXPECT_EQ(status.refusal(),
              (Speech::Refusal{Speech::RefusalKind::mismatched,
                               "tokens.txt does not match the encoder's vocabulary"}));
    // Unloading forces the next dictation to load a model again. Without it the offline recogniser
    // still in memory would simply answer, and the count of transducer loads would prove nothing
    // about the refusal.
    transcriber->unload();
    EXPECT_EQ(hear(speech).text, "works");
    EXPECT_EQ(package->record().loadedFolders.count(transducer), 1);
    EXPECT_EQ(logged().count("speech: the transducer could not be loaded"), 1);

    // Dictations do not start its download; trying again does, and a transducer that loads
    // then takes over.
    status.ensure();
    // ensure() respects the refusal and starts nothing, even though the store does not have the
    // transducer yet.
    EXPECT_EQ(store->downloadsStarted[Speech::ModelKind::transducer], 0);
    // With the model now in the store, tryAgain() finds it ready at once and needs no download, so
    // only the lifting of the refusal is tested.
    store->present[Speech::ModelKind::transducer] = true;
    status.tryAgain();
    EXPECT_FALSE(status.transducerRefused());
    EXPECT_EQ(status.state(), ModelDownload::State::ready());
    // No unload comes before this dictation: the engine changes from the loaded offline recogniser
    // to the transducer by itself once the refusal is gone. The count of 2 is the refused load and
    // this one.
    hear(speech);
    EXPECT_EQ(package->record().loadedFolders.count(transducer), 2);
    EXPECT_EQ(transcriber->recognizerName(), "the scripted recogniser of " + transducer);
}

// A transducer that fails on a dictation after it loaded (past its time, out of memory) leaves
// that dictation to the offline model, which hears the same samples; the transducer is refused
// with the reason, in the log and the model status, and the next dictation goes straight to the
// offline model.
TEST_F(TranscriberTest, ATransducerThatFailsOnADictationLeavesItToTheOfflineModel) {
    // The scripted pass carries this text, and it has to arrive unchanged in the refusal and in
    // the log line.
    const QString reason = "its pass over 6.0 s of speech took longer than 21 s";
    ModelDownload status;
    const QString transducer = transducerBesideTheOfflineModel(status);
    package->script().transcriptions = {
        Scripted::Outcome::unusableModel(reason, Speech::RefusalKind::slow)};

    EXPECT_EQ(hear(speech).text, "works");
    EXPECT_EQ(transcriber->recognizerName(),
              "the scripted recogniser of " +
                  Speech::defaultModelFolder(Speech::ModelKind::transcriber));
    // Two passes for one dictation: the transducer's, which failed, and the offline model's. The
    // second entry has to equal the input, since the samples must survive the failed pass to be
    // heard again.
    ASSERT_EQ(package->record().transcribed.size(), 2u);
    EXPECT_EQ(package->record().transcribed[1], speech);
    // Nothing called unload(), so this one cleanup comes from the engine itself as it replaced the
    // failed recogniser.
    EXPECT_EQ(package->record().cleanups, 1);
    EXPECT_TRUE(status.transducerRefused());
    EXPECT_EQ(status.refusal(), (Speech::Refusal{Speech::RefusalKind::slow, reason}));
    // The status keeps apart a transducer that failed on a dictation from one that could not be
    // loaded.
    EXPECT_EQ(status.refusalFault(), ModelDownload::Fault::dictation);
    EXPECT_EQ(logged().count("speech: the transducer failed on a dictation (" + reason +
                             "); dictating with pocketsphinx"),
              1);

    // As above, the unload makes the next dictation choose a model anew, and the count of 1 shows
    // that it did not choose the transducer.
    transcriber->unload();
    EXPECT_EQ(hear(speech).text, "works");
    EXPECT_EQ(package->record().loadedFolders.count(transducer), 1);
}

// A transducer slower than a long dictation is refused at the next start too: the model status
// says so before any dictation, no download starts and no dictation loads it, until the user
// tries again.
TEST_F(TranscriberTest, ATransducerThatOverranADictationStaysRefusedAtTheNextStart) {
    // A restart is played by a second ModelDownload and a second engine, while the simulated store
    // stays as a disk would. What the new status knows of the refusal has to come from outside the
    // first status and engine, both of which are gone by then.
    const QString reason = "its pass over 24.0 s of speech took longer than 28 s";
    QString transducer;
    {
        ModelDownload status;
        transducer = transducerBesideTheOfflineModel(status);
        // Present from the start, so that the later tryAgain() goes straight to ready and the
        // download count stays at 0.
        store->present[Speech::ModelKind::transducer] = true;
        package->script().transcriptions = {
            Scripted::Outcome::unusableModel(reason, Speech::RefusalKind::slow)};
        EXPECT_EQ(hear(speech).text, "works");
        // The engine is reset inside the block because it holds the address of `status`, which
        // ends with the block.
        transcriber.reset();
    }
    ASSERT_EQ(package->record().loadedFolders.count(transducer), 1);

    ModelDownload restarted;
    transducerBesideTheOfflineModel(restarted);
    // The check of the refusal comes after ensure() and before any dictation, so the status has to
    // have found it without the engine's help.
    restarted.ensure();
    EXPECT_TRUE(restarted.transducerRefused());
    EXPECT_EQ(restarted.refusal(), (Speech::Refusal{Speech::RefusalKind::slow, reason}));
    EXPECT_EQ(restarted.state().kind, ModelDownload::State::Case::failed);
    EXPECT_TRUE(logged().contains(
        "model: the transducer stays refused until Try Again in Settings (" + reason + ")"));
    EXPECT_EQ(hear(speech).text, "works");
    EXPECT_EQ(package->record().loadedFolders.count(transducer), 1);
    EXPECT_EQ(store->downloadsStarted[Speech::ModelKind::transducer], 0);

    restarted.tryAgain();
    EXPECT_FALSE(restarted.transducerRefused());
    EXPECT_EQ(restarted.state(), ModelDownload::State::ready());
    transcriber->unload();
    hear(speech);
    // One load before the restart and one after tryAgain(). The refused dictation between them
    // added none.
    EXPECT_EQ(package->record().loadedFolders.count(transducer), 2);
    EXPECT_EQ(transcriber->recognizerName(), "the scripted recogniser of " + transducer);
}

// A transducer whose process was ended from outside (a kill it did not send itself, the system's
// as the computer ran out of memory), at a pass or at its load, leaves that dictation to the
// offline model, is logged as what it was and is loaded again for the next; nothing is noted of
// its files. Ended three times in a row, with no dictation answered between, it rests until the
// next start or Try Again, its files kept; the next start takes it up again.
TEST_F(TranscriberTest, ATransducerEndedFromOutsideIsTakenUpAgainAndNeverRefusedForGood) {
    using Kind = Speech::RefusalKind;
    const QString killed =
        "its pass over 0.1 s of speech was ended from outside by signal 9 (Killed)";
    const QString starved = "its load was ended by signal 9 (Killed) as this computer ran out of "
                            "memory";
    const QString offline =
        "the scripted recogniser of " + Speech::defaultModelFolder(Speech::ModelKind::transcriber);
    // A failed pass that carries a kind, unlike the unusableModel() outcomes above: it tells of
    // what happened to the process and says nothing against the files.
    const auto ended = [&] {
        return Scripted::Outcome::failure(killed, Kind::endedFromOutside);
    };
    const auto works = [] {
        return Scripted::Outcome::heard(heard("works", 0.9f));
    };
    QString transducer;
    {
        ModelDownload status;
        transducer = transducerBesideTheOfflineModel(status);
        // Each dictation's passes, the transducer's and then, when it fails, the offline model's.
        package->script().transcriptions = {ended(), works(), works(), ended(),
                                            works(), ended(), works()};
        EXPECT_EQ(hear(speech).text, "works");
        EXPECT_EQ(transcriber->recognizerName(), offline);
        EXPECT_EQ(logged().count("speech: the transducer failed this dictation (" + killed +
                                 "); pocketsphinx hears it, and the transducer the next"),
                  1);
        // The script runs as follows. Dictation 1 ended and the offline model answered; 2 loads
        // the transducer again and it answers, which starts the count afresh; 3 uses that loaded
        // transducer and is ended; 4 loads it once more and is ended. That makes three loads, in
        // dictations 1, 2 and 4, and two ends in a row so far.
        for (int dictation = 2; dictation <= 4; ++dictation) {
            EXPECT_EQ(hear(speech).text, "works") << dictation;
            EXPECT_FALSE(status.transducerRefused()) << dictation;
        }
        // The second dictation's transducer answered it: the ends before it are not in a row.
        EXPECT_EQ(package->record().loadedFolders.count(transducer), 3);
        package->script().loadErrors = {{Kind::endedOutOfMemory, starved}};
        // The fifth dictation's load of the transducer is ended as well, the third end in a row
        // after those of 3 and 4. Loads and passes count together. The scripted passes are used
        // up, so the default transcription gives the offline model's "works".
        EXPECT_EQ(hear(speech).text, "works");
        EXPECT_EQ(transcriber->recognizerName(), offline);
        EXPECT_TRUE(status.transducerRefused()) << "three ends in a row";
        EXPECT_EQ(status.refusal(), (Speech::Refusal{Kind::endedOutOfMemory, starved}));
        EXPECT_EQ(logged().count("speech: the transducer's process was ended from outside 3 times "
                                 "in a row (" +
                                 starved +
                                 "); dictating with pocketsphinx until the next start or Try "
                                 "Again"),
                  1);
        // The transducer now rests: its load count stays at 4, the last being the load that was
        // ended.
        EXPECT_EQ(hear(speech).text, "works");
        EXPECT_EQ(package->record().loadedFolders.count(transducer), 4);
        EXPECT_EQ(store->setAsides[Speech::ModelKind::transducer], 0);
        // The refusal lives in the status alone. Nothing is written to the store, which is why the
        // new status below does not see it and the transducer is taken up again.
        EXPECT_TRUE(store->refusals.empty()) << "noted of the files";
        // These two phrases belong to the refusals that blame the model, so neither may appear for
        // a process that was ended from outside.
        EXPECT_FALSE(logged().contains("could not be loaded")) << logged().toStdString();
        EXPECT_FALSE(logged().contains("failed on a dictation")) << logged().toStdString();
        transcriber.reset();
    }
    ModelDownload restarted;
    transducerBesideTheOfflineModel(restarted);
    restarted.ensure();
    EXPECT_FALSE(restarted.transducerRefused());
    hear(speech);
    EXPECT_EQ(transcriber->recognizerName(), "the scripted recogniser of " + transducer);
}

// A transducer that answers no word for speech with a voice in it fails that dictation, which
// the offline model hears; speech in which the offline model hears nothing either, and silence
// or a moment of voice, are no fault. A second answer without words refuses it, and the refusal
// stands at the next start.
TEST_F(TranscriberTest, AnAnswerWithoutWordsForSpeechIsAFailedPassAndASecondOneRefusesTheModel) {
    using Kind = Speech::RefusalKind;
    // One status and one engine serve the whole test, because what is tested is how wordless
    // answers add up over several dictations.
    ModelDownload status;
    const QString transducer = transducerBesideTheOfflineModel(status);
    const QString byTransducer = "the scripted recogniser of " + transducer;
    const std::vector<float> threeSeconds(3 * 16000, 0.1f);
    const auto nothing = [] {
        return Scripted::Outcome::heard(heard("", 0.0f));
    };
    // Sets the voice detector's answer, one probability for each chunk. Three chunks of 0.8 and
    // more make all 3.0 s count as voiced, the figure that appears in `why`.
    const auto voiced = [&](std::vector<float> chunks) {
        package->script().voiceProbabilities = std::move(chunks);
    };
    const QString why = "it heard no words in 3.0 s of speech, 3.0 s of it voiced";

    // Only the transducer's pass is scripted as wordless. The offline model's pass finds the list
    // empty and takes the default "works", so two passes are recorded for this dictation.
    voiced({0.9f, 0.95f, 0.8f});
    package->script().transcriptions = {nothing()};
    EXPECT_EQ(hear(threeSeconds).text, "works");
    EXPECT_EQ(package->record().transcribed.size(), 2u);
    EXPECT_FALSE(status.transducerRefused());
    EXPECT_EQ(logged().count("speech: the transducer failed this dictation (" + why + ")"), 1);

    // Dictations in which an empty answer is no fault. `passes` holds as many answers as models
    // are asked: one where the transducer's empty answer stands, two where voice without words
    // sends the speech on to the offline model.
    struct Case {
        const char* what;
        std::vector<float> chunks;
        std::deque<Scripted::Outcome> passes;
        QString text;
        QString recogniser;
    };
    const Case cases[]{
        {"silence", {0.1f, 0.2f, 0.05f}, {nothing()}, "", byTransducer},
        {"a moment of voice", {0.9f, 0.1f, 0.1f, 0.2f}, {nothing()}, "", byTransducer},
        {"voice in which neither model hears a word",
         {0.9f, 0.9f, 0.9f},
         {nothing(), nothing()},
         "",
         "the scripted recogniser of " +
             Speech::defaultModelFolder(Speech::ModelKind::transcriber)},
    };
    // That the transducer is named again in the first row shows that a single wordless failure
    // does not keep it from the next dictation.
    for (const auto& c : cases) {
        voiced(c.chunks);
        package->script().transcriptions = c.passes;
        EXPECT_EQ(hear(threeSeconds).text, c.text) << c.what;
        EXPECT_EQ(transcriber->recognizerName(), c.recogniser) << c.what;
        EXPECT_FALSE(status.transducerRefused()) << c.what;
    }

    // The second failure. The dictations in between gave no words, and they neither added to the
    // count nor cleared the first failure, so this one refuses the transducer.
    voiced({0.9f, 0.95f, 0.8f});
    package->script().transcriptions = {nothing()};
    EXPECT_EQ(hear(threeSeconds).text, "works");
    ASSERT_TRUE(status.transducerRefused());
    EXPECT_EQ(status.refusal(), (Speech::Refusal{Kind::wordless, why}));
    // The refusal is noted in the store as well as in the status, and so it can outlast this start
    // of the application.
    EXPECT_EQ(store->refusals[Speech::ModelKind::transducer],
              (Speech::Refusal{Kind::wordless, why}));
}

// An answer's words are its runs that hold letters or digits: an answer of none (invisible
// characters, marks, piece marks), or of far fewer than the voice in the speech holds, fails
// the pass like an empty one, and the offline model hears the speech; where the speech holds
// little voice, or the words are enough for it, the answer stands, and one without words types
// nothing.
TEST_F(TranscriberTest, AnAnswerOfFarTooFewWordsForItsVoiceIsAFailedPass) {
    // The answers are judged against the voice in the speech. With 12 s of it, one or two words
    // are too few and three are enough; with one voiced chunk in twelve, a single word will do.
    const std::vector<float> twelveSeconds(12 * 16000, 0.1f);
    const std::vector<float> allVoice(12, 0.9f);
    std::vector<float> oneSecondOfVoice(12, 0.1f);
    oneSecondOfVoice[0] = 0.9f;
    const QString offline = "works";
    struct Case {
        const char* what;
        QString answer;
        // A reference to one of the two lists above, which therefore have to be declared before
        // the cases and outlive them.
        const std::vector<float>& chunks;
        QString typed;
        QString failed; // what the log says of the failed pass; empty when it stands
    };
    const QString inTwelve = " in 12.0 s of speech, 12.0 s of it voiced";
    // The first three answers are not empty but hold no letter or digit: zero-width spaces
    // (U+200B), punctuation and the word marker of token pieces (U+2581). The long number stands
    // although it has no space in it. In the last row the same punctuation is accepted because
    // there is little voice, yet the typed text is empty.
    const Case cases[]{
        {"zero-width spaces", QString(40, QChar(0x200B)), allVoice, offline,
         "it heard no words" + inTwelve},
        {"marks alone", "...!!!???", allVoice, offline, "it heard no words" + inTwelve},
        {"piece marks alone", QString(3, QChar(0x2581)), allVoice, offline,
         "it heard no words" + inTwelve},
        {"one word", "Okay.", allVoice, offline, "it heard only 1 word" + inTwelve},
        {"two words", "Okay then.", allVoice, offline, "it heard only 2 words" + inTwelve},
        {"three words", "Okay then, go.", allVoice, "Okay then, go.", {}},
        {"a number said in words, written as one", "19,999,999.99", allVoice, "19,999,999.99", {}},
        {"one word before a pause", "Okay.", oneSecondOfVoice, "Okay.", {}},
        {"marks alone in a moment of voice", "...!!!???", oneSecondOfVoice, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new status and engine for each case. Several rows fail a pass for want of words, and
        // with a shared status the second of them could refuse the transducer and spoil the rows
        // after it.
        ModelDownload status;
        transducerBesideTheOfflineModel(status);
        package->script().voiceProbabilities = c.chunks;
        package->script().transcriptions = {Scripted::Outcome::heard(heard(c.answer, 0.9f))};
        // Counted in characters of the decoded text, not in bytes like `logStart`, because mid()
        // below cuts the same decoded text. Only the lines of this case are then searched.
        const qint64 before = logged().size();
        EXPECT_EQ(hear(twelveSeconds).text, c.typed);
        const QString log = logged().mid(before);
        if (c.failed.isEmpty()) {
            EXPECT_FALSE(log.contains("failed this dictation")) << log.toStdString();
        } else {
            EXPECT_TRUE(log.contains("speech: the transducer failed this dictation (" + c.failed +
                                     "); pocketsphinx hears it"))
                << log.toStdString();
        }
        EXPECT_FALSE(status.transducerRefused());
        transcriber.reset();
    }
}

// The check finds the damage before the spotter is loaded, so the single load recorded is that of
// the newly fetched copy. The boost still works within the same dictation: "use tavern" becomes
// "use Tavrin".
TEST_F(TranscriberTest, ADamagedBoosterModelIsSetAsideBeforeItsLoadAndFetchedAgain) {
    scriptBooster({"Tavrin"}, "use Tavrin", {{"tavern", QString("Tavrin"), true}});
    package->script().defaultTranscription = heard("use tavern", 0.9f, {1.0});
    store->present[Speech::ModelKind::keywordSpotter] = true;
    store->damaged[Speech::ModelKind::keywordSpotter] = true;
    EXPECT_EQ(hear(speech, {{"Tavrin", {}, false}}).text, "use Tavrin");
    EXPECT_EQ(package->record().keywordSpotterLoads, 1);
    EXPECT_EQ(store->setAsides[Speech::ModelKind::keywordSpotter], 1);
    EXPECT_EQ(store->downloadsStarted[Speech::ModelKind::keywordSpotter], 1);
    EXPECT_TRUE(logged().contains(
        "vocabulary boost: its model was damaged (a simulated damaged file); fetching it again"));
}

// With the offline model there is no other recogniser to turn to, so the error of the pass reaches
// the caller. A failed pass does not unload the model, and the next dictation can use it.
TEST_F(TranscriberTest, ATranscriptionFailureIsThrownUnchanged) {
    package->script().transcriptions = {Scripted::Outcome::failure("decoder broke")};
    auto outcome = run(transcriber->transcribeWithConfidence(speech, {}));
    ASSERT_FALSE(outcome.succeeded());
    EXPECT_THROW(outcome.take(), SpeechRecognition::Error);
    EXPECT_TRUE(transcriber->isLoaded());
}

// The clock runs after unload() so that any cleanup left to the scheduler has ended before it is
// counted. The next dictation then builds a second recogniser from a second load.
TEST_F(TranscriberTest, UnloadCleansUpAndTheNextTranscriptionLoadsAgain) {
    hear(speech);
    transcriber->unload();
    clock->runUntilIdle();
    EXPECT_FALSE(transcriber->isLoaded());
    EXPECT_EQ(package->record().cleanups, 1);
    hear(speech);
    EXPECT_EQ(package->record().loads, 2);
    EXPECT_EQ(package->record().recognizers, 2);
}

// The transducer needs no download: once its files are there the next load takes it, without a
// restart, and says which recogniser it loaded.
TEST_F(TranscriberTest, ATransducerModelThatArrivesTakesOverAtTheNextLoad) {
    const QString embedded = Speech::defaultModelFolder(Speech::ModelKind::transcriber);
    hear(speech);
    // The offline model is already loaded by the dictation, so this load() has nothing to do and
    // the list of folders keeps its single entry.
    run(transcriber->load());
    EXPECT_EQ(package->record().loadedFolders, QStringList{embedded});

    package->script().transducerFolder = "/sim/models/parakeet";
    // The first call notices the transducer's folder and changes over to it; the second finds the
    // right model loaded and does nothing. That leaves two loads and two recognisers in all, and
    // one log line for the transducer.
    run(transcriber->load());
    run(transcriber->load());
    hear(speech);
    const auto record = package->record();
    EXPECT_EQ(record.loadedFolders, (QStringList{embedded, "/sim/models/parakeet"}));
    EXPECT_EQ(record.recognizers, 2);
    // The one download is that of the offline model in the first dictation; taking up the
    // transducer added none.
    EXPECT_EQ(store->downloadsStarted[Speech::ModelKind::transcriber], 1);
    const QString log = logged();
    EXPECT_TRUE(log.contains("speech: the scripted recogniser of " + embedded + " loaded"));
    EXPECT_EQ(log.count("speech: the scripted recogniser of /sim/models/parakeet loaded"), 1);
}

TEST_F(TranscriberTest, AModelChosenByItsSourceIsKeptWhenTheTransducerArrives) {
    const QString embedded = Speech::defaultModelFolder(Speech::ModelKind::transcriber);
    // The source fetches the offline model itself. Giving an engine a source pins its model, so
    // the transducer folder set later is ignored and one recogniser serves all three dictations.
    transcriber = std::make_unique<Transcriber>(services(), [] {
        return Speech::speechModels().download(Speech::ModelKind::transcriber, std::nullopt, false,
                                               {}, {});
    });
    hear(speech);
    package->script().transducerFolder = "/sim/models/parakeet";
    hear(speech);
    hear(speech);
    EXPECT_EQ(package->record().loadedFolders, QStringList{embedded});
    EXPECT_EQ(package->record().recognizers, 1);
}

// unload() is called when the load has begun but has not stored an engine. It does not cancel that
// load, which succeeds as usual, so the engine counts as loaded afterwards. A caller who wants the
// memory back has to unload again once the load has ended.
TEST_F(TranscriberTest, UnloadDuringALoadLeavesTheLoadToStoreItsEngine) {
    std::optional<Outcome<void>> loaded;
    spawn(transcriber->load(), [&](Outcome<void> done) { loaded = std::move(done); });
    transcriber->unload();
    clock->runUntilIdle();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->succeeded());
    EXPECT_TRUE(transcriber->isLoaded());
}

// The largest chunk decides, and 0.6 itself counts as voice. A detector that cannot be made or
// that fails on the samples also counts as voice; those rows script a probability of 0, so their
// `true` can come only from the failure. A pass without any chunk is no voice.
TEST_F(TranscriberTest, VoiceIsTheLargestChunkProbabilityAtLeastPointSix) {
    struct Case {
        const char* name;
        std::optional<QString> detectorFailure;
        std::optional<QString> voiceFailure;
        std::vector<float> chunks;
        bool voice;
    };
    const std::vector<Case> cases{
        {"detector cannot be made", "no model", std::nullopt, {0.0f}, true},
        {"detector fails on the samples", std::nullopt, "onnx error", {0.0f}, true},
        {"no chunk results", std::nullopt, std::nullopt, {}, false},
        {"just below", std::nullopt, std::nullopt, {0.1f, 0.59f, 0.2f}, false},
        {"exactly 0.6", std::nullopt, std::nullopt, {0.2f, 0.6f}, true},
        {"loud chunk", std::nullopt, std::nullopt, {0.95f, 0.0f}, true},
    };
    // Each case needs a new recogniser and a new engine, because an engine keeps the detector it
    // has once made and the failure to make one would not show after the first case that
    // succeeded.
    for (const auto& c : cases) {
        package = install<Scripted>(Speech::setSpeechRecognition);
        transcriber = std::make_unique<Transcriber>(services());
        package->script().detectorFailure = c.detectorFailure;
        package->script().voiceFailure = c.voiceFailure;
        package->script().voiceProbabilities = c.chunks;
        EXPECT_EQ(run(transcriber->hasVoice(speech)).take(), c.voice) << c.name;
    }
}

// load() makes the detector ahead of need, and both voice checks and the later load() use that
// same one: one detector, two passes.
TEST_F(TranscriberTest, LoadStartsTheDetectorOnceAndVoiceTakesItOver) {
    package->script().voiceProbabilities = {0.9f};
    run(transcriber->load());
    EXPECT_TRUE(run(transcriber->hasVoice(speech)).take());
    EXPECT_TRUE(run(transcriber->hasVoice(speech)).take());
    run(transcriber->load());
    EXPECT_EQ(package->record().detectors, 1);
    EXPECT_EQ(package->record().voicePasses, 2);
}

// The failed attempt answers "voice" and is not remembered. The second call makes a detector anew
// and gets a real answer, 0.1, which is below the threshold. Both attempts count, hence 2.
TEST_F(TranscriberTest, ADetectorThatCannotBeMadeIsTriedAgainByTheNextRecording) {
    package->script().detectorFailure = "no model";
    EXPECT_TRUE(run(transcriber->hasVoice(speech)).take());
    package->script().detectorFailure.reset();
    package->script().voiceProbabilities = {0.1f};
    EXPECT_FALSE(run(transcriber->hasVoice(speech)).take());
    EXPECT_EQ(package->record().detectors, 2);
}

// Makes `chosen` ordinary terms followed by `strict` ones, with different texts so that no two are
// equal. The last field marks a strict term, which gets a higher similarity of its own, 0.7, in
// the test of the terms below.
std::vector<Term> terms(int chosen, int strict) {
    std::vector<Term> made;
    for (int i = 0; i < chosen; ++i)
        made.push_back({QString("Term%1").arg(i), {}, false});
    for (int i = 0; i < strict; ++i)
        made.push_back({QString("Screen%1").arg(i), {}, true});
    return made;
}

// Up to 10 chosen terms the similarity is 0.52, from 11 to 100 it is 0.55 and from 101 on 0.6.
// Strict terms do not count: 10 chosen with 50 strict ones are 60 terms in all and still get 0.52.
TEST_F(TranscriberTest, TheRescoringSimilarityRisesWithTheChosenTerms) {
    const std::vector<std::tuple<int, int, float>> cases{
        {1, 0, 0.52f},   {10, 0, 0.52f}, {10, 50, 0.52f}, {11, 0, 0.55f},
        {100, 0, 0.55f}, {101, 0, 0.6f}, {101, 200, 0.6f}};
    for (const auto& [chosen, strict, similarity] : cases) {
        const auto given = terms(chosen, strict);
        QStringList words;
        for (const auto& term : given)
            words << term.text;
        // All the terms are made known to the tokenizer, since an engine left with no term that
        // encodes does not rescore and would record no similarity.
        scriptBooster(words, "unchanged", {});
        package->script().rescored.changed = false;
        package->script().defaultTranscription = heard("unchanged", 0.9f, {0.5});
        // The answer carries a token timing because the boost is left out without one. The cases
        // share one record, so the check reads its last entry.
        hear(speech, given);
        EXPECT_FLOAT_EQ(package->record().rescoreSimilarities.back(), similarity)
            << chosen << " chosen, " << strict << " strict";
    }
}

// Three terms go in and two come out: "Unknown" has no scripted tokens and is dropped, so
// "Kubernetes" moves up to index 1.
TEST_F(TranscriberTest, TermsReachThePackageAsTheEngineMadeThem) {
    scriptBooster({"Tavrin", "Kubernetes"}, "x", {});
    package->script().vocabularySize = 500;
    package->script().defaultTranscription = heard("x", 0.9f, {0.5});
    hear(speech, {{"Tavrin", {"tav rin", "taverin"}, false},
                  {"Unknown", {}, false},
                  {"Kubernetes", {}, true}});

    // A copy of the record, so the references into it below stay valid whatever the recogniser
    // notes later.
    const auto record = package->record();
    // The blank token's id is the size of the vocabulary, the first id after the real tokens 0 to
    // 499.
    EXPECT_EQ(record.blankTokenId, 500);
    ASSERT_EQ(record.contexts.size(), 1u);
    const auto& context = record.contexts[0];
    EXPECT_FLOAT_EQ(context.alpha, 0.5f);
    EXPECT_FLOAT_EQ(context.minimumCtcScore, -12.0f);
    EXPECT_FLOAT_EQ(context.minimumSimilarity, 0.52f);
    EXPECT_FLOAT_EQ(context.minimumCombinedConfidence, 0.54f);
    EXPECT_EQ(context.minimumTermLength, 3);
    ASSERT_EQ(context.terms.size(), 2u);
    EXPECT_EQ(context.terms[0].text, "Tavrin");
    EXPECT_EQ(context.terms[0].aliases, (QStringList{"tav rin", "taverin"}));
    // An ordinary term leaves its own similarity unset. Only the strict one below carries a value,
    // 0.7, which is above the 0.52 of the context.
    EXPECT_FALSE(context.terms[0].minimumSimilarity.has_value());
    EXPECT_FALSE(context.terms[0].weight.has_value());
    EXPECT_FALSE(context.terms[0].transducerTokenIds.has_value());
    EXPECT_EQ(context.terms[0].ctcTokenIds, (std::vector<int>{1, 2}));
    EXPECT_EQ(context.terms[1].text, "Kubernetes");
    // An empty list of aliases is passed on as no list at all.
    EXPECT_FALSE(context.terms[1].aliases.has_value());
    EXPECT_EQ(context.terms[1].minimumSimilarity, 0.7f);

    // The settings from here on are the engine's fixed tuning of the rescorer. They decide which
    // words get replaced, so changing one in the engine has to be a deliberate change here as
    // well.
    const auto& config = record.configs[0];
    EXPECT_TRUE(config.adaptiveThresholds);
    EXPECT_EQ(config.referenceTokenCount, 3);
    EXPECT_EQ(config.taperPivot, 5);
    EXPECT_FALSE(config.taperExponent.has_value());
    EXPECT_TRUE(config.spotterRescue);
    EXPECT_FLOAT_EQ(config.rescueSimilarityOneWord, 0.3f);
    EXPECT_FLOAT_EQ(config.rescueSimilaritySeveralWords, 0.5f);
    EXPECT_FLOAT_EQ(record.boostWeights[0], 4.5f);
    EXPECT_DOUBLE_EQ(record.margins[0], 0.5);
}

// One refused swap makes the rescored text unusable as a whole, since it contains that swap. The
// engine goes back to the heard text and puts in the accepted words one by one, the first
// occurrence only: "tavern" becomes "Tavrin" while the later "Tavern" stays.
TEST_F(TranscriberTest, ARefusedSwapKeepsTheHeardTextAndReplacesOnlyTheAcceptedWord) {
    scriptBooster({"Tavrin", "Test"}, "Tavrin is the latest Test",
                  {{"tavern", QString("Tavrin"), true},
                   {"rest", QString("Test"), true},
                   {"ignored", QString("Nope"), false},
                   {"nothing", std::nullopt, true}});
    package->script().defaultTranscription =
        heard("the latest tavern and Tavern again", 0.9f, {1.0});
    // The guard is asked with the heard word first and refuses "rest" alone. The replacement
    // flagged false and the one without a new word are not swaps, so the log counts one refused
    // and one fixed out of four.
    transcriber = std::make_unique<Transcriber>(
        services(), Transcriber::ModelSource(),
        [](const QString& heardWord, const QString&) { return heardWord != "rest"; });
    const auto result = hear(speech, {{"Tavrin", {}, false}, {"Test", {}, false}});
    EXPECT_EQ(result.text, "the latest Tavrin and Tavern again");
    const QString log = logged();
    const auto refused =
        log.indexOf("dictation: vocabulary boost: 1 swap(s) of everyday words refused");
    const auto fixed = log.indexOf("dictation: vocabulary boost fixed 1 word(s)");
    // indexOf() gives -1 for a missing line, so these two checks together prove that both lines
    // exist and that the refusal is logged first.
    EXPECT_GE(refused, 0) << log.toStdString();
    EXPECT_GT(fixed, refused) << log.toStdString();
}

// The engine is built without a guard, which lets all swaps through. The rescored text is then
// used as it is, apart from the white space around it.
TEST_F(TranscriberTest, EverySwapKeptGivesTheRescoredText) {
    scriptBooster({"Tavrin"}, "  use Tavrin daily \n", {{"tavern", QString("Tavrin"), true}});
    package->script().defaultTranscription = heard("use tavern daily", 0.9f, {1.0});
    EXPECT_EQ(hear(speech, {{"Tavrin", {}, false}}).text, "use Tavrin daily");
    EXPECT_TRUE(logged().contains("dictation: vocabulary boost fixed 1 word(s)"));
}

// With nothing accepted the heard text comes back word for word, and the log mentions the refusal
// but claims no fix.
TEST_F(TranscriberTest, EverySwapRefusedLeavesTheTextAndLogsNoFix) {
    scriptBooster({"Tavrin"}, "use Tavrin daily", {{"tavern", QString("Tavrin"), true}});
    package->script().defaultTranscription = heard("use tavern daily", 0.9f, {1.0});
    transcriber =
        std::make_unique<Transcriber>(services(), Transcriber::ModelSource(),
                                      [](const QString&, const QString&) { return false; });
    EXPECT_EQ(hear(speech, {{"Tavrin", {}, false}}).text, "use tavern daily");
    const QString log = logged();
    EXPECT_TRUE(log.contains("dictation: vocabulary boost: 1 swap(s) of everyday words refused"));
    EXPECT_FALSE(log.contains("vocabulary boost fixed"));
}

TEST_F(TranscriberTest, BoostingIsLeftOutWhereItCannotRun) {
    struct Case {
        const char* name;
        // Breaks one step of a boost that would otherwise work. The last row changes nothing and
        // so proves that the shared arrangement does boost.
        std::function<void(Scripted::Script&)> arrange;
        QString line; // the log line expected, or empty for none
        bool boosts;
    };
    // A booster that cannot be made ready is logged as unavailable, and one that fails during the
    // dictation as skipped. Where there is simply nothing to boost with or to change, the log
    // stays silent. In none of these rows does the dictation itself fail; it keeps the heard text.
    const std::vector<Case> cases{
        {"no booster model", [](auto& s) { s.keywordSpotterPresent = false; }, "", false},
        {"booster model fails", [](auto& s) { s.keywordSpotterFailure = "corrupt"; },
         "vocabulary boost unavailable: corrupt", false},
        {"tokenizer fails", [](auto& s) { s.tokenizerFailure = "no vocab"; },
         "vocabulary boost unavailable: no vocab", false},
        {"no term encodes", [](auto& s) { s.tokens.clear(); }, "", false},
        {"rescorer fails", [](auto& s) { s.rescorerFailure = "bad context"; },
         "dictation: vocabulary boost skipped: bad context", false},
        {"spotting fails", [](auto& s) { s.spotFailure = "bad audio"; },
         "dictation: vocabulary boost skipped: bad audio", false},
        {"no frames", [](auto& s) { s.spotted.logProbabilities.clear(); }, "", false},
        {"no change", [](auto& s) { s.rescored.changed = false; }, "", false},
        {"everything works", [](auto&) {}, "dictation: vocabulary boost fixed 1 word(s)", true},
    };
    for (const auto& c : cases) {
        package = install<Scripted>(Speech::setSpeechRecognition);
        // A booster once loaded is kept by its engine, so each case gets a new one; otherwise the
        // failures to load would be hidden behind the booster of an earlier case.
        transcriber = std::make_unique<Transcriber>(services());
        scriptBooster({"Tavrin"}, "use Tavrin", {{"tavern", QString("Tavrin"), true}});
        package->script().defaultTranscription = heard("use tavern", 0.9f, {1.0});
        // Has to follow scriptBooster(), which would set the spotter, the tokens and the rescored
        // text back to working values.
        c.arrange(package->script());
        Log::flush();
        // Moves the start of the log to this case. The check for silence would otherwise find
        // lines written by the cases before it.
        logStart = QFile(Log::url()).size();

        EXPECT_EQ(hear(speech, {{"Tavrin", {}, false}}).text,
                  c.boosts ? "use Tavrin" : "use tavern")
            << c.name;
        const QString log = logged();
        if (c.line.isEmpty())
            EXPECT_FALSE(log.contains("vocabulary boost")) << c.name << ": " << log.toStdString();
        else
            EXPECT_TRUE(log.contains(c.line)) << c.name << ": " << log.toStdString();
    }
}

// The failed load costs the first dictation its boost but is not remembered. The second dictation
// loads the booster again and is boosted; the two loads are the failed one and the good one.
TEST_F(TranscriberTest, ABoosterThatFailedToLoadIsTriedAgain) {
    scriptBooster({"Tavrin"}, "use Tavrin", {{"tavern", QString("Tavrin"), true}});
    package->script().keywordSpotterFailure = "busy";
    package->script().defaultTranscription = heard("use tavern", 0.9f, {1.0});
    EXPECT_EQ(hear(speech, {{"Tavrin", {}, false}}).text, "use tavern");
    package->script().keywordSpotterFailure.reset();
    EXPECT_EQ(hear(speech, {{"Tavrin", {}, false}}).text, "use Tavrin");
    EXPECT_EQ(package->record().keywordSpotterLoads, 2);
}

// The first dictation has a term but no token timings, the second has timings but no terms. Either
// lack is noticed before the booster is loaded, so the count of its loads stays at 0.
TEST_F(TranscriberTest, NoBoostWithoutTermsOrTimings) {
    scriptBooster({"Tavrin"}, "use Tavrin", {{"tavern", QString("Tavrin"), true}});
    package->script().transcriptions = {Scripted::Outcome::heard(heard("use tavern", 0.9f)),
                                        Scripted::Outcome::heard(heard("use tavern", 0.9f, {1.0}))};
    EXPECT_EQ(hear(speech, {{"Tavrin", {}, false}}).text, "use tavern");
    EXPECT_EQ(hear(speech, {}).text, "use tavern");
    EXPECT_EQ(package->record().keywordSpotterLoads, 0);
}

// warmBooster() loads ahead of the first dictation, and repeated calls find the booster there.
// unload() drops only the recogniser, and isLoaded() speaks only of the recogniser, so it is false
// while the booster is still in memory.
TEST_F(TranscriberTest, TheBoosterLoadsOnceAndOutlivesTheRecognisersUnload) {
    package->script().keywordSpotterPresent = true;
    run(transcriber->warmBooster());
    run(transcriber->warmBooster());
    hear(speech);
    transcriber->unload();
    run(transcriber->warmBooster());
    EXPECT_EQ(package->record().keywordSpotterLoads, 1);
    EXPECT_FALSE(transcriber->isLoaded());
}

// Terms are spelled for the spotter again only when they differ from the last dictation's.
TEST_F(TranscriberTest, TheSameTermsReuseTheSpottersTermList) {
    scriptBooster({"Tavrin", "Grafana"}, "use Tavrin", {{"tavern", QString("Tavrin"), true}});
    package->script().defaultTranscription = heard("use tavern", 0.9f, {1.0});
    const std::vector<Term> first{{"Tavrin", {}, false}, {"Grafana", {}, true}};
    const std::vector<Term> second{{"Tavrin", {}, false}};
    struct Step {
        std::vector<Term> terms;
        int encodes;
    };
    // `encodes` is a running total with one encoding for each term. The first list costs 2, its
    // repeat nothing, the second list 1 more (3), its repeat nothing, and the first list 2 again
    // (5): only the latest list is kept, so going back to an earlier one is paid for anew.
    const std::vector<Step> steps{{first, 2}, {first, 2}, {second, 3}, {second, 3}, {first, 5}};
    for (const auto& step : steps) {
        EXPECT_EQ(hear(speech, step.terms).text, "use Tavrin");
        EXPECT_EQ(package->record().encodes, step.encodes);
        // The context still reaches the rescorer in full at each dictation, also when the encoded
        // terms are reused.
        EXPECT_EQ(package->record().contexts.back().terms.size(), step.terms.size());
    }
    // The encoded terms stay with the booster, which outlives the recogniser, so the total remains
    // 5 after the unload.
    transcriber->unload();
    EXPECT_EQ(hear(speech, first).text, "use Tavrin");
    EXPECT_EQ(package->record().encodes, 5);
    EXPECT_EQ(package->record().keywordSpotterLoads, 1);
}

// A match ignores case and has to be bounded on both sides: "test" is found neither inside
// "latest" nor in "tests", but a hyphen is a boundary, so "test-driven" becomes "Quiz-driven".
// Only the first match is replaced, a phrase of two words counts as one, and an empty search word
// leaves the text alone.
TEST(TranscriberWords, OnlyAWholeWordIsReplaced) {
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"the latest test", "test", "the latest Quiz"},
        {"Test the latest", "test", "Quiz the latest"},
        {"latest tests", "test", "latest tests"},
        {"test-driven", "test", "Quiz-driven"},
        {"a test, a test", "test", "a Quiz, a test"},
        {"chat gpt now", "chat gpt", "Quiz now"},
        {"nothing here", "", "nothing here"},
    };
    for (const auto& [text, heardWord, expected] : cases)
        EXPECT_EQ(Transcriber::replaceFirstWord(text, heardWord, "Quiz"), expected)
            << text.toStdString();
}

// Each of the other terms differs from `base` in one field: the case of the text, the aliases or
// the strict flag. Equality and hash have to cover the same fields, because the reuse of encoded
// terms depends on noticing a change in any of them.
TEST(TranscriberTerms, EqualAndHashedOverAllFields) {
    const Term base{"Tavrin", {"tav rin"}, false};
    const std::vector<Term> others{
        {"tavrin", {"tav rin"}, false}, {"Tavrin", {}, false}, {"Tavrin", {"tav rin"}, true}};
    EXPECT_EQ(qHash(base), qHash(Term{"Tavrin", {"tav rin"}, false}));
    for (const auto& other : others) {
        EXPECT_NE(base, other);
        EXPECT_NE(qHash(base), qHash(other));
    }
}

// The engine as the application runs it, on the real speech package and model store, with the
// offline model copied from the distribution and a transducer put in its folder by hand.
class TransducerFallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These tests need the distribution's own offline model, and are reported as skipped, not
        // failed, on a computer without it.
        if (!QFileInfo::exists(
                Speech::Linux::LinuxSpeechModels::defaultSources().distributionFolder))
            GTEST_SKIP() << "pocketsphinx-en-us is not installed";
        install<Runtime::RealScheduler>(Runtime::setScheduler);
        Speech::setSpeechModels(std::make_unique<Speech::Linux::LinuxSpeechModels>());
        Speech::setSpeechRecognition(std::make_unique<Speech::Linux::PocketsphinxSpeech>());
        folder = Speech::defaultModelFolder(Speech::ModelKind::transducer);
    }
    void TearDown() override {
        QDir(folder).removeRecursively();
        QDir(aside()).removeRecursively();
        Speech::setSpeechRecognition(nullptr);
        Speech::setSpeechModels(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // The hidden folder beside the models into which the store moves refused files. The name is
    // spelled out here and has to follow the one the store uses.
    static QString aside() {
        return Speech::defaultModelsFolder() + "/.parakeet-tdt-0.6b-v2-int8.damaged";
    }

    // One dictation of quiet noise through a fresh engine; what it heard, or why it failed.
    std::pair<std::optional<QString>, QString> dictate(ModelDownload& status) {
        // A new engine for each call, so each dictation goes through choosing and loading a model
        // again. What lasts from one call to the next is the status, the installed services and
        // the files on disk.
        Transcriber transcriber({Speech::speechRecognition(), Speech::speechModels()}, {}, {},
                                &status);
        std::optional<Outcome<QString>> outcome;
        spawn(transcriber.transcribe(std::vector<float>(16000, 0.001f), {}),
              [&](Outcome<QString> done) { outcome = std::move(done); });
        // Two minutes in real time, since real models are loaded here and no virtual clock can
        // skip the wait.
        QDeadlineTimer deadline(120000);
        // The answer arrives through Qt's event loop, so the wait has to run that loop itself;
        // blocking here would keep the answer from coming.
        while (!outcome && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!outcome)
            return {std::nullopt, "no answer"};
        if (!outcome->succeeded())
            return {std::nullopt, Speech::localizedDescription(outcome->error())};
        // The text is taken and dropped. What the caller gets on success is the name of the
        // recogniser, which tells which model dictated; on failure it gets the reason in the
        // second value.
        outcome->take();
        return {transcriber.recognizerName(), {}};
    }

    QString folder;
};

TEST_F(TransducerFallbackTest, ABrokenTransducerIsSetAsideAndPocketsphinxDictates) {
    for (const auto& damage : damages()) {
        // Each kind of damage starts from a complete model. The set-aside folder is not emptied
        // between them, so from the second round on the store has to move files to a place where
        // an earlier copy already lies.
        QDir(folder).removeRecursively();
        makeModel(folder);
        damage.apply(folder);
        const qint64 mark = logMark();
        ModelDownload status;
        const auto [recogniser, failure] = dictate(status);
        EXPECT_EQ(recogniser, "pocketsphinx (en-us)")
            << damage.what << ": " << failure.toStdString();
        // Exactly one such line is allowed for each damage, and its reason has to begin straight
        // after the bracket.
        const auto lines = loggedSince(mark).filter("speech: the transducer could not be loaded (");
        ASSERT_EQ(lines.size(), 1) << damage.what;
        EXPECT_TRUE(lines[0].contains("(" + damage.reason)) << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith("; dictating with pocketsphinx")) << damage.what;
        EXPECT_TRUE(status.transducerRefused()) << damage.what;
        EXPECT_EQ(status.refusal()->kind, damage.kind) << damage.what;
        // With its files moved away the speech package no longer finds a transducer, so later
        // loads go to the offline model without trying it.
        EXPECT_FALSE(Speech::speechRecognition().transducerModel()) << damage.what;
        EXPECT_TRUE(QFileInfo::exists(aside() + "/tokens.txt")) << damage.what;
        // Where the files went is said in the log, and to the model status.
        EXPECT_EQ(loggedSince(mark).filter("model: the files of "),
                  QStringList{"model: the files of " + folder + " were moved to " + aside()})
            << damage.what;
        EXPECT_EQ(status.refusedCopyMovedTo(), aside()) << damage.what;
    }
}

// A transducer put in by hand whose encoder is empty, or is no file at all, is not the model, so
// the offline model dictates; the log says what the encoder is, once, not at every load.
TEST_F(TransducerFallbackTest, AFilePutInByHandThatIsEmptyOrNoFileIsNamedAsTheReasonOnce) {
    // The encoder is the file that each case replaces; the other model files stay whole, so the
    // reason can name only this one.
    const QString encoder = folder + "/encoder.int8.onnx";
    const std::pair<std::function<bool()>, QString> cases[]{
        {[&] { return QFile(encoder).resize(0); }, "is empty"},
        {[&] { return QFile::remove(encoder); }, "is missing"},
        {[&] { return QFile::remove(encoder) && QDir().mkdir(encoder); },
         "is a folder, not a file"},
        {[&] {
             // encodeName() turns the path into the bytes the system call expects. Opening a pipe
             // that nobody writes to would block, and reading /dev/zero would never reach an end,
             // so the kind of the file has to be looked at before its content.
             return QFile::remove(encoder) &&
                    ::mkfifo(QFile::encodeName(encoder).constData(), 0600) == 0;
         },
         "is a named pipe, not a file"},
        {[&] { return QFile::remove(encoder) && QFile::link("/dev/zero", encoder); },
         "is a device, not a file"},
    };
    for (const auto& [make, what] : cases) {
        QDir(folder).removeRecursively();
        makeModel(folder);
        ASSERT_TRUE(make()) << what.toStdString();
        const qint64 mark = logMark();
        ModelDownload status;
        // Two dictations, each with its own engine, yet the list below allows a single line. What
        // has already been said is therefore remembered outside the engine.
        EXPECT_EQ(dictate(status).first, "pocketsphinx (en-us)");
        EXPECT_EQ(dictate(status).first, "pocketsphinx (en-us)");
        EXPECT_EQ(loggedSince(mark).filter("speech: the transducer could not be loaded ("),
                  QStringList{"speech: the transducer could not be loaded (encoder.int8.onnx " +
                              what + "); dictating with pocketsphinx"});
    }
}

// Writes each model file of `from` over the file of that name in `to`, as a copy by hand does.
void copyOver(const QString& from, const QString& to) {
    // Only the model files are written, so a manifest in `to` stays and goes on describing the old
    // files. The callback ignores the old content it is given, and a source that cannot be opened
    // gives an empty file.
    for (const auto& name : Speech::modelFiles(Speech::ModelKind::transducer))
        rewrite(to + "/" + name, [&](QByteArray) {
            QFile file(from + "/" + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        });
}

// Files put in by hand that load get a manifest. New files put over them later, that manifest
// still there, are tried as new files: files that pass their trial dictate, and the manifest
// notes them; files that fail it are set aside with what was noted of them, and the emptied
// folder keeps nothing of them.
TEST_F(TransducerFallbackTest, NewFilesPutOverAnInstalledCopyAreTriedAsNewFiles) {
    namespace Manifest = Speech::Linux::ModelManifest;
    const auto kind = Speech::ModelKind::transducer;
    const QString transducer = "the transducer (parakeet-tdt-0.6b-v2)";
    makeModel(folder);
    ModelDownload status;
    EXPECT_EQ(dictate(status).first, transducer);
    // The first good dictation has written the manifest. It has to equal a fresh measurement of
    // the files, because a later difference between the two is how replaced files are recognised.
    const auto manifest = Manifest::read(kind, folder);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(*manifest, Manifest::measure(kind, folder));

    QTemporaryDir newer;
    // A variant that loads and dictates as well but differs in content, so the manifest of the
    // first copy no longer fits it.
    makeModel(newer.path(), {"--control-piece"});
    copyOver(newer.path(), folder);
    const qint64 mark = logMark();
    EXPECT_EQ(dictate(status).first, transducer);
    EXPECT_FALSE(status.transducerRefused());
    EXPECT_EQ(loggedSince(mark).filter("they are tried as new files").size(), 1);
    // After the trial the manifest describes the new files. The dictation that follows meets files
    // that match their manifest and still uses the transducer.
    EXPECT_EQ(Manifest::read(kind, folder), Manifest::measure(kind, folder));
    EXPECT_EQ(dictate(status).first, transducer) << "the noted files";

    QTemporaryDir deaf;
    // A variant that loads but fails its trial, which the status reports as deaf.
    makeModel(deaf.path(), {"--mute"});
    copyOver(deaf.path(), folder);
    EXPECT_EQ(dictate(status).first, "pocketsphinx (en-us)");
    ASSERT_TRUE(status.transducerRefused());
    EXPECT_EQ(status.refusal()->kind, Speech::RefusalKind::deaf);
    // The manifest moves along with the four model files, and the refusal is noted beside them.
    // entryList() returns names in sorted order, so the list can be compared directly.
    EXPECT_EQ(QDir(aside()).entryList(QDir::Files),
              (QStringList{"decoder.int8.onnx", "encoder.int8.onnx", "joiner.int8.onnx",
                           "manifest.json", "refusal.json", "tokens.txt"}));
    // Hidden entries are included, so nothing at all may stay behind: a leftover manifest would
    // describe files that are gone.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
}

} // namespace
