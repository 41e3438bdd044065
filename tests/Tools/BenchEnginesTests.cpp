/*
 * Tests the benchmark's speech engines at two levels. HubEngines runs the real recognisers and
 * model store on the real event loop, with small generated models served by a local hub, while
 * SimulatedEngines swaps in scripted parts and a virtual clock. Both fixtures install global
 * services in SetUp and clear them in TearDown, so the tests share these globals and cannot run
 * side by side in one process. An engine's load() fetches its model through the store and must
 * succeed before transcribe() is called.
 */
#include "Install.h"
#include "LocalModelServer.h"
#include "Runtime/RealScheduler.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/Linux/LinuxSpeechModels.h"
#include "Speech/Linux/ModelHubFetch.h"
#include "Speech/Linux/PocketsphinxSpeech.h"
#include "Speech/Linux/SherpaStreamingTransducer.h"
#include "Speech/Sim/ScriptedSpeechRecognition.h"
#include "Speech/Sim/ScriptedStreamingRecognition.h"
#include "Speech/Sim/SimSpeechModels.h"
#include "Tools/Bench.h"
#include "Tools/BenchEngines.h"
#include "Tools/BenchRun.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Speech::ModelKind;
using Speech::Linux::ModelHubFetch;

// Returns void because gtest's fatal assertions compile only in such functions. A failed assertion
// ends this helper, not the test that called it. The script gets the target folder as its
// argument.
void makeModel(const char* script, const QString& folder) {
    QProcess maker;
    maker.start("/usr/bin/python3", {QString(TAVRIN_SOURCE_DIR "/scripts/") + script, folder});
    ASSERT_TRUE(maker.waitForFinished(60000));
    ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().toStdString();
}

// A file that cannot be opened reads as empty.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a task on the real event loop until it ends.
template <class T> Outcome<T> finish(Task<T> task) {
    std::optional<Outcome<T>> ended;
    spawn(std::move(task), [&ended](Outcome<T> outcome) { ended = std::move(outcome); });
    QDeadlineTimer deadline(60000);
    // Events are handled in turns of up to 20 ms, so the loop soon notices the result or the 60
    // second limit.
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(ended.has_value()) << "the task did not end";
    // A task that did not end becomes a failure without an exception, which failure() prints as
    // "no error".
    return ended ? std::move(*ended) : Outcome<T>::failure(nullptr);
}

QString failure(const std::exception_ptr& error) {
    return error ? Speech::localizedDescription(error) : QString("no error");
}

// The two hub engines on the real model store, the real recognisers and tiny models made at
// test time, served by a model hub on this computer.
class HubEngines : public testing::Test {
protected:
    void SetUp() override {
        install<Runtime::RealScheduler>(Runtime::setScheduler);
        Speech::setSpeechRecognition(std::make_unique<Speech::Linux::PocketsphinxSpeech>(1));
        Speech::setStreamingRecognition(
            std::make_unique<Speech::Linux::SherpaStreamingTransducer>());
        // Starts without stored models, so load() has to fetch them from the hub.
        QDir(Speech::defaultModelsFolder()).removeRecursively();
    }
    // Clears the services in the reverse order of their setup, so the scheduler outlives the ones
    // installed after it.
    void TearDown() override {
        QDir(Speech::defaultModelsFolder()).removeRecursively();
        Speech::setSpeechModels(nullptr);
        Speech::setStreamingRecognition(nullptr);
        Speech::setSpeechRecognition(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // Keeps the default sources except for the hub address and the free space. The latter is fixed
    // at 2 to the power of 40 bytes, so the result does not hang on how full this disk is.
    void useHub(const QUrl& hub) {
        auto sources = Speech::Linux::LinuxSpeechModels::defaultSources();
        sources.hub = hub;
        sources.freeSpace = [](const QString&) {
            return qint64(1) << 40;
        };
        Speech::setSpeechModels(std::make_unique<Speech::Linux::LinuxSpeechModels>(sources));
    }

    // The model's files in `folder` as the hub lists and serves them at the pinned revision.
    void publish(ModelKind kind, const QString& folder) {
        const auto pin = ModelHubFetch::pin(kind);
        QJsonArray listed;
        for (const QString& path : Speech::modelFiles(kind)) {
            const QByteArray body = readAll(folder + "/" + path);
            QJsonObject entry{{"type", "file"}, {"path", path}, {"size", body.size()}};
            // Large files are listed with the SHA-256 of their content, the others with their git
            // blob id. That id is the SHA-1 of "blob ", the size, a zero byte and the content, so
            // a body of 5 bytes is hashed behind "blob 5" and the zero byte. The hashes are taken
            // from the same bytes that are served, so listing and download agree.
            if (path.endsWith(".onnx"))
                entry["lfs"] = QJsonObject{
                    {"oid",
                     QString::fromLatin1(
                         QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())}};
            else
                entry["oid"] =
                    QString::fromLatin1(QCryptographicHash::hash(
                                            "blob " + QByteArray::number(body.size()) + '\0' + body,
                                            QCryptographicHash::Sha1)
                                            .toHex());
            listed.append(entry);
            hub.put("/" + pin.repository + "/resolve/" + pin.revision + "/" + path, body);
        }
        // The listing and the files share the pinned revision in their paths, so a changed pin
        // needs no change here.
        hub.put("/api/models/" + pin.repository + "/tree/" + pin.revision,
                QJsonDocument(listed).toJson());
    }

    // gtest builds a new fixture for each test, so generated models and published files do not
    // carry over.
    QTemporaryDir work;
    LocalModelServer hub;
};

TEST_F(HubEngines, BothLoadTheirModelFromTheHubAndHearEveryClip) {
    makeModel("make-streaming-model", work.filePath("streaming"));
    makeModel("make-transducer-model", work.filePath("transducer"));
    publish(ModelKind::streamingTransducer, work.filePath("streaming"));
    publish(ModelKind::transducer, work.filePath("transducer"));
    useHub(hub.base());

    Bench::StreamingTransducer streaming;
    Bench::ParakeetV2 parakeet;
    for (Bench::Engine* engine : std::initializer_list<Bench::Engine*>{&streaming, &parakeet}) {
        const auto loaded = finish(engine->load());
        ASSERT_TRUE(loaded.succeeded()) << failure(loaded.error()).toStdString();
        // Two clips of different lengths: each pass starts afresh.
        for (std::size_t length : {16000u, 4000u}) {
            // The samples are constant, so the words come from the generated models and not from
            // speech. The path names no real file, because the samples are passed along with it.
            auto heard =
                finish(engine->transcribe("unused.wav", std::vector<float>(length, 0.01f)));
            ASSERT_TRUE(heard.succeeded()) << failure(heard.error()).toStdString();
            EXPECT_EQ(heard.take().toLower(), "hello world") << engine->name().toStdString();
        }
    }
    EXPECT_TRUE(Speech::speechModels().modelsExist(
        ModelKind::streamingTransducer,
        Speech::defaultModelFolder(ModelKind::streamingTransducer)));
}

TEST_F(HubEngines, WithoutTheHubTheirLoadLinesCarryTheStoresReason) {
    // Nothing may listen on this local port, since the expected lines depend on a refused
    // connection.
    useHub(QUrl("http://127.0.0.1:9"));
    QTemporaryDir clips;
    ASSERT_TRUE(Bench::write(std::vector<float>(1600, 0.1f), "hello", clips.filePath("a-clean")));
    testing::internal::CaptureStdout();
    // The roster is passed as a function, which here builds the two hub engines instead of the
    // usual four.
    auto ran = finish(Bench::run(clips.path(), std::nullopt, [] {
        Bench::Roster roster;
        roster.push_back(std::make_unique<Bench::StreamingTransducer>());
        roster.push_back(std::make_unique<Bench::ParakeetV2>());
        return roster;
    }));
    // Ends the capture before the first assertion that can leave the test, or standard output
    // would stay captured for later tests.
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    ASSERT_TRUE(ran.succeeded());
    // The run itself ended normally, and its value is false because engines failed to load.
    EXPECT_FALSE(ran.take());
    EXPECT_EQ(out,
              "BENCH: 1 clips, 0s of audio\n\n"
              "Streaming transducer (English): load failed: Could not connect to the server.\n\n"
              "Parakeet TDT v2 (English): load failed: Could not connect to the server.\n\n"
              "BENCH FAIL: one or more engines did not complete\n");
}

// The library ends the process on a file it cannot use: each damage is found before it sees it.
TEST_F(HubEngines, ADamagedStreamingModelIsRefusedWithItsReason) {
    const QString folder = work.filePath("streaming");
    // The cases below rely on the order of this list: encoder, decoder, joiner.
    const auto& files = Speech::modelFiles(ModelKind::streamingTransducer);
    // The functions hold `folder` and `files` by reference, so the table must not outlive this
    // test.
    const struct {
        const char* damage;
        std::function<void()> apply;
        const char* reason;
    } cases[] = {
        {"a missing joiner", [&] { QFile::remove(folder + "/" + files[2]); }, "missing model file"},
        {"a cut encoder",
         [&] {
             QFile::resize(folder + "/" + files[0], QFileInfo(folder + "/" + files[0]).size() / 2);
         },
         "is not a complete model file"},
        {"a token too many",
         [&] {
             QFile tokens(folder + "/tokens.txt");
             tokens.open(QIODevice::Append);
             tokens.write(QString("\u2581AGAIN 5\n").toUtf8());
         },
         "tokens.txt does not match the decoder's vocabulary"},
        {"tokens out of order",
         [&] {
             QFile tokens(folder + "/tokens.txt");
             tokens.open(QIODevice::WriteOnly);
             tokens.write("<blk> 0\n<unk> 2\n");
         },
         "tokens.txt is damaged at line 2"},
        {"a decoder of another kind",
         [&] {
             makeModel("make-transducer-model", work.filePath("offline"));
             // QFile::copy does not overwrite, so the old decoder has to go first.
             QFile::remove(folder + "/" + files[1]);
             QFile::copy(work.filePath("offline/decoder.int8.onnx"), folder + "/" + files[1]);
         },
         "the decoder lacks its vocab_size"},
    };
    Speech::Linux::SherpaStreamingTransducer package;
    for (const auto& item : cases) {
        // Rebuilds a whole model for each case, so one damage cannot hide behind the one before.
        QDir(folder).removeRecursively();
        makeModel("make-streaming-model", folder);
        item.apply();
        try {
            package.load(folder);
            // Reached only if load() did not throw, which means the damage went unnoticed.
            ADD_FAILURE() << item.damage << " was loaded";
        } catch (const Speech::SpeechRecognition::Error& error) {
            EXPECT_TRUE(error.description.contains(item.reason))
                << item.damage << ": " << error.description.toStdString();
        }
    }
}

// The engines on the simulated package and model store.
class SimulatedEngines : public testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        package = install<Speech::Sim::ScriptedSpeechRecognition>(Speech::setSpeechRecognition);
        streaming =
            install<Speech::Sim::ScriptedStreamingRecognition>(Speech::setStreamingRecognition);
        store = install<Speech::Sim::SimSpeechModels>(Speech::setSpeechModels);
    }
    void TearDown() override {
        Speech::setSpeechModels(nullptr);
        Speech::setStreamingRecognition(nullptr);
        Speech::setSpeechRecognition(nullptr);
        Runtime::setScheduler(nullptr);
    }
    // The counterpart of finish() for the virtual clock: it runs the queued work until nothing is
    // left, without waiting in real time.
    template <class T> Outcome<T> run(Task<T> task) {
        std::optional<Outcome<T>> ended;
        spawn(std::move(task), [&ended](Outcome<T> outcome) { ended = std::move(outcome); });
        clock->runUntilIdle();
        EXPECT_TRUE(ended.has_value()) << "the call did not end";
        return ended ? std::move(*ended) : Outcome<T>::failure(nullptr);
    }

    // Plain pointers to the installed services, for scripting them and reading their records. They
    // must not be used once TearDown has cleared the services.
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Speech::Sim::ScriptedSpeechRecognition* package = nullptr;
    Speech::Sim::ScriptedStreamingRecognition* streaming = nullptr;
    Speech::Sim::SimSpeechModels* store = nullptr;
};

TEST_F(SimulatedEngines, TheStreamingEngineFetchesItsModelAndHearsEachClipWhole) {
    streaming->script().heard = {"hello there"};
    Bench::StreamingTransducer engine;
    auto loaded = run(engine.load());
    ASSERT_TRUE(loaded.succeeded()) << failure(loaded.error()).toStdString();
    EXPECT_EQ(store->downloadsStarted[ModelKind::streamingTransducer], 1);
    EXPECT_EQ(run(engine.transcribe("a.wav", std::vector<float>(800, 0.1f))).take(), "hello there");
    const auto record = streaming->record();
    EXPECT_EQ(record.loadedFolders,
              QStringList{Speech::defaultModelFolder(ModelKind::streamingTransducer)});
    // A single entry of 800 shows that the clip arrived in one piece.
    EXPECT_EQ(record.clipLengths, std::vector<std::size_t>{800});
}

TEST_F(SimulatedEngines, AModelThatCannotBeHadFailsTheLoadWithTheStoresReason) {
    for (const auto kind : {ModelKind::streamingTransducer, ModelKind::transducer})
        store->scripts[kind].ending = Speech::Sim::SimSpeechModels::Ending::failure;
    Bench::StreamingTransducer streamingEngine;
    Bench::ParakeetV2 parakeet;
    for (Bench::Engine* engine :
         std::initializer_list<Bench::Engine*>{&streamingEngine, &parakeet}) {
        auto loaded = run(engine->load());
        EXPECT_EQ(failure(loaded.error()), "The Internet connection appears to be offline.")
            << engine->name().toStdString();
    }
    // Neither recogniser may be asked to load when its model could not be fetched.
    EXPECT_TRUE(streaming->record().loadedFolders.isEmpty());
    EXPECT_EQ(package->record().loads, 0);
}

TEST_F(SimulatedEngines, OnlyTheHintedEngineFetchesTheBoostersModelAndGivesItTheHints) {
    auto& script = package->script();
    script.keywordSpotterPresent = true;
    // Gives each term a token, so that the booster can take the whole vocabulary.
    for (const QString& term : Bench::vocabulary)
        script.tokens[term] = {1};
    script.defaultTranscription = {"call dorran", 0.9f, {}};
    Bench::PocketsphinxEngine plain;
    Bench::PocketsphinxEngine hinted(Bench::vocabulary);
    // The plain engine goes first, because the store counts downloads for the whole test: the
    // count must still be 0 here and reach 1 after the hinted engine loads.
    ASSERT_TRUE(run(plain.load()).succeeded());
    EXPECT_EQ(store->downloadsStarted[ModelKind::keywordSpotter], 0);
    EXPECT_EQ(run(plain.transcribe("a.wav", std::vector<float>(800, 0.1f))).take(), "call dorran");
    ASSERT_TRUE(run(hinted.load()).succeeded());
    EXPECT_EQ(store->downloadsStarted[ModelKind::keywordSpotter], 1);
    // The text is not compared here; the call is made so that the package records the terms it was
    // given.
    run(hinted.transcribe("a.wav", std::vector<float>(800, 0.1f))).take();
    const auto contexts = package->record().contexts;
    ASSERT_FALSE(contexts.empty());
    QStringList given;
    for (const auto& term : contexts.back().terms)
        given << term.text;
    EXPECT_EQ(given, Bench::vocabulary);
}

// Uses no fixture, so building the engines and asking their names must work without installed
// services.
TEST(BenchRoster, HoldsTheFourEnginesInOrder) {
    QStringList names;
    for (const auto& engine : Bench::roster())
        names << engine->name();
    EXPECT_EQ(names, (QStringList{"Streaming transducer (English)", "Parakeet TDT v2 (English)",
                                  "Pocketsphinx", "Pocketsphinx + dictionary hints"}));
}

} // namespace
