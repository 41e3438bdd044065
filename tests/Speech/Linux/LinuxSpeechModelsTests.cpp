/*
 * Exercises the speech model store against a server inside the test process: a model is listed,
 * staged, checked, installed and later verified again, and most cases break one step of that path.
 * `start` spawns a download, and `waitUntil` runs the event loop that serves it, so a case has to
 * run the loop for a network fetch to advance. Success is judged by the bytes in the model's
 * folder, failure by the typed error and by what is left beside it. The hub fixture reuses these
 * helpers by changing `kind` and `target`, which `start` reads when called.
 */
#include "Install.h"
#include "LocalModelServer.h"
#include "LogLines.h"
#include "Runtime/RealScheduler.h"
#include "Speech/Linux/LinuxSpeechModels.h"
#include "Speech/Linux/ModelManifest.h"
#include "Speech/Linux/ModelStaging.h"
#include "Speech/Linux/ModelTransfer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>

using Speech::ModelFailure;
using Speech::ModelKind;
using Speech::SpeechModels;
using Speech::Linux::LinuxSpeechModels;
using Speech::Linux::ModelRecords;
using Serving = LocalModelServer::Serving;

namespace {

// What one download did: its progress reports, its answer or its error.
struct Fetch {
    // Guards `reports` alone, which the progress callback appends to; `outcome` is stored by the
    // completion callback without it.
    std::mutex lock;
    std::vector<SpeechModels::Progress> reports;
    std::optional<Outcome<QString>> outcome;

    std::vector<SpeechModels::Progress> progress() {
        std::lock_guard guard(lock);
        return reports;
    }
    // Rethrows the stored exception to learn its type. Nothing comes back for a run that has not
    // ended, for a success, and for an exception of another type such as a cancellation, so
    // comparing with an expected failure tells these apart from it.
    std::optional<ModelFailure> error() const {
        if (!outcome || outcome->succeeded())
            return std::nullopt;
        try {
            std::rethrow_exception(outcome->error());
        } catch (const Speech::ModelStoreError& failure) {
            return failure.kind;
        } catch (...) {
        }
        return std::nullopt;
    }
    bool cancelled() const {
        if (!outcome || outcome->succeeded())
            return false;
        try {
            std::rethrow_exception(outcome->error());
        } catch (const CancellationError&) {
            return true;
        } catch (...) {
        }
        return false;
    }
};

// The model store's files made up for the test: a few bytes for each file a model needs.
QByteArray content(const QString& path, int repeats = 1) {
    // The path is part of the text, so files swapped with each other are noticed. "en-us/mdef"
    // makes a line of 23 bytes, so its body is 1,150 bytes at one repeat and 230,000 at 200.
    return ("contents of " + path + "\n").toUtf8().repeated(50 * repeats);
}

QByteArray sha256(const QByteArray& body) {
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

// What the program pins for those files.
ModelRecords pinnedFor(int repeats) {
    ModelRecords records;
    for (const auto& path : Speech::modelFiles(ModelKind::transcriber))
        records[path] = {content(path, repeats).size(), sha256(content(path, repeats))};
    return records;
}

// A file that is missing or cannot be opened reads as empty. The made-up bodies are not empty, so
// a comparison with one still fails for a missing file.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An existing file is truncated and rewritten in place, so it keeps its inode and mode. A failed
// assertion returns from this helper alone; the calling test goes on, marked as failed.
void writeFile(const QString& path, const QByteArray& body) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
}

class SpeechModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        install<Runtime::RealScheduler>(Runtime::setScheduler);
        target = work.path() + "/models/en-us-v2";
    }
    void TearDown() override { Runtime::setScheduler(nullptr); }

    // The repository's manifest and files for the recogniser's model, `change` applied to each
    // served body.
    void publish(const std::function<void(const QString&, QByteArray&, Serving&)>& change = {},
                 int repeats = 1) {
        QJsonArray listed;
        for (const auto& path : Speech::modelFiles(ModelKind::transcriber)) {
            const QByteArray body = content(path, repeats);
            listed.append(QJsonObject{{"path", path},
                                      {"size", body.size()},
                                      {"sha256", QString::fromLatin1(sha256(body))}});
            // `change` works on a copy, after the listing entry is made from the true body. What
            // it alters is therefore at odds with the manifest, which is how a damaged or
            // shortened file is served.
            QByteArray served = body;
            auto serving = Serving::whole;
            if (change)
                change(path, served, serving);
            repository.put("/models/en-us-v2/" + path, served, serving);
        }
        repository.put("/models/en-us-v2/manifest.json",
                       QJsonDocument(QJsonObject{{"files", listed}}).toJson());
    }

    // A copy of the model as the distribution installs it.
    QString distribution() {
        // The 200 repeats here must match the 200 that `sources` pins when it is given a
        // distribution folder; changing one alone makes the copies fail their digests.
        const QString folder = work.path() + "/distribution";
        for (const auto& path : Speech::modelFiles(ModelKind::transcriber)) {
            writeFile(folder + "/" + path, content(path, 200));
        }
        return folder;
    }

    // Limits that give up on a stalled or dripping server within half a second. Only the cases
    // about such a server have them: on a busy machine this process itself can go unanswered
    // that long, and any other download would end timed out.
    static constexpr Speech::Linux::TransferLimits quickToGiveUp{0.5, 1000};

    // The store's sources: the repository, the distribution's copy when given, a closed port
    // for the hub, the store's own limits, and the test's own pinned digests.
    LinuxSpeechModels::Sources sources(const QString& distributionFolder = {},
                                       int pinnedRepeats = 1) const {
        LinuxSpeechModels::Sources made;
        made.distributionFolder = distributionFolder;
        made.repository = repository.base("/models");
        made.hub = QUrl("http://127.0.0.1:9");
        // With a distribution folder, `pinnedRepeats` is ignored and the digests are those of the
        // larger bodies `distribution` writes. Without one, they fit what `publish` serves at the
        // same repeat count.
        made.pinned = pinnedFor(distributionFolder.isEmpty() ? pinnedRepeats : 200);
        return made;
    }

    std::shared_ptr<Fetch> start(LinuxSpeechModels& store, std::stop_token stop = {}) {
        // Both callbacks hold the run by shared pointer, so it stays alive for a late report even
        // when the test has let go of it. `kind` and `target` are read now, so a test may change
        // them before its next start.
        auto run = std::make_shared<Fetch>();
        auto task = store.download(
            kind, target, false,
            [run](SpeechModels::Progress progress) {
                std::lock_guard guard(run->lock);
                run->reports.push_back(progress);
            },
            stop);
        spawn(std::move(task), [run](Outcome<QString> outcome) { run->outcome = outcome; });
        return run;
    }
    // Runs the event loop, which serves the repository, until `condition` holds; false when it
    // still does not after ten seconds.
    [[nodiscard]] static bool waitUntil(const std::function<bool()>& condition) {
        QDeadlineTimer deadline(10000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Asked once more after the loop, so a condition met during the last round of events
        // counts even though the deadline has passed.
        return condition();
    }
    void finish(const std::vector<std::shared_ptr<Fetch>>& runs) {
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(runs.begin(), runs.end(),
                               [](const auto& run) { return run->outcome.has_value(); });
        })) << "the download did not end";
    }
    // How many requests the repository had for the model's files, its listing left out.
    int fileRequests() const {
        return int(std::count_if(repository.requests.begin(), repository.requests.end(),
                                 [](const QString& r) { return !r.contains("manifest.json"); }));
    }
    std::shared_ptr<Fetch> download(LinuxSpeechModels& store) {
        auto run = start(store);
        finish({run});
        return run;
    }

    // What is in the models folder besides the model itself: a failed download leaves nothing.
    QStringList leftovers() const {
        // The model's own folder is listed too when there is one, so a tidy success is exactly
        // that one name and a tidy failure is an empty list. Hidden entries are asked for because
        // staging folders and what is set aside have names that start with a dot.
        return QDir(work.path() + "/models")
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    bool holdsTheModel(const QString& folder, int repeats) const {
        for (const auto& path : Speech::modelFiles(ModelKind::transcriber))
            if (readAll(folder + "/" + path) != content(path, repeats))
                return false;
        return true;
    }

    QTemporaryDir work;
    ModelKind kind = ModelKind::transcriber;
    QString target;
    LocalModelServer repository;
};

TEST_F(SpeechModelsTest, DownloadsFromTheRepositoryWithRisingProgress) {
    publish();
    LinuxSpeechModels store(sources());
    EXPECT_FALSE(store.modelsExist(ModelKind::transcriber, target));
    auto run = download(store);
    ASSERT_TRUE(run->outcome->succeeded())
        << Speech::localizedDescription(run->outcome->error()).toStdString();
    EXPECT_EQ(run->outcome->take(), target);
    EXPECT_TRUE(store.modelsExist(ModelKind::transcriber, target));
    EXPECT_TRUE(holdsTheModel(target, 1));
    EXPECT_EQ(leftovers(), QStringList{"en-us-v2"});
    const auto reports = run->progress();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().phase, SpeechModels::Phase::listing);
    EXPECT_EQ(reports.back().phase, SpeechModels::Phase::compiling);
    EXPECT_DOUBLE_EQ(reports.end()[-2].fractionCompleted, 1.0);
    // Starts at 2 so that the first report after the listing is not compared with it. The last
    // step compares the compiling report with the 1.0 checked above, so the fraction may not fall
    // back there either.
    for (size_t i = 2; i < reports.size(); ++i)
        EXPECT_GE(reports[i].fractionCompleted, reports[i - 1].fractionCompleted);
}

TEST_F(SpeechModelsTest, FailedDownloadsEndInTheirErrorAndLeaveNoModel) {
    struct Case {
        const char* what;
        std::function<void(const QString&, QByteArray&, Serving&)> change;
        ModelFailure failure;
        Speech::Linux::TransferLimits limits = {};
    };
    // The first case keeps the size and flips one bit, so only the digest can show it; the second
    // loses one byte. Both are the same failure to the caller. Limits left out are the store's
    // own, and the stall alone gets the short ones, without which it would outlast the wait.
    const Case cases[]{
        {"a corrupted file",
         [](const QString& path, QByteArray& body, auto&) {
             if (path == "en-us/means")
                 body[3] = body[3] ^ 1;
         },
         ModelFailure::damagedFile},
        {"a short file",
         [](const QString& path, QByteArray& body, auto&) {
             if (path == "en-us.lm.bin")
                 body.chop(1);
         },
         ModelFailure::damagedFile},
        {"a dropped connection",
         [](const QString& path, QByteArray&, Serving& serving) {
             if (path == "en-us/sendump")
                 serving = Serving::dropped;
         },
         ModelFailure::connectionLost},
        {"a stall",
         [](const QString& path, QByteArray&, Serving& serving) {
             if (path == "cmudict-en-us.dict")
                 serving = Serving::stalled;
         },
         ModelFailure::timedOut, quickToGiveUp},
    };
    for (const auto& c : cases) {
        // A model left by an earlier case would satisfy the presence check and no download would
        // happen. Publishing anew also puts back the file that the case before had spoilt.
        QDir(work.path() + "/models").removeRecursively();
        publish(c.change);
        auto given = sources();
        given.limits = c.limits;
        LinuxSpeechModels store(given);
        auto run = download(store);
        EXPECT_EQ(run->error(), c.failure) << c.what;
        EXPECT_TRUE(leftovers().isEmpty()) << c.what << ": " << leftovers().join(' ').toStdString();
    }
}

TEST_F(SpeechModelsTest, RepositoryThatCannotBeUsed) {
    const std::pair<const char*, ModelFailure> cases[]{
        {"no manifest", ModelFailure::badResponse},
        {"a manifest without a needed file", ModelFailure::badManifest},
        {"a closed port", ModelFailure::cannotConnect},
    };
    publish();
    for (const auto& [what, expected] : cases) {
        auto given = sources();
        // The order of the cases matters. This one looks at a path where nothing is published; the
        // next replaces the manifest in the shared repository for good, and the last does not
        // reach that repository at all.
        if (QString(what) == "no manifest")
            given.repository.setPath("/elsewhere");
        if (QString(what) == "a manifest without a needed file")
            repository.put("/models/en-us-v2/manifest.json", R"({"files": []})");
        if (QString(what) == "a closed port")
            given.repository = QUrl("http://127.0.0.1:9/models");
        LinuxSpeechModels store(given);
        auto run = download(store);
        EXPECT_EQ(run->error(), expected) << what;
        EXPECT_TRUE(leftovers().isEmpty()) << what;
    }
}

TEST_F(SpeechModelsTest, TheDistributionsCopyComesFirstWithoutNetwork) {
    auto given = sources(distribution());
    // Nothing is expected to answer at this address, so a store that turned to the network first
    // would fail instead of copying.
    given.repository = QUrl("http://127.0.0.1:9/models");
    LinuxSpeechModels store(given);
    auto run = download(store);
    ASSERT_TRUE(run->outcome->succeeded())
        << Speech::localizedDescription(run->outcome->error()).toStdString();
    EXPECT_TRUE(holdsTheModel(target, 200));
    const auto reports = run->progress();
    ASSERT_GE(reports.size(), Speech::modelFiles(ModelKind::transcriber).size());
    // No listing comes first when copying from a folder. The first fraction must be under a half,
    // so progress has to start before most of the copying is done.
    EXPECT_EQ(reports.front().phase, SpeechModels::Phase::downloading);
    EXPECT_LT(reports.front().fractionCompleted, 0.5);
    EXPECT_DOUBLE_EQ(reports.end()[-2].fractionCompleted, 1.0);
    EXPECT_EQ(reports.back().phase, SpeechModels::Phase::compiling);

    // Present now: nothing is done again.
    auto again = download(store);
    EXPECT_TRUE(again->outcome->succeeded());
    EXPECT_TRUE(again->progress().empty());
}

TEST_F(SpeechModelsTest, OverlappingFetchesLeaveOneWholeModel) {
    LinuxSpeechModels store(sources(distribution()));
    // All three are started before the event loop is run for them, and they share one target.
    // Whichever finishes first, the others must neither spoil its files nor leave their staging
    // behind.
    finish({start(store), start(store), start(store)});
    EXPECT_TRUE(holdsTheModel(target, 200));
    EXPECT_EQ(leftovers(), QStringList{"en-us-v2"});
}

TEST_F(SpeechModelsTest, AFolderWithOtherFilesKeepsThem) {
    QDir().mkpath(target + "/en-us");
    QFile mine(target + "/notes.txt");
    mine.open(QIODevice::WriteOnly);
    mine.write("mine");
    mine.close();
    // A half-written model file from before: it has a needed name, so it must be replaced, unlike
    // the notes beside it, which are no part of the model.
    QFile stale(target + "/en-us/mdef");
    stale.open(QIODevice::WriteOnly);
    stale.write("half");
    stale.close();
    LinuxSpeechModels store(sources(distribution()));
    auto run = download(store);
    ASSERT_TRUE(run->outcome->succeeded());
    EXPECT_TRUE(holdsTheModel(target, 200));
    EXPECT_TRUE(QFile::exists(target + "/notes.txt"));
}

TEST_F(SpeechModelsTest, AStoppedDownloadEndsCancelled) {
    publish([](const QString& path, QByteArray&, Serving& serving) {
        if (path == "en-us/mdef")
            serving = Serving::stalled;
    });
    std::stop_source stop;
    auto given = sources();
    // Thirty seconds is longer than `waitUntil` allows, so the stall cannot end as a timeout first
    // and the stop request is what ends the run.
    given.limits = {30, 0};
    LinuxSpeechModels store(given);
    auto run = start(store, stop.get_token());
    // The stop must come while a file is in transfer; asked for earlier, it could end the run
    // before there is anything staged to clean up.
    ASSERT_TRUE(waitUntil([&] {
        return repository.requests.contains("/models/en-us-v2/en-us/mdef");
    })) << "the download never reached the stalled file";
    stop.request_stop();
    finish({run});
    EXPECT_TRUE(run->cancelled());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SpeechModelsTest, PlainHttpIsAcceptedOnlyForThisComputer) {
    // Loopback counts by name and by address, for IPv4 and IPv6. An address on the local network
    // is another computer and needs https, and another scheme or none is refused even when the
    // host is this computer.
    const std::pair<const char*, bool> cases[]{
        {"http://127.0.0.1:8000/models", true},
        {"http://localhost/models", true},
        {"http://[::1]/models", true},
        {"https://models.example.org/speech", true},
        {"http://models.example.org/speech", false},
        {"http://192.168.1.4/models", false},
        {"ftp://127.0.0.1/models", false},
        {"models.example.org", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(Speech::Linux::isAllowedModelSource(QUrl(url)), allowed) << url;

    // Refused before any connection is tried, whichever server the address names.
    auto given = sources();
    given.repository = QUrl("http://models.example.org/speech");
    LinuxSpeechModels store(given);
    auto run = download(store);
    EXPECT_EQ(run->error(), ModelFailure::notHttps);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SpeechModelsTest, ARepositoryMustServeThePinnedFiles) {
    // The repository's own list agrees with its files, but not with what the program pins.
    publish({}, 2);
    // The bodies were published at two repeats and the pins are for one, so "en-us/mdef" is listed
    // with 2,300 bytes against 1,150 pinned. The disagreement must be found on the list alone,
    // before a file is asked for.
    LinuxSpeechModels store(sources());
    auto run = download(store);
    EXPECT_EQ(run->error(), ModelFailure::badManifest);
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_FALSE(repository.requests.contains("/models/en-us-v2/en-us/mdef"))
        << "no file is fetched on a list that does not match";

    // The distribution's copy is held to the same digests.
    auto pinnedElsewhere = sources(distribution());
    // The size stays right and only the digest is altered, so the copy has to be hashed to be
    // refused. There is no list to reject here, hence a damaged file and not a bad manifest.
    pinnedElsewhere.pinned["en-us/means"].sha256 = QByteArray(64, '0');
    LinuxSpeechModels copying(pinnedElsewhere);
    run = download(copying);
    EXPECT_EQ(run->error(), ModelFailure::damagedFile);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(SpeechModelsTest, AServerThatOnlyDripsTimesOut) {
    publish([](const QString& path, QByteArray&, Serving& serving) {
        if (path == "en-us/sendump")
            serving = Serving::dripped;
    });
    auto given = sources();
    // A dripping server keeps sending a little, so a limit on silence alone would not catch it;
    // the second limit asks for a least amount of progress as well.
    given.limits = quickToGiveUp;
    LinuxSpeechModels store(given);
    auto run = download(store);
    EXPECT_EQ(run->error(), ModelFailure::timedOut);
    EXPECT_TRUE(leftovers().isEmpty());
}

// As the process ends, every fetch under way is stopped, whichever store started it, and has
// ended, its thread joined and its caller told, when the call returns.
TEST_F(SpeechModelsTest, StoppingFetchesEndsEachBeforeReturning) {
    publish([](const QString&, QByteArray&, Serving& serving) { serving = Serving::dripped; });
    auto made = sources();
    // Limits this patient accept the drip, so the fetches are still running when they are stopped.
    made.limits = {60, 1};
    LinuxSpeechModels first(made);
    LinuxSpeechModels second(made);
    auto one = start(first);
    // `start` reads `target`, so the second store fetches into a folder of its own while the first
    // keeps the folder it was started with.
    target = work.path() + "/other/en-us-v2";
    auto other = start(second);
    ASSERT_TRUE(waitUntil([&] { return fileRequests() >= 2; })) << "the fetches never started";
    ASSERT_FALSE(one->outcome || other->outcome) << "the fetches ended by themselves";

    QElapsedTimer timer;
    timer.start();
    // Called on one store, yet it must end the other's fetch too. The event loop is not run
    // between this call and the checks below, so both outcomes have to be delivered before it
    // returns.
    first.stopFetches(10);
    EXPECT_LT(timer.elapsed(), 5000);
    for (const auto& run : {one, other}) {
        ASSERT_TRUE(run->outcome);
        EXPECT_TRUE(run->cancelled());
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

// Only the staging folders of the model being fetched, marked as ours, are swept: a user's
// "thesis.partial-draft" beside a model folder in their own projects folder stays.
TEST_F(SpeechModelsTest, StagingThatNoFetchHoldsIsRemovedAndNothingElse) {
    using Speech::Linux::ModelStaging;
    const QString models = work.path() + "/models";
    // Makes a folder as an interrupted fetch leaves it: part of a model and the marker file, whose
    // presence is what counts, as it is empty.
    const auto staged = [&](const QString& name) {
        writeFile(models + "/" + name + "/en-us/mdef", "part of a model");
        writeFile(models + "/" + name + "/" + ModelStaging::marker, "");
    };
    staged(".en-us-v2.partial-dead01");
    staged(".en-us-v2.partial-alive1");
    // A lock file named after the folder tells a fetch under way from an abandoned one. A stale
    // time of 0 keeps Qt from judging the lock stale by its age, so it holds for as long as the
    // test needs it.
    QLockFile live(models + "/.en-us-v2.partial-alive1.lock");
    live.setStaleLockTime(0);
    ASSERT_TRUE(live.tryLock(0));
    // Each of these fails one condition for being swept: another model's name, no marker, a name
    // without the model's prefix, a file where a folder is expected, and a plain file.
    staged(".kws-110m.partial-other1");
    writeFile(models + "/.en-us-v2.partial-nomark/notes.txt", "no marker: not ours");
    writeFile(models + "/thesis.partial-draft/chapter1.txt", "a user's own work");
    writeFile(models + "/.en-us-v2.partial-file", "a file, not a folder");
    writeFile(models + "/notes.txt", "mine");
    const QStringList foreign{".en-us-v2.partial-file", ".en-us-v2.partial-nomark",
                              ".kws-110m.partial-other1", "notes.txt", "thesis.partial-draft"};

    ModelStaging::sweep(models, "en-us-v2");
    // Of the two marked folders of this model, only "dead01" goes; "alive1" stays with its lock
    // file. The names are sorted because `leftovers` returns them in name order.
    QStringList expected = foreign;
    expected << ".en-us-v2.partial-alive1"
             << ".en-us-v2.partial-alive1.lock";
    expected.sort();
    EXPECT_EQ(leftovers(), expected);

    // A fetch sweeps before it stages, and leaves only the model behind.
    live.unlock();
    LinuxSpeechModels store(sources(distribution()));
    auto run = download(store);
    ASSERT_TRUE(run->outcome->succeeded());
    expected = foreign;
    expected << "en-us-v2";
    expected.sort();
    EXPECT_EQ(leftovers(), expected);
    EXPECT_EQ(readAll(models + "/thesis.partial-draft/chapter1.txt"), "a user's own work");
    EXPECT_FALSE(QFileInfo::exists(target + "/" + ModelStaging::marker));
}

// The models folder and the folders above it that a fetch makes are the user's alone; a model's
// own folder is never writable by others, whatever its parent allows.
TEST_F(SpeechModelsTest, TheFoldersAFetchMakesAreClosedToOthers) {
    // Qt keeps permissions as four hex digits for owner, current user, group and others, each with
    // 4 for read, 2 for write and 1 for execute. 0x7777 opens the parent to everyone, while
    // 0x7700, expected below, leaves group and others nothing.
    QFile::setPermissions(work.path(), QFileDevice::Permissions(0x7777));
    target = work.path() + "/data/tavrin/models/en-us-v2";
    LinuxSpeechModels store(sources(distribution()));
    ASSERT_TRUE(download(store)->outcome->succeeded());
    const auto mode = [](const QString& path) {
        return int(QFileInfo(path).permissions());
    };
    const int owner = 0x7700;
    EXPECT_EQ(mode(work.path() + "/data"), owner);
    EXPECT_EQ(mode(work.path() + "/data/tavrin/models"), owner);
    EXPECT_EQ(mode(target), owner);
    QFile::setPermissions(work.path(), QFileDevice::Permissions(0x7700));
}

TEST_F(SpeechModelsTest, AnInstalledModelCarriesItsManifest) {
    LinuxSpeechModels store(sources(distribution()));
    ASSERT_TRUE(download(store)->outcome->succeeded());
    // The manifest is read back from the model's folder. It matters that it holds the pinned sizes
    // and digests, since later checks compare the files with it.
    const auto manifest = Speech::Linux::ModelManifest::read(ModelKind::transcriber, target);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(*manifest, pinnedFor(200));
}

// Every damage shows before a load: a changed size at once, a change that keeps the size in the
// digests. The model is set aside, and its repair says so in the log.
TEST_F(SpeechModelsTest, ADamagedModelIsSetAsideAndInstalledAgain) {
    struct Case {
        const char* what;
        std::function<void(const QString& folder)> damage;
        bool sizeShows; // the cheap presence check sees it
        QString found;
    };
    const Case cases[]{
        {"mdef cut in half",
         [](const QString& folder) {
             QFile file(folder + "/en-us/mdef");
             file.resize(file.size() / 2);
         },
         true, "en-us/mdef is not of its installed size"},
        {"a file gone",
         [](const QString& folder) { QFile::remove(folder + "/cmudict-en-us.dict"); }, true,
         "cmudict-en-us.dict is missing"},
        {"bytes changed in place",
         [](const QString& folder) {
             QByteArray body = readAll(folder + "/en-us/means");
             body[10] = body[10] ^ 1;
             writeFile(folder + "/en-us/means", body);
         },
         false, "en-us/means is not the file that was installed"},
    };
    for (const auto& c : cases) {
        // Also clears the folder set aside by the case before, which would otherwise be in the way
        // of the exact listing checked at the end.
        QDir(work.path() + "/models").removeRecursively();
        LinuxSpeechModels store(sources(distribution()));
        ASSERT_TRUE(download(store)->outcome->succeeded()) << c.what;
        ASSERT_FALSE(store.damageIn(ModelKind::transcriber, target)) << c.what;
        c.damage(target);
        EXPECT_EQ(store.modelsExist(ModelKind::transcriber, target), !c.sizeShows) << c.what;
        const qint64 mark = logMark();
        // A change that keeps the size passes the presence check, so `damageIn` has to find it,
        // and it moves the model away as it does; hence the model no longer exists right after.
        // Damage that shows in the size skips this step and is left for the download to find.
        if (!c.sizeShows) {
            EXPECT_EQ(store.damageIn(ModelKind::transcriber, target), c.found) << c.what;
            EXPECT_FALSE(store.modelsExist(ModelKind::transcriber, target)) << c.what;
        }
        auto run = download(store);
        ASSERT_TRUE(run->outcome->succeeded()) << c.what;
        EXPECT_TRUE(holdsTheModel(target, 200)) << c.what;
        EXPECT_FALSE(store.damageIn(ModelKind::transcriber, target)) << c.what;
        EXPECT_EQ(leftovers(), QStringList({".en-us-v2.damaged", "en-us-v2"})) << c.what;
        // A model found cut by the presence check is repaired by the download itself.
        EXPECT_EQ(loggedSince(mark).contains("model: the model in " + target +
                                             " was incomplete or damaged; it was set aside and "
                                             "installed again"),
                  c.sizeShows)
            << c.what;
    }
}

// Whatever else is called ".en-us-v2.damaged" is the user's: it is renamed out of the way and
// kept as it was, never followed, emptied or filled, and the damaged files go into a folder of
// their own under that name.
TEST_F(SpeechModelsTest, TheSetAsideNeverFollowsALinkOrTakesAnotherThingsName) {
    const QString models = work.path() + "/models";
    const QString aside = models + "/.en-us-v2.damaged";
    const QString mine = work.path() + "/mine";
    struct Case {
        const char* what;
        std::function<void()> place;
    };
    // Each case puts something else where the damaged model is to go. The link to nowhere is there
    // because an existence check follows links and would report that name as free.
    const Case cases[]{
        {"a link to the user's folder",
         [&] {
             QFile::link(mine, aside);
         }},
        {"a link to nowhere",
         [&] {
             QFile::link(work.path() + "/gone", aside);
         }},
        {"a file",
         [&] {
             writeFile(aside, "the user's notes");
         }},
    };
    for (const auto& c : cases) {
        QDir(models).removeRecursively();
        // Removing the models folder deletes the link in it but not what the link points to, so
        // the user's folder has to be reset on its own.
        QDir(mine).removeRecursively();
        writeFile(mine + "/thesis.txt", "a user's own work");
        LinuxSpeechModels store(sources(distribution()));
        ASSERT_TRUE(download(store)->outcome->succeeded()) << c.what;
        c.place();
        // Taken before the damage is found, so that what was renamed can be compared with what
        // stood here. The link's target is empty when it was a file.
        const bool link = QFileInfo(aside).isSymLink();
        const QString linkTarget = QFileInfo(aside).symLinkTarget();
        // The flipped byte is kept in `body` to show later that the folder set aside holds the
        // damaged file itself and not a fresh copy.
        QByteArray body = readAll(target + "/en-us/means");
        body[10] = body[10] ^ 1;
        writeFile(target + "/en-us/means", body);

        EXPECT_EQ(store.damageIn(kind, target), "en-us/means is not the file that was installed")
            << c.what;
        EXPECT_EQ(QDir(mine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"thesis.txt"})
            << c.what;
        EXPECT_EQ(readAll(mine + "/thesis.txt"), "a user's own work") << c.what;
        const QFileInfo setAside(aside);
        EXPECT_TRUE(setAside.isDir() && !setAside.isSymLink()) << c.what;
        EXPECT_EQ(readAll(aside + "/en-us/means"), body) << c.what;
        // The thing in the way is found under the same name with a further suffix. `QDir::System`
        // is needed because Qt lists a link to nowhere only with it, and `QDir::Hidden` because of
        // the leading dot.
        const auto kept = QDir(models).entryInfoList(
            {".en-us-v2.damaged.*"}, QDir::AllEntries | QDir::Hidden | QDir::System);
        ASSERT_EQ(kept.size(), 1) << c.what;
        EXPECT_EQ(kept[0].isSymLink(), link) << c.what;
        EXPECT_EQ(kept[0].symLinkTarget(), linkTarget) << c.what;
        if (!link) {
            EXPECT_EQ(readAll(kept[0].filePath()), "the user's notes") << c.what;
        }

        ASSERT_TRUE(download(store)->outcome->succeeded()) << c.what;
        EXPECT_TRUE(holdsTheModel(target, 200)) << c.what;
    }
}

// Writes `bytes` over a file's middle and puts its modification time back, as `touch -r`,
// `cp -p`, `rsync --inplace -t` and a backup restored in place do: size, time and inode as before.
void changeWithTimePutBack(const QString& path, const QByteArray& bytes) {
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The bytes replace those in the middle, so the size stays the same as long as they fit in the
    // second half of the file.
    ASSERT_TRUE(file.seek(file.size() / 2));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    // The access time is left alone and the modification time set back. The change time cannot be
    // set this way: the kernel moves it on at the write and again here, so it is the trace by
    // which such an edit can still be noticed.
    const timespec times[2]{{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// A file found intact is noted by its size, times and inode: later checks read only what changed,
// and every change shows, whatever was done to hide it.
TEST_F(SpeechModelsTest, AFileIsReadAgainOnlyOnceItChanged) {
    namespace Manifest = Speech::Linux::ModelManifest;
    LinuxSpeechModels store(sources(distribution()));
    ASSERT_TRUE(download(store)->outcome->succeeded());
    EXPECT_EQ(Manifest::readStamps(target), Manifest::stamp(kind, target));
    const QString means = target + "/en-us/means";

    // While its note stands, a file is not read: a digest noted wrong goes unseen.
    const auto installed = *Manifest::read(kind, target);
    // The digest is spoilt in the manifest while the file and its stamps stay as they are. No
    // damage is reported, which can only be because the matching stamp spared the reading. The
    // true records go back before the cases begin.
    auto wrong = installed;
    wrong["en-us/means"].sha256 = QByteArray(64, '0');
    ASSERT_TRUE(Manifest::write(target, wrong, Manifest::readStamps(target)));
    EXPECT_FALSE(store.damageIn(kind, target));
    ASSERT_TRUE(Manifest::write(target, installed, Manifest::readStamps(target)));

    struct Case {
        const char* what;
        std::function<void()> change;
        std::optional<QString> found;
    };
    const QString changed = "en-us/means is not the file that was installed";
    const Case cases[]{
        {"bytes written in place, the time put back", [&] { changeWithTimePutBack(means, "XYZ"); },
         changed},
        {"replaced by a copy of the same size and time",
         [&] {
             const QByteArray copy = QFile::encodeName(target + "/means.copy");
             struct stat original {};
             ASSERT_EQ(::stat(QFile::encodeName(means).constData(), &original), 0);
             ASSERT_TRUE(QFile::copy(means, copy));
             changeWithTimePutBack(copy, "XYZ");
             // The helper put back the copy's own time, which is not the original's, so that one
             // is set now. After the rename the name, size and modification time are as before,
             // and the inode and change time are not.
             const timespec times[2]{{0, UTIME_OMIT}, original.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, copy.constData(), times, 0), 0);
             ASSERT_EQ(::rename(copy.constData(), QFile::encodeName(means).constData()), 0);
         },
         changed},
        {"read again, intact, after its mode changed",
         [&] { ASSERT_TRUE(QFile::setPermissions(means, QFileDevice::ReadOwner)); }, std::nullopt},
    };
    for (const auto& c : cases) {
        // After a case that found damage, the model has been set aside, so this installs it again;
        // where it is still whole, the download has nothing to do.
        ASSERT_TRUE(download(store)->outcome->succeeded()) << c.what;
        ASSERT_FALSE(store.damageIn(kind, target)) << c.what;
        c.change();
        EXPECT_EQ(store.damageIn(kind, target), c.found) << c.what;
        // A changed mode moves the change time on, so the file is read again. It proves intact,
        // and the stamps must then be renewed, or each later check would read it once more.
        if (!c.found) {
            EXPECT_EQ(Manifest::readStamps(target), Manifest::stamp(kind, target)) << c.what;
        }
    }

    // Notes without the change time, as older manifests hold them, are no proof: the files are
    // read once, a change hidden before the upgrade shows, and the notes are written anew.
    for (const bool damaged : {false, true}) {
        QDir(target).removeRecursively();
        ASSERT_TRUE(download(store)->outcome->succeeded());
        QJsonObject manifest = QJsonDocument::fromJson(readAll(target + "/manifest.json")).object();
        QJsonArray files;
        for (const auto& entry : manifest.value("files").toArray()) {
            QJsonObject file = entry.toObject();
            QJsonObject verified = file.value("verified").toObject();
            // If the field were not there, removing it would change nothing and the test would no
            // longer show what an older manifest does.
            ASSERT_TRUE(verified.contains("changed"));
            verified.remove("changed");
            file.insert("verified", verified);
            files.append(file);
        }
        manifest.insert("files", files);
        writeFile(target + "/manifest.json", QJsonDocument(manifest).toJson());
        if (damaged)
            changeWithTimePutBack(means, "XYZ");
        // A stamp that lacks the change time counts as no stamp at all. Size and modification time
        // still match in the damaged round, so trusting those two would miss the change.
        EXPECT_TRUE(Manifest::readStamps(target).empty());
        EXPECT_EQ(store.damageIn(kind, target), damaged ? std::optional(changed) : std::nullopt);
        if (!damaged) {
            EXPECT_EQ(Manifest::readStamps(target), Manifest::stamp(kind, target));
        }
    }

    // A model installed without notes gets them at its first check.
    QDir(target).removeRecursively();
    ASSERT_TRUE(download(store)->outcome->succeeded());
    // Left without its third argument, `write` stores the records with no stamps, which is the
    // state this last part starts from.
    Manifest::write(target, *Manifest::read(kind, target));
    EXPECT_TRUE(Manifest::readStamps(target).empty());
    EXPECT_FALSE(store.damageIn(kind, target));
    EXPECT_EQ(Manifest::readStamps(target), Manifest::stamp(kind, target));
}

TEST_F(SpeechModelsTest, AModelFromBeforeManifestsIsHeldToThePinnedSizes) {
    const QString copy = distribution();
    LinuxSpeechModels store(sources(copy));
    // The distribution's folder is checked as a model in itself. `distribution` writes no manifest
    // there, so the sizes the program pins are what it is measured by, and a single missing byte
    // is enough to fail it.
    EXPECT_TRUE(store.modelsExist(ModelKind::transcriber, copy));
    EXPECT_FALSE(store.damageIn(ModelKind::transcriber, copy));
    QFile file(copy + "/en-us/mdef");
    file.resize(file.size() - 1);
    EXPECT_FALSE(store.modelsExist(ModelKind::transcriber, copy));
}

} // namespace

namespace {

using Speech::Linux::ModelHubFetch;

// The transducer model's files made up for the test; the encoder big enough to be cut half-way.
QByteArray hubContent(const QString& path) {
    // The encoder's line is 27 bytes, so 4,000 of them make 108,000, and a cut half-way falls at
    // 54,000. The tokens come to 800 bytes.
    const QByteArray line = ("bytes of " + path + "\n").toUtf8();
    return path == "encoder.int8.onnx" ? line.repeated(4000) : line.repeated(40);
}

// A model hub on 127.0.0.1 with the model repository at the pinned revision.
class ModelHubTest : public SpeechModelsTest {
protected:
    void SetUp() override {
        // The base goes first because it sets `target` for its own model; the values below replace
        // that one, and the inherited `start` then fetches this kind.
        SpeechModelsTest::SetUp();
        kind = ModelKind::transducer;
        target = work.path() + "/models/parakeet-tdt-0.6b-v2-int8";
    }

    static QString filePath(const QString& path) {
        return "/" + ModelHubFetch::repository + "/resolve/" + ModelHubFetch::revision + "/" + path;
    }
    static QString listingPath() {
        return "/api/models/" + ModelHubFetch::repository + "/tree/" + ModelHubFetch::revision;
    }

    // The listing and the files, `change` applied to each listed entry and served body. The
    // tokens are kept in the repository itself, the rest in large-file storage, as on the hub.
    void publishHub(const std::function<void(const QString&, QJsonObject&, QByteArray&, Serving&)>&
                        change = {}) {
        // Two entries that are no part of the model. Neither is served, so a store that tried to
        // fetch what the listing names beyond its needed files would get a failed request.
        QJsonArray listed{QJsonObject{{"type", "directory"}, {"path", "test_wavs"}, {"size", 0}},
                          QJsonObject{{"type", "file"}, {"path", "README.md"}, {"size", 26}}};
        for (const auto& path : Speech::modelFiles(ModelKind::transducer)) {
            QByteArray body = hubContent(path);
            QJsonObject entry = hubListingEntry(path, body);
            auto serving = Serving::whole;
            // Unlike in `publish`, the change comes before the entry is appended, so a case can
            // alter the listing as well as the body. The entry's hash and size still come from the
            // true body unless the case alters them.
            if (change)
                change(path, entry, body, serving);
            listed.append(entry);
            repository.put(filePath(path), body, serving);
        }
        repository.put(listingPath(), QJsonDocument(listed).toJson());
    }

    LinuxSpeechModels::Sources hubSources() const {
        auto made = sources();
        made.hub = repository.base();
        // Reports 1 TiB free, so these cases do not depend on the disk of the machine they run on.
        made.freeSpace = [](const QString&) {
            return qint64(1) << 40;
        };
        return made;
    }

    bool holdsTheHubModel() const {
        for (const auto& path : Speech::modelFiles(ModelKind::transducer))
            if (readAll(target + "/" + path) != hubContent(path))
                return false;
        return true;
    }
};

TEST_F(ModelHubTest, TheWholeModelArrivesCheckedWithItsPhases) {
    publishHub();
    LinuxSpeechModels store(hubSources());
    EXPECT_FALSE(store.modelsExist(ModelKind::transducer, target));
    auto run = download(store);
    ASSERT_TRUE(run->outcome->succeeded())
        << Speech::localizedDescription(run->outcome->error()).toStdString();
    EXPECT_TRUE(holdsTheHubModel());
    EXPECT_TRUE(store.modelsExist(ModelKind::transducer, target));
    EXPECT_FALSE(store.damageIn(ModelKind::transducer, target));
    EXPECT_EQ(leftovers(), QStringList{"parakeet-tdt-0.6b-v2-int8"});
    EXPECT_EQ(repository.requests.first(), listingPath());
    EXPECT_EQ(store.repositoryHost(), "127.0.0.1");

    const auto reports = run->progress();
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front().phase, SpeechModels::Phase::listing);
    EXPECT_EQ(reports.back().phase, SpeechModels::Phase::compiling);
    // Fractions are compared within the downloading phase only, because reports of other phases
    // need not carry on from them. The last one seen must be the full 1.0.
    double last = 0;
    for (const auto& report : reports) {
        if (report.phase != SpeechModels::Phase::downloading)
            continue;
        EXPECT_GE(report.fractionCompleted, last);
        last = report.fractionCompleted;
    }
    EXPECT_DOUBLE_EQ(last, 1.0);
}

TEST_F(ModelHubTest, ADroppedConnectionIsResumedWhereItStopped) {
    const QString encoder = filePath("encoder.int8.onnx");
    const QString half = QString::number(hubContent("encoder.int8.onnx").size() / 2);
    // A server that ignores the range sends the whole file again, which starts it afresh. A
    // connection may also close quietly, the answer short of the file but whole by its length.
    const std::pair<Serving, const char*> cases[]{{Serving::droppedOnce, "with ranges"},
                                                  {Serving::droppedOnceNoRanges, "without"},
                                                  {Serving::shortenedOnce, "closed quietly"}};
    for (const auto& [serving, what] : cases) {
        QDir(work.path() + "/models").removeRecursively();
        repository.requests.clear();
        publishHub([serving](const QString& path, QJsonObject&, QByteArray&, Serving& served) {
            if (path == "encoder.int8.onnx")
                served = serving;
        });
        LinuxSpeechModels store(hubSources());
        auto run = download(store);
        ASSERT_TRUE(run->outcome->succeeded())
            << what << ": " << Speech::localizedDescription(run->outcome->error()).toStdString();
        EXPECT_TRUE(holdsTheHubModel()) << what;
        // Exactly two requests: the first for the whole file, the second from the half, recorded
        // with its offset as 54000. The server without ranges gets the same second request; it
        // answers with the whole file, and the content check above shows the halves were not
        // simply joined.
        EXPECT_EQ(repository.requests.filter(encoder), QStringList({encoder, encoder + " " + half}))
            << what;
    }
}

TEST_F(ModelHubTest, FailedFetchesLeaveNothing) {
    struct Case {
        const char* what;
        std::function<void(const QString&, QJsonObject&, QByteArray&, Serving&)> change;
        ModelFailure error;
        Speech::Linux::TransferLimits limits = {};
    };
    // Narrows a change to one file, so that the others are listed and served as they should be.
    const auto on = [](const char* file, auto action) {
        return [file, action](const QString& path, QJsonObject& entry, QByteArray& body,
                              Serving& serving) {
            if (path == file)
                action(entry, body, serving);
        };
    };
    // The tokens are kept in the repository itself, so the hash the hub lists for them is a git
    // blob's and takes a check of its own beside the one for large files. A connection that drops
    // once is resumed, as shown above; here it drops each time, so the fetch must give up in the
    // end.
    const Case cases[]{
        {"a wrong hash",
         on("decoder.int8.onnx",
            [](QJsonObject&, QByteArray& body, Serving&) { body[5] = body[5] ^ 1; }),
         ModelFailure::damagedFile},
        {"a wrong git blob",
         on("tokens.txt", [](QJsonObject&, QByteArray& body, Serving&) { body[0] = 'X'; }),
         ModelFailure::damagedFile},
        {"a short file",
         on("joiner.int8.onnx", [](QJsonObject&, QByteArray& body, Serving&) { body.chop(3); }),
         ModelFailure::damagedFile},
        {"a file the listing lacks",
         on("tokens.txt",
            [](QJsonObject& entry, QByteArray&, Serving&) { entry["path"] = "vocabulary.txt"; }),
         ModelFailure::badManifest},
        {"a stall",
         on("joiner.int8.onnx",
            [](QJsonObject&, QByteArray&, Serving& serving) { serving = Serving::stalled; }),
         ModelFailure::timedOut, quickToGiveUp},
        {"a connection that keeps dropping",
         on("encoder.int8.onnx",
            [](QJsonObject&, QByteArray&, Serving& serving) { serving = Serving::dropped; }),
         ModelFailure::connectionLost},
    };
    for (const auto& c : cases) {
        QDir(work.path() + "/models").removeRecursively();
        publishHub(c.change);
        auto given = hubSources();
        given.limits = c.limits;
        LinuxSpeechModels store(given);
        auto run = download(store);
        EXPECT_EQ(run->error(), c.error) << c.what;
        EXPECT_TRUE(leftovers().isEmpty()) << c.what << ": " << leftovers().join(' ').toStdString();
    }
}

TEST_F(ModelHubTest, AMissingFileOrListingIsABadServerResponse) {
    publishHub();
    // The listing still names the file, so the fetch gets past the listing and fails only when it
    // asks for the file itself.
    repository.remove(filePath("joiner.int8.onnx"));
    LinuxSpeechModels store(hubSources());
    EXPECT_EQ(download(store)->error(), ModelFailure::badResponse);
    EXPECT_TRUE(leftovers().isEmpty());
    // The joiner is still missing, but the listing is asked for first, so this run ends earlier
    // than the one before.
    repository.remove(listingPath());
    EXPECT_EQ(download(store)->error(), ModelFailure::badResponse);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ModelHubTest, NotEnoughDiskSpaceIsRefusedBeforeTheFirstByte) {
    publishHub();
    auto given = hubSources();
    // 1 MiB would hold the made-up files, of which the encoder's 108,000 bytes are by far the
    // most. That the fetch is still refused means the store asks for room beyond their bare size.
    given.freeSpace = [](const QString&) {
        return qint64(1) << 20;
    };
    LinuxSpeechModels store(given);
    auto run = download(store);
    ASSERT_EQ(run->error(), ModelFailure::notEnoughSpace);
    EXPECT_TRUE(Speech::localizedDescription(run->outcome->error()).contains("disk space"));
    EXPECT_EQ(repository.requests, QStringList{listingPath()});
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ModelHubTest, OverlappingFetchesLeaveOneWholeModel) {
    // One drop for two fetches, so at least one of them has to resume while the other is after the
    // same model.
    publishHub([](const QString& path, QJsonObject&, QByteArray&, Serving& serving) {
        if (path == "encoder.int8.onnx")
            serving = Serving::droppedOnce;
    });
    LinuxSpeechModels store(hubSources());
    const auto runs = std::vector{start(store), start(store)};
    finish(runs);
    for (const auto& run : runs)
        EXPECT_TRUE(run->outcome->succeeded());
    EXPECT_TRUE(holdsTheHubModel());
    EXPECT_FALSE(store.damageIn(ModelKind::transducer, target));
    EXPECT_EQ(leftovers(), QStringList{"parakeet-tdt-0.6b-v2-int8"});
}

TEST_F(ModelHubTest, APlainHttpHubMustBeThisComputer) {
    publishHub();
    auto given = hubSources();
    given.hub = QUrl("http://hub.example.org");
    LinuxSpeechModels store(given);
    EXPECT_EQ(download(store)->error(), ModelFailure::notHttps);
    EXPECT_TRUE(repository.requests.isEmpty());

    // Every hop of a redirect is held to the same rule: to https or this computer only.
    repository.put(filePath("tokens.txt"), "http://hub.example.org/tokens.txt",
                   Serving::redirected);
    // For a redirect, the body handed to the repository is the address to go to. The first hop is
    // this computer and allowed, so the refusal must come from looking at where it leads.
    LinuxSpeechModels redirected(hubSources());
    EXPECT_EQ(download(redirected)->error(), ModelFailure::notHttps);
    EXPECT_TRUE(leftovers().isEmpty());
    repository.put(filePath("tokens.txt"), repository.base("/elsewhere/tokens.txt").toEncoded(),
                   Serving::redirected);
    // The redirect now leads back to this server, under another path. The same store is used
    // again: the refused run left nothing that could stand in the way of this one.
    repository.put("/elsewhere/tokens.txt", hubContent("tokens.txt"));
    EXPECT_TRUE(download(redirected)->outcome->succeeded()) << "a loopback hop is followed";
}

TEST_F(ModelHubTest, FilesPutInByHandCountOnceNoneIsEmpty) {
    // Nothing is published, so the files can come only from the test. They have no manifest, and
    // `sources` pins the transcriber's files and not these, which leaves presence and not being
    // empty as the measure.
    LinuxSpeechModels store(hubSources());
    for (const auto& path : Speech::modelFiles(ModelKind::transducer))
        writeFile(target + "/" + path, hubContent(path));
    EXPECT_TRUE(store.modelsExist(ModelKind::transducer, target));
    EXPECT_FALSE(store.damageIn(ModelKind::transducer, target));
    writeFile(target + "/tokens.txt", "");
    EXPECT_FALSE(store.modelsExist(ModelKind::transducer, target));
}

// A refusal noted of a model's files stands while they are as they were, kept in place or set
// aside, and ends when they change, when new files take their place, or when it is forgotten.
TEST_F(ModelHubTest, ARefusalStandsUntilItsFilesChangeOrItIsForgotten) {
    LinuxSpeechModels store(hubSources());
    const auto kind = ModelKind::transducer;
    const Speech::Refusal slow{Speech::RefusalKind::slow,
                               "its pass over 24.0 s of speech took longer than 28 s"};
    const auto place = [&] {
        for (const auto& path : Speech::modelFiles(kind))
            writeFile(target + "/" + path, hubContent(path));
    };
    place();
    EXPECT_FALSE(store.standingRefusal(kind, target));
    store.noteRefusal(kind, target, slow);
    EXPECT_EQ(store.standingRefusal(kind, target), slow);
    // A second store over the same folders finds the refusal, so it is kept on disk and not just
    // in the first store's memory.
    EXPECT_EQ(LinuxSpeechModels(hubSources()).standingRefusal(kind, target), slow)
        << "another start";
    // One added newline changes the size, which is enough for the files to count as others than
    // those refused.
    writeFile(target + "/tokens.txt", hubContent("tokens.txt") + "\n");
    EXPECT_FALSE(store.standingRefusal(kind, target)) << "a file changed";

    const Speech::Refusal mismatched{Speech::RefusalKind::mismatched, "tokens.txt does not fit"};
    store.setAside(kind, target);
    // The model's own folder is empty of it by now, so this refusal is noted of the files set
    // aside, and it has to stand for as long as they are all there is.
    store.noteRefusal(kind, target, mismatched);
    EXPECT_EQ(store.standingRefusal(kind, target), mismatched) << "set aside";
    place();
    EXPECT_FALSE(store.standingRefusal(kind, target)) << "new files in the model's place";
    // With the new files gone, what was set aside counts again and the refusal is back. Placing
    // new files therefore hides it and does not erase it; `forgetRefusal` is what ends it for
    // good.
    QDir(target).removeRecursively();
    EXPECT_EQ(store.standingRefusal(kind, target), mismatched);
    store.forgetRefusal(kind, target);
    EXPECT_FALSE(store.standingRefusal(kind, target));
}

} // namespace
