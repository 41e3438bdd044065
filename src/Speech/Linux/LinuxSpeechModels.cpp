#include "Speech/Linux/LinuxSpeechModels.h"

#include "Platform/Log.h"
#include "Runtime/Scheduler.h"
#include "Speech/Linux/FileKind.h"
#include "Speech/Linux/ModelLock.h"
#include "Speech/Linux/ModelRepositoryFetch.h"
#include "Speech/Linux/ModelStaging.h"
#include "Speech/Linux/ModelTrial.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

namespace Speech::Linux {

namespace {

constexpr qint64 copyChunk = 1 << 18;

ModelStoreError cannotWrite(const QString& path) {
    return ModelStoreError(ModelFailure::cannotWrite, "Couldn't write " + path + ".");
}

ModelStoreError damaged(const QString& path) {
    return ModelStoreError(ModelFailure::damagedFile,
                           "The speech model file \"" + path + "\" arrived damaged.");
}

bool isEmptyFolder(const QString& path) {
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                              QDir::System);
}

bool holdsAnyOf(ModelKind kind, const QString& folder) {
    const auto& files = modelFiles(kind);
    return std::any_of(files.begin(), files.end(),
                       [&](const QString& file) { return QFileInfo::exists(folder + "/" + file); });
}

// How long a fetch or a check waits for another process's check of the same model: hashing a
// large model on a busy machine takes seconds, never this long.
constexpr std::chrono::seconds lockLimit(30);

// The lock that overlapping fetches and checks of one model folder share. A check goes on
// without it, leaving the folder as it is.
ModelLock::Taken lockFolder(const QString& folder) {
    return ModelLock::take(folder + ".lock", lockLimit);
}

std::unique_ptr<QLockFile> lockModel(const QString& target) {
    auto taken = lockFolder(target);
    if (!taken.lock)
        throw ModelStoreError(ModelFailure::cannotWrite,
                              "Couldn't take the lock " + target + ".lock: " + taken.why + ".");
    return std::move(taken.lock);
}

// Makes `folder` and any missing folder above it, each closed to others as the user's own files
// are; folders that are there already keep their mode.
bool makePrivateFolder(const QString& folder) {
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || !makePrivateFolder(info.absolutePath()) || !QDir().mkdir(folder))
        return QFileInfo(folder).isDir();
    return QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
}

// The transducer's files are proven by a trial on this computer before it dictates: files that
// differ from those installed, new ones put in by hand over them, are tried as such, and only
// those that fail are set aside. The other models' files are held to their digests.
bool provenByTrial(ModelKind kind) {
    return kind == ModelKind::transducer;
}

// Where the files of the model in `folder` are: there, or where they were set aside.
std::optional<QString> placeOfFiles(ModelKind kind, const QString& folder) {
    if (holdsAnyOf(kind, folder))
        return folder;
    const QString aside = ModelStaging::asideFolder(folder);
    return holdsAnyOf(kind, aside) ? std::optional(aside) : std::nullopt;
}

// Moves the model in `folder` aside, and says where its files went.
void setAsideSaying(ModelKind kind, const QString& folder) {
    if (const auto aside = ModelStaging::setAside(kind, folder))
        Log::info("model: the files of " + folder + " were moved to " + *aside);
    else
        Log::info("model: the files of " + folder + " were removed: they could not be kept aside");
}

QUrl sourceFromEnvironment(const char* variable, const QString& fallback) {
    const QString given = qEnvironmentVariable(variable);
    return QUrl(given.isEmpty() ? fallback : given);
}

} // namespace

struct LinuxSpeechModels::Job {
    std::atomic<bool> cancelled = false;
    std::exception_ptr error;
};

namespace {

// The fetches under way in this process, whatever store started them; main thread only.
std::set<std::shared_ptr<LinuxSpeechModels::Job>>& running() {
    static std::set<std::shared_ptr<LinuxSpeechModels::Job>> jobs;
    return jobs;
}

// A fetch still running as the process ends would work on memory the exit frees.
void stopFetchesAtQuit() {
    static bool connected = false;
    if (std::exchange(connected, true) || !QCoreApplication::instance())
        return;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
        constexpr double bound = 10;
        speechModels().stopFetches(bound);
    });
}

} // namespace

LinuxSpeechModels::Sources LinuxSpeechModels::defaultSources() {
    Sources sources;
    sources.distributionFolder = "/usr/share/pocketsphinx/model/en-us";
    // No repository is published: the placeholder's reserved name reaches no one's host, and
    // TAVRIN_MODEL_REPOSITORY names a real one.
    sources.repository =
        sourceFromEnvironment("TAVRIN_MODEL_REPOSITORY", "https://models.tavrin.invalid/speech");
    sources.hub = sourceFromEnvironment("TAVRIN_MODEL_HUB", "https://huggingface.co");
    return sources;
}

qint64 LinuxSpeechModels::availableSpace(const QString& folder) {
    const QStorageInfo storage(folder);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

LinuxSpeechModels::LinuxSpeechModels() : LinuxSpeechModels(defaultSources()) {}

LinuxSpeechModels::LinuxSpeechModels(Sources sources) : sources(std::move(sources)) {}

ModelRecords LinuxSpeechModels::expected(ModelKind kind, const QString& folder) const {
    if (auto manifest = ModelManifest::read(kind, folder))
        return *manifest;
    return ModelManifest::pinned(kind, sources.pinned);
}

std::optional<QString> LinuxSpeechModels::firstFault(ModelKind kind, const QString& folder) const {
    const auto records = provenByTrial(kind) ? ModelRecords() : expected(kind, folder);
    for (const auto& file : modelFiles(kind)) {
        const QFileInfo info(folder + "/" + file);
        if (auto wrong = FileKind::notAFile(file, info.filePath()))
            return wrong;
        if (info.size() == 0)
            return file + " is empty";
        const auto record = records.find(file);
        if (record != records.end() && record->second.size != info.size())
            return file + " is not of its installed size";
    }
    return std::nullopt;
}

bool LinuxSpeechModels::modelsExist(ModelKind kind, const QString& folder) const {
    return !firstFault(kind, folder);
}

std::optional<QString> LinuxSpeechModels::incompleteBecause(ModelKind kind,
                                                            const QString& folder) const {
    return holdsAnyOf(kind, folder) ? firstFault(kind, folder) : std::nullopt;
}

std::optional<QString> LinuxSpeechModels::damageIn(ModelKind kind, const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    // A folder whose lock cannot be taken (read-only) is still checked; it just stays put. A
    // quitting application checks nothing.
    auto taken = lockFolder(folder);
    if (taken.stopped)
        return std::nullopt;
    const auto lock = std::move(taken.lock);
    const bool locked = lock != nullptr;
    const auto records = expected(kind, folder);
    const auto known = ModelManifest::readStamps(folder);
    ModelStamps stamps;
    bool read = false;
    std::optional<QString> damage;
    std::optional<QString> changed; // a file that is not the one installed
    for (const auto& file : modelFiles(kind)) {
        const auto record = records.find(file);
        if (record == records.end())
            continue;
        const auto now = ModelManifest::stampOf(folder + "/" + file);
        if (!now) {
            damage = FileKind::notAFile(file, folder + "/" + file)
                         .value_or(file + " is not a file of its own");
            break;
        }
        if (now->size != record->second.size) {
            changed = file + " is not of its installed size";
        } else if (const auto last = known.find(file);
                   last == known.end() || last->second != *now || !now->trusted()) {
            read = true;
            if (ModelManifest::sha256Of(folder + "/" + file) != record->second.sha256)
                changed = file + " is not the file that was installed";
        }
        if (changed)
            break;
        stamps[file] = *now;
    }
    if (changed && provenByTrial(kind)) {
        Log::info("model: the files of " + folder + " are not those installed (" + *changed +
                  "); they are tried as new files");
        return std::nullopt;
    }
    damage = damage ? damage : changed;
    if (damage && locked)
        setAsideSaying(kind, folder);
    else if (!damage && read && locked)
        ModelManifest::write(folder, records, stamps);
    return damage;
}

void LinuxSpeechModels::setAside(ModelKind kind, const QString& folder) {
    // What an earlier check set aside is kept: there is nothing of the model left to move.
    if (const auto lock = lockFolder(folder).lock; lock && holdsAnyOf(kind, folder))
        setAsideSaying(kind, folder);
}

std::optional<QString> LinuxSpeechModels::setAsideTo(ModelKind kind, const QString& folder) const {
    const QString aside = ModelStaging::asideFolder(folder);
    if (holdsAnyOf(kind, folder) || !holdsAnyOf(kind, aside))
        return std::nullopt;
    return aside;
}

void LinuxSpeechModels::noteRefusal(ModelKind kind, const QString& folder, const Refusal& refusal) {
    if (const auto place = placeOfFiles(kind, folder))
        ModelTrial::recordRefusal(*place, refusal, ModelManifest::stamp(kind, *place));
}

std::optional<Refusal> LinuxSpeechModels::standingRefusal(ModelKind kind,
                                                          const QString& folder) const {
    const auto place = placeOfFiles(kind, folder);
    return place ? ModelTrial::recordedRefusal(*place, ModelManifest::stamp(kind, *place))
                 : std::nullopt;
}

void LinuxSpeechModels::forgetRefusal(ModelKind, const QString& folder) {
    ModelTrial::forgetRefusal(folder);
    ModelTrial::forgetRefusal(ModelStaging::asideFolder(folder));
}

void LinuxSpeechModels::recordModels(ModelKind kind, const QString& folder) {
    const auto lock = lockFolder(folder).lock;
    if (!lock || (!provenByTrial(kind) && !expected(kind, folder).empty()))
        return;
    const auto installed = ModelManifest::read(kind, folder);
    const auto stamps = ModelManifest::stamp(kind, folder);
    const auto known = ModelManifest::readStamps(folder);
    if (installed && known == stamps)
        return;
    // Files proven since they were noted keep their records; the others are measured anew.
    ModelRecords records;
    for (const auto& file : modelFiles(kind)) {
        const auto last = known.find(file);
        const auto now = stamps.find(file);
        const bool noted = installed && last != known.end() && now != stamps.end() &&
                           last->second == now->second && now->second.trusted();
        records[file] = noted ? installed->at(file) : ModelManifest::measured(folder + "/" + file);
    }
    // A file changed while it was read is noted as it was before: the next load reads it again.
    if (ModelManifest::stamp(kind, folder) == stamps)
        ModelManifest::write(folder, records, stamps);
}

void LinuxSpeechModels::removeLeftovers() {
    for (const auto kind : {ModelKind::transcriber, ModelKind::keywordSpotter,
                            ModelKind::transducer, ModelKind::streamingTransducer})
        ModelStaging::sweep(defaultModelsFolder(), modelFolderName(kind));
}

QString LinuxSpeechModels::repositoryHost() const {
    return sources.hub.host();
}

void LinuxSpeechModels::stopFetches(double seconds) {
    for (const auto& job : running())
        job->cancelled = true;
    QDeadlineTimer deadline(std::chrono::milliseconds(qint64(seconds * 1000)));
    while (!running().empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

Task<QString> LinuxSpeechModels::download(ModelKind kind, std::optional<QString> folder, bool force,
                                          ProgressHandler progress, std::stop_token stop) {
    const QString target =
        folder ? QFileInfo(*folder).absoluteFilePath() : defaultModelFolder(kind);
    if (!force && modelsExist(kind, target))
        co_return target;
    auto job = std::make_shared<Job>();
    std::stop_callback onStop(stop, [job] { job->cancelled = true; });
    auto& clock = Runtime::scheduler();
    stopFetchesAtQuit();
    running().insert(job);
    std::jthread worker;
    Handover done([&](std::coroutine_handle<> caller) {
        // The worker keeps its own copy of the store, so replacing the service cannot pull it away.
        worker = std::jthread([store = LinuxSpeechModels(sources), kind, target, force, progress,
                               job, &clock, caller] {
            store.fetch(kind, target, force, progress, *job);
            clock.post([caller] { caller.resume(); });
        });
    });
    co_await done;
    // The thread ends right after handing the result over.
    worker.join();
    running().erase(job);
    if (job->error)
        std::rethrow_exception(job->error);
    co_return target;
}

void LinuxSpeechModels::fetch(ModelKind kind, const QString& target, bool force,
                              const ProgressHandler& progress, Job& job) const {
    try {
        const QString parent = QFileInfo(target).path();
        if (!makePrivateFolder(parent))
            throw cannotWrite(parent);
        ModelStaging::sweep(parent, QFileInfo(target).fileName());
        ModelStaging staging(parent, QFileInfo(target).fileName());
        const auto records = gather(kind, staging.path(), progress, job);
        // The hub's fetch says so itself, before its checks.
        if (progress && !fromHub(kind))
            progress({1.0, Phase::compiling});
        // The files were read for their digests as they arrived: their stamps spare the first
        // load reading them again.
        if (!ModelManifest::write(staging.path(), records,
                                  ModelManifest::stamp(kind, staging.path())))
            throw cannotWrite(staging.path());
        install(kind, staging.path(), target, force);
    } catch (...) {
        job.error = std::current_exception();
    }
}

ModelRecords LinuxSpeechModels::gather(ModelKind kind, const QString& stagingFolder,
                                       const ProgressHandler& progress, Job& job) const {
    if (fromHub(kind)) {
        requireAllowedModelSource(sources.hub);
        return ModelHubFetch(kind, sources.hub, sources.limits, job.cancelled, progress,
                             sources.freeSpace)
            .run(stagingFolder);
    }
    if (distributionHas(kind))
        return copyFromDistribution(kind, stagingFolder, progress, job);
    requireAllowedModelSource(sources.repository);
    return ModelRepositoryFetch(sources.repository, sources.limits, job.cancelled, progress)
        .run(kind, stagingFolder, ModelManifest::pinned(kind, sources.pinned));
}

bool LinuxSpeechModels::distributionHas(ModelKind kind) const {
    return !fromHub(kind) && !sources.distributionFolder.isEmpty() &&
           modelsExist(kind, sources.distributionFolder);
}

ModelRecords LinuxSpeechModels::copyFromDistribution(ModelKind kind, const QString& stagingFolder,
                                                     const ProgressHandler& progress,
                                                     const Job& job) const {
    const auto pinned = ModelManifest::pinned(kind, sources.pinned);
    qint64 total = 0;
    for (const auto& file : modelFiles(kind))
        total += QFileInfo(sources.distributionFolder + "/" + file).size();
    qint64 copied = 0;
    ModelRecords records;
    for (const auto& file : modelFiles(kind)) {
        const QString to = stagingFolder + "/" + file;
        QDir().mkpath(QFileInfo(to).path());
        QFile in(sources.distributionFolder + "/" + file);
        QFile out(to);
        if (!in.open(QIODevice::ReadOnly))
            throw ModelStoreError(ModelFailure::damagedFile,
                                  "Couldn't read " + in.fileName() + ".");
        if (!out.open(QIODevice::WriteOnly))
            throw cannotWrite(to);
        QCryptographicHash digest(QCryptographicHash::Sha256);
        while (!in.atEnd()) {
            if (job.cancelled.load())
                throw CancellationError();
            const QByteArray chunk = in.read(copyChunk);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                throw cannotWrite(to);
            digest.addData(chunk);
            copied += chunk.size();
            if (progress)
                progress({total > 0 ? double(copied) / double(total) : 1.0, Phase::downloading});
        }
        if (!out.flush() || out.size() != in.size())
            throw cannotWrite(to);
        const ModelFileRecord record{out.size(), digest.result().toHex()};
        const auto known = pinned.find(file);
        if (known != pinned.end() && known->second != record)
            throw damaged(file);
        records[file] = record;
    }
    return records;
}

void LinuxSpeechModels::install(ModelKind kind, const QString& stagingFolder, const QString& target,
                                bool force) const {
    const auto lock = lockModel(target);
    // Another fetch may have put the model in place while this one ran.
    if (!force && modelsExist(kind, target))
        return;
    // What is there of the model is damaged or incomplete: it is kept aside, not mixed in.
    if (!force && holdsAnyOf(kind, target)) {
        ModelStaging::setAside(kind, target);
        Log::info("model: the model in " + target +
                  " was incomplete or damaged; it was set aside and installed again");
    }
    namespace fs = std::filesystem;
    std::error_code failed;
    if (!QFileInfo::exists(target) || isEmptyFolder(target)) {
        // Renaming a folder over an empty one is atomic: the model appears whole or not at all.
        fs::rename(stagingFolder.toStdString(), target.toStdString(), failed);
        if (failed)
            throw cannotWrite(target);
        QFile::remove(target + "/" + ModelStaging::marker);
        return;
    }
    // The folder holds other things too (the caller's own files): only the model's own files
    // are replaced, one at a time, its manifest last, and nothing else is touched.
    for (const auto& file : modelFiles(kind) + QStringList{ModelManifest::fileName}) {
        const QString to = target + "/" + file;
        if (!QDir().mkpath(QFileInfo(to).path()))
            throw cannotWrite(to);
        fs::rename((stagingFolder + "/" + file).toStdString(), to.toStdString(), failed);
        if (failed)
            throw cannotWrite(to);
    }
}

} // namespace Speech::Linux
