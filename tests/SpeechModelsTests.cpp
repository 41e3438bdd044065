/*
 * Runs model downloads of `LinuxSpeechModels` against a small HTTP server in the same process and
 * against a folder that plays the distribution's copy. The fixture publishes a manifest and files,
 * starts a download and then turns the Qt event loop until it ends. Server and test share one
 * thread, so nothing is served unless that loop runs. What a download reported and how it ended is
 * gathered in a shared `Fetch`, and the tests compare it with the files left on disk. The three
 * values of the store's sources are the distribution's folder, the repository's address and a time
 * limit in seconds.
 */
#include "Install.h"
#include "Platform/Linux/LinuxSpeechModels.h"
#include "Platform/Linux/ModelRepositoryFetch.h"
#include "Platform/RealScheduler.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <mutex>

using Platform::ModelKind;
using Platform::SpeechModels;
using Platform::Linux::LinuxSpeechModels;

namespace {

// A model repository on 127.0.0.1 that serves each path as a test says: whole, cut off by a
// closed connection, or stalled half-way with the connection left open.
class LocalRepository {
public:
    enum class Serving { whole, dropped, stalled };

    // Without a port given, listen() takes a free one from the system, so test runs side by side
    // do not collide. base() has to ask for the port afterwards.
    LocalRepository() {
        QObject::connect(&server, &QTcpServer::newConnection, [this] { accept(); });
        server.listen(QHostAddress::LocalHost);
    }
    QUrl base() const {
        return QUrl(QString("http://127.0.0.1:%1/models").arg(server.serverPort()));
    }
    // `path` is the full path of the request, with its leading slash. Putting the same path again
    // replaces body and serving, and the lookup happens when a request arrives, so a test can
    // change the repository between downloads.
    void put(const QString& path, QByteArray body, Serving serving = Serving::whole) {
        files[path] = {std::move(body), serving};
    }

private:
    struct File {
        QByteArray body;
        Serving serving;
    };

    void accept() {
        // One signal may stand for several waiting connections, so the queue is emptied here.
        while (auto* socket = server.nextPendingConnection()) {
            socket->setParent(&server);
            // The socket is also the context object, so the connection ends with it and the lambda
            // is not called with a dead pointer.
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { answer(socket); });
        }
    }
    void answer(QTcpSocket* socket) {
        // A request may arrive in several pieces, so its bytes are kept by socket until the blank
        // line that ends the headers. Answering on the first piece could cut the path short.
        auto& request = pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        // The second field of the request line is the path: "GET /models/en-us-v2/manifest.json
        // HTTP/1.1" gives "/models/en-us-v2/manifest.json". With no second field value(1) is
        // empty, which finds no file and ends in the 404.
        const QString path = QString::fromLatin1(request.split(' ').value(1));
        const auto found = files.find(path);
        if (found == files.end()) {
            socket->write(
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const File& file = found->second;
        // The length announced is that of the whole body even when half of it is sent. That is how
        // the client can tell a dropped connection from a finished file.
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(file.body.size()) +
                      "\r\nConnection: close\r\n\r\n");
        if (file.serving == Serving::whole) {
            socket->write(file.body);
            socket->disconnectFromHost();
            return;
        }
        // Half the body goes out, and flush() pushes it towards the client at once. After that
        // `dropped` closes the connection, while `stalled` leaves it open and silent, so the
        // client has to give up by its own time limit.
        socket->write(file.body.left(file.body.size() / 2));
        socket->flush();
        if (file.serving == Serving::dropped)
            socket->disconnectFromHost();
    }

    QTcpServer server;
    std::map<QString, File> files;
    std::map<QTcpSocket*, QByteArray> pending;
};

// What one download did: its progress reports, its answer or its error.
struct Fetch {
    // Guards `reports` between the progress callback that appends to it and progress(), which
    // hands out a copy so that tests can walk it without the lock.
    std::mutex lock;
    std::vector<SpeechModels::Progress> reports;
    // Empty while the download runs; finish() waits for it to be filled.
    std::optional<Outcome<QString>> outcome;

    std::vector<SpeechModels::Progress> progress() {
        std::lock_guard guard(lock);
        return reports;
    }
    // Turns the stored exception into a domain and code that EXPECT_EQ can compare, by throwing it
    // again and catching it by type. A download still running, one that succeeded and one that
    // failed with another type give nullopt, which equals no expected pair. Cancelling has no code
    // of its own and is given as "cancelled" with 0.
    std::optional<std::pair<QString, int>> error() const {
        if (!outcome || outcome->succeeded())
            return std::nullopt;
        try {
            std::rethrow_exception(outcome->error());
        } catch (const Platform::ModelStoreError& failure) {
            return std::pair{failure.domain, failure.code};
        } catch (const CancellationError&) {
            return std::pair{QString("cancelled"), 0};
        } catch (...) {
        }
        return std::nullopt;
    }
};

// The model store's files made up for the test: a few bytes for each file a model needs.
QByteArray content(const QString& path) {
    // The path is part of the bytes, so a file stored under another's name is noticed.
    // "en-us/mdef" gives a line of 23 bytes, 1150 in all.
    return ("contents of " + path + "\n").toUtf8().repeated(50);
}

// Gives each test its own temporary folder and its own repository, so no files or served paths
// pass from one test to the next.
class SpeechModelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        install<Platform::RealScheduler>(Platform::setScheduler);
        // The folder is not created here: most tests need to start without a model, and the
        // download has to make the way to it.
        target = work.path() + "/models/en-us-v2";
    }
    void TearDown() override { Platform::setScheduler(nullptr); }

    // The repository's manifest and files for the recogniser's model, `change` applied to each
    // served body.
    void publish(const std::function<void(const QString&, QByteArray&, LocalRepository::Serving&)>&
                     change = {}) {
        // The manifest gives path, size and SHA-256 for the files that modelFiles() names, so the
        // list follows the code under test.
        QJsonArray listed;
        for (const auto& path : Platform::modelFiles(ModelKind::transcriber)) {
            const QByteArray body = content(path);
            listed.append(QJsonObject{
                {"path", path},
                {"size", body.size()},
                {"sha256",
                 QString::fromLatin1(
                     QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex())}});
            // `change` gets a copy, after size and digest were taken from the untouched body.
            // Whatever it alters therefore disagrees with the manifest, as a damaged file would.
            QByteArray served = body;
            auto serving = LocalRepository::Serving::whole;
            if (change)
                change(path, served, serving);
            repository.put("/models/en-us-v2/" + path, served, serving);
        }
        repository.put("/models/en-us-v2/manifest.json",
                       QJsonDocument(QJsonObject{{"files", listed}}).toJson());
    }

    // A copy of the model as the distribution installs it.
    QString distribution() {
        // The bodies are 200 times as long as the repository's, so holdsTheModel() can tell by its
        // `repeats` where a model came from: 200 for this copy, 1 for a download.
        const QString folder = work.path() + "/distribution";
        for (const auto& path : Platform::modelFiles(ModelKind::transcriber)) {
            QDir().mkpath(QFileInfo(folder + "/" + path).path());
            QFile file(folder + "/" + path);
            file.open(QIODevice::WriteOnly);
            file.write(content(path).repeated(200));
        }
        return folder;
    }

    // The distribution's folder is left empty, so the files have to come over the network. The
    // half-second limit lets the stalled case end well within the ten seconds finish() allows.
    LinuxSpeechModels::Sources fromRepository() const { return {{}, repository.base(), 0.5}; }

    // Starts a download without waiting for it, so that a test can overlap several or stop one.
    // The callbacks hold `run` by shared pointer, which keeps it alive until the last of them is
    // gone, whatever the caller does with its own.
    std::shared_ptr<Fetch> start(LinuxSpeechModels& store, std::stop_token stop = {}) {
        auto run = std::make_shared<Fetch>();
        auto task = store.download(
            ModelKind::transcriber, target, false,
            [run](SpeechModels::Progress progress) {
                std::lock_guard guard(run->lock);
                run->reports.push_back(progress);
            },
            stop);
        spawn(std::move(task), [run](Outcome<QString> outcome) { run->outcome = outcome; });
        return run;
    }
    // Waits for the given downloads by turning the event loop, in steps of at most about 20 ms,
    // because client and server both need it. ASSERT_TRUE needs a function that returns void, so
    // results are read from the runs themselves. Ten seconds is the limit for all the runs
    // together.
    void finish(const std::vector<std::shared_ptr<Fetch>>& runs) {
        QDeadlineTimer deadline(10000);
        auto done = [&] {
            for (const auto& run : runs)
                if (!run->outcome)
                    return false;
            return true;
        };
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(done()) << "the download did not end";
    }
    std::shared_ptr<Fetch> download(LinuxSpeechModels& store) {
        auto run = start(store);
        finish({run});
        return run;
    }

    // What is in the models folder besides the model itself: a failed download leaves nothing.
    QStringList leftovers() const {
        // Hidden entries count too, so a working folder with a leading dot would be seen. A models
        // folder that does not exist gives an empty list, and a finished download leaves just the
        // model's own name.
        return QDir(work.path() + "/models")
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // Compares the needed files byte for byte and ignores others in the folder.
    bool holdsTheModel(const QString& folder, int repeats) const {
        for (const auto& path : Platform::modelFiles(ModelKind::transcriber)) {
            QFile file(folder + "/" + path);
            if (!file.open(QIODevice::ReadOnly) ||
                file.readAll() != content(path).repeated(repeats))
                return false;
        }
        return true;
    }

    QTemporaryDir work;
    QString target;
    LocalRepository repository;
};

TEST(ModelRepositoryErrorTest, NetworkErrorsBecomeUrlLoadingCodes) {
    using E = QNetworkReply::NetworkError;
    // The flag matters for a failed TLS handshake: -1202 when the certificate was at fault, -1200
    // otherwise. Several errors share a code, such as a missing page and a server error, which
    // both give -1011.
    const std::tuple<E, bool, int> cases[]{
        {E::HostNotFoundError, false, -1003},
        {E::ConnectionRefusedError, false, -1004},
        {E::RemoteHostClosedError, false, -1005},
        {E::TimeoutError, false, -1001},
        {E::SslHandshakeFailedError, false, -1200},
        {E::SslHandshakeFailedError, true, -1202},
        {E::TemporaryNetworkFailureError, false, -1009},
        {E::NetworkSessionFailedError, false, -1009},
        {E::UnknownNetworkError, false, -1009},
        {E::ContentNotFoundError, false, -1011},
        {E::InternalServerError, false, -1011},
    };
    for (const auto& [error, certificate, code] : cases)
        EXPECT_EQ(Platform::Linux::urlErrorCode(error, certificate), code) << error;
}

TEST_F(SpeechModelsTest, DownloadsFromTheRepositoryWithRisingProgress) {
    publish();
    LinuxSpeechModels store(fromRepository());
    EXPECT_FALSE(store.modelsExist(ModelKind::transcriber, target));
    auto run = download(store);
    ASSERT_TRUE(run->outcome->succeeded())
        << Platform::localizedDescription(run->outcome->error()).toStdString();
    EXPECT_EQ(run->outcome->take(), target);
    EXPECT_TRUE(store.modelsExist(ModelKind::transcriber, target));
    EXPECT_TRUE(holdsTheModel(target, 1));
    EXPECT_EQ(leftovers(), QStringList{"en-us-v2"});
    const auto reports = run->progress();
    // Three reports are needed for the checks below: the first, the last and the one before it
    // must be different entries.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().phase, SpeechModels::Phase::listing);
    EXPECT_EQ(reports.back().phase, SpeechModels::Phase::compiling);
    EXPECT_DOUBLE_EQ(reports.end()[-2].fractionCompleted, 1.0);
    // Starts at 2 so that the listing report is not compared with the first of the files. The last
    // step compares the compiling report with the one at 1.0, so progress may not fall back there
    // either.
    for (size_t i = 2; i < reports.size(); ++i)
        EXPECT_GE(reports[i].fractionCompleted, reports[i - 1].fractionCompleted);
    EXPECT_EQ(store.repositoryHost(), "127.0.0.1");
}

TEST_F(SpeechModelsTest, FailedDownloadsEndInTheirErrorAndLeaveNoModel) {
    struct Case {
        const char* what;
        std::function<void(const QString&, QByteArray&, LocalRepository::Serving&)> change;
        QString domain;
        int code;
    };
    const QString url = Platform::UrlError::domain;
    const QString store = Platform::StoreError::domain;
    const Case cases[]{
        {"a corrupted file",
         [](const QString& path, QByteArray& body, auto&) {
             // Flips one bit, turning the "t" of "contents" into "u". The size still agrees with
             // the manifest, so the digest has to catch it.
             if (path == "en-us/means")
                 body[3] = body[3] ^ 1;
         },
         store, Platform::StoreError::damagedFile},
        {"a short file",
         [](const QString& path, QByteArray& body, auto&) {
             // The server announces the shortened length, so the transfer itself is complete; the
             // file disagrees with the manifest instead, and the error is the store's and not the
             // network's.
             if (path == "en-us.lm.bin")
                 body.chop(1);
         },
         store, Platform::StoreError::damagedFile},
        {"a dropped connection",
         [](const QString& path, QByteArray&, LocalRepository::Serving& serving) {
             if (path == "en-us/sendump")
                 serving = LocalRepository::Serving::dropped;
         },
         url, -1005},
        {"a stall",
         [](const QString& path, QByteArray&, LocalRepository::Serving& serving) {
             if (path == "cmudict-en-us.dict")
                 serving = LocalRepository::Serving::stalled;
         },
         url, -1001},
    };
    for (const auto& c : cases) {
        // The cases share one temporary folder, so it is emptied first. publish() then puts the
        // whole set again, which undoes the change of the case before.
        QDir(work.path() + "/models").removeRecursively();
        publish(c.change);
        LinuxSpeechModels store(fromRepository());
        auto run = download(store);
        EXPECT_EQ(run->error(), std::pair(c.domain, c.code)) << c.what;
        EXPECT_TRUE(leftovers().isEmpty()) << c.what << ": " << leftovers().join(' ').toStdString();
    }
}

TEST_F(SpeechModelsTest, RepositoryThatCannotBeUsed) {
    const std::pair<const char*, std::pair<QString, int>> cases[]{
        {"no manifest", {Platform::UrlError::domain, -1011}},
        {"a manifest without a needed file",
         {Platform::StoreError::domain, Platform::StoreError::badManifest}},
        {"a closed port", {Platform::UrlError::domain, -1004}},
    };
    publish();
    // The labels also choose what is broken, so a label changed in the table must be changed in
    // its branch below. The empty manifest stays in place for the last case, which does not reach
    // the repository at all. The folder is not cleared between cases, so anything one of them left
    // would show in the next as well.
    for (const auto& [what, expected] : cases) {
        auto sources = fromRepository();
        if (QString(what) == "no manifest")
            sources.repository.setPath("/elsewhere");
        if (QString(what) == "a manifest without a needed file")
            repository.put("/models/en-us-v2/manifest.json", R"({"files": []})");
        if (QString(what) == "a closed port")
            sources.repository = QUrl("http://127.0.0.1:9/models");
        LinuxSpeechModels store(sources);
        auto run = download(store);
        EXPECT_EQ(run->error(), expected) << what;
        EXPECT_TRUE(leftovers().isEmpty()) << what;
    }
}

TEST_F(SpeechModelsTest, TheDistributionsCopyComesFirstWithoutNetwork) {
    // The repository's address points at a closed port, so a download that turned to the network
    // would fail.
    LinuxSpeechModels store({distribution(), QUrl("http://127.0.0.1:9/models"), 0.5});
    auto run = download(store);
    ASSERT_TRUE(run->outcome->succeeded())
        << Platform::localizedDescription(run->outcome->error()).toStdString();
    EXPECT_TRUE(holdsTheModel(target, 200));
    const auto reports = run->progress();
    ASSERT_GE(reports.size(), Platform::modelFiles(ModelKind::transcriber).size());
    // No listing comes first, since there is no manifest to fetch. The first fraction must lie
    // below one half, so a copy that reported just its end would not pass.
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
    LinuxSpeechModels store({distribution(), {}, 0.5});
    // The three are started before finish() turns the loop, so they overlap on one target folder.
    // The test asks that they end and that one whole model remains, without a working folder
    // beside it.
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
    // A needed file that is already there with the wrong content. The model check below fails
    // unless it is replaced, while the notes beside it must survive, so the target folder cannot
    // simply be swapped for a new one.
    QFile stale(target + "/en-us/mdef");
    stale.open(QIODevice::WriteOnly);
    stale.write("half");
    stale.close();
    LinuxSpeechModels store({distribution(), {}, 0.5});
    auto run = download(store);
    ASSERT_TRUE(run->outcome->succeeded());
    EXPECT_TRUE(holdsTheModel(target, 200));
    EXPECT_TRUE(QFile::exists(target + "/notes.txt"));
}

TEST_F(SpeechModelsTest, AStoppedDownloadEndsCancelled) {
    publish([](const QString& path, QByteArray&, LocalRepository::Serving& serving) {
        if (path == "en-us/mdef")
            serving = LocalRepository::Serving::stalled;
    });
    std::stop_source stop;
    // The limit of 30 seconds is longer than finish() waits, so the stalled file cannot end the
    // download by timeout and the stop request has to do it.
    LinuxSpeechModels store({{}, repository.base(), 30});
    auto run = start(store, stop.get_token());
    // Gives the download 300 ms of event loop to get under way before it is stopped.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    stop.request_stop();
    finish({run});
    EXPECT_EQ(run->error(), std::pair(QString("cancelled"), 0));
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
