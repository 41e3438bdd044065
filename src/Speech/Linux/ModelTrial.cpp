#include "Speech/Linux/ModelTrial.h"

#include "Speech/Linux/BoundedChild.h"
#include "Speech/Linux/ModelManifest.h"
#include "Speech/SpeechRecognition.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace Platform::Linux::ModelTrial {

namespace {

using namespace std::chrono_literals;

constexpr auto kind = ModelKind::transducer;
constexpr auto timeLimit = 60s;
// The trial of the tiny test model runs within 768 MB of address space (the program, its
// libraries and the runtime's thread pools), and the runtime holds a model's weights about three
// times over while it loads them. A few gigabytes beyond that is room enough: an allocation past
// it is the file's doing.
constexpr qint64 gigabyte = qint64(1) << 30;
constexpr qint64 memoryBase = 3 * gigabyte;
constexpr qint64 memoryPerModelByte = 4;
constexpr qint64 recordLimit = 1 << 16;

qint64 memoryLimit(const QString& folder) {
    qint64 bytes = 0;
    for (const auto& file : modelFiles(kind))
        bytes += QFile(folder + "/" + file).size();
    return memoryBase + memoryPerModelByte * bytes;
}

bool trusted(const ModelStamps& stamps) {
    if (stamps.size() != std::size_t(modelFiles(kind).size()))
        return false;
    for (const auto& [path, stamp] : stamps)
        if (!stamp.trusted())
            return false;
    return true;
}

ModelStamps recorded(const QString& folder) {
    QFile file(folder + "/" + recordName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > recordLimit)
        return {};
    ModelStamps stamps;
    for (const auto& item :
         QJsonDocument::fromJson(file.readAll()).object().value("files").toArray()) {
        const auto entry = item.toObject();
        bool sized = false, timed = false, numbered = false, changed = false;
        const FileStamp stamp{entry.value("size").toString().toLongLong(&sized),
                              entry.value("modified").toString().toLongLong(&timed),
                              entry.value("inode").toString().toULongLong(&numbered),
                              entry.value("changed").toString().toLongLong(&changed)};
        if (sized && timed && numbered && changed)
            stamps[entry.value("path").toString()] = stamp;
    }
    return stamps;
}

void record(const QString& folder, const ModelStamps& stamps) {
    QJsonArray files;
    // As text: a time in nanoseconds and an inode lose digits as JSON numbers.
    for (const auto& [path, stamp] : stamps)
        files.append(QJsonObject{{"path", path},
                                 {"size", QString::number(stamp.size)},
                                 {"modified", QString::number(stamp.modified)},
                                 {"inode", QString::number(stamp.inode)},
                                 {"changed", QString::number(stamp.changed)}});
    QSaveFile file(folder + "/" + recordName);
    const QByteArray body = QJsonDocument(QJsonObject{{"files", files}}).toJson();
    if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size())
        file.commit();
}

QString said(const BoundedChild::Outcome& outcome) {
    return outcome.lastError.isEmpty() ? QString() : " (it said: " + outcome.lastError + ")";
}

QString reasonFor(const BoundedChild::Outcome& outcome) {
    using Ending = BoundedChild::Outcome::Ending;
    switch (outcome.ending) {
    case Ending::timedOut:
        return "its trial load took longer than " + QString::number(timeLimit.count()) + " s";
    case Ending::signalled:
        return "its trial load was ended by signal " + QString::number(outcome.code) + " (" +
               QString::fromLocal8Bit(strsignal(outcome.code)) + ")" + said(outcome);
    case Ending::exited:
        if (outcome.code == 1 && !outcome.lastLine.isEmpty())
            return outcome.lastLine;
        return "its trial load ended with status " + QString::number(outcome.code) + said(outcome);
    case Ending::stopped:
        break;
    }
    return "its trial load was stopped";
}

// A quitting application waits for no trial.
void stopTrialsAtQuit() {
    static std::once_flag connected;
    std::call_once(connected, [] {
        if (auto* application = QCoreApplication::instance())
            QObject::connect(application, &QCoreApplication::aboutToQuit, &BoundedChild::stopAll);
    });
}

} // namespace

void prove(const QString& folder, const QString& program) {
    const auto stamps = ModelManifest::stamp(kind, folder);
    if (trusted(stamps) && recorded(folder) == stamps)
        return;
    stopTrialsAtQuit();
    const auto outcome =
        BoundedChild::run(program, {flag, folder}, {timeLimit, memoryLimit(folder)});
    if (outcome.ending == BoundedChild::Outcome::Ending::stopped)
        throw SpeechRecognition::Error(reasonFor(outcome));
    if (!outcome.succeeded())
        throw SpeechRecognition::UnusableModel(reasonFor(outcome));
    // Files changed while the trial ran are tried again at the next load.
    if (trusted(stamps) && ModelManifest::stamp(kind, folder) == stamps)
        record(folder, stamps);
}

int runTrial(const QString& folder, const std::function<void(const QString&)>& load) {
    QString reason;
    try {
        load(folder);
        return 0;
    } catch (const std::bad_alloc&) {
        reason = "it needed more memory than a speech model takes";
    } catch (const std::exception& error) {
        reason = QString::fromUtf8(error.what()).simplified();
    }
    std::fputs(("\n" + reason + "\n").toUtf8().constData(), stdout);
    std::fflush(stdout);
    return 1;
}

} // namespace Platform::Linux::ModelTrial
