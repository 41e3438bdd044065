/*
 * Puts a speech model's files into a folder without holding up the caller. The coroutine returns
 * early when the files are already there; otherwise a worker thread stages them, from the
 * distribution's copy or the repository, and installs them. The worker leaves any exception in a
 * shared Job and posts the caller's resumption to the scheduler, after which the coroutine
 * rethrows it. Cancellation travels the other way, through the Job's flag, which the copying loop
 * and the repository transfer poll.
 */
#include "Platform/Linux/LinuxSpeechModels.h"

#include "Platform/Linux/ModelRepositoryFetch.h"
#include "Platform/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <filesystem>

namespace Platform::Linux {

namespace {

// 256 KiB. The cancel flag is read and progress reported once per chunk, so this sets how finely
// both work.
constexpr qint64 copyChunk = 1 << 18;

ModelStoreError cannotWrite(const QString& path) {
    return ModelStoreError(StoreError::domain, StoreError::cannotWrite,
                           "Couldn't write " + path + ".");
}

// Hidden and system entries count too, so a folder holding just a dotfile is not empty and install
// will not rename over it.
bool isEmptyFolder(const QString& path) {
    return QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                              QDir::System);
}

} // namespace

// Shared by the coroutine and its worker. The flag is atomic because a stop may set it while the
// worker reads it; the error is plain, being written before the resumption is posted and read
// after it.
struct LinuxSpeechModels::Job {
    std::atomic<bool> cancelled = false;
    std::exception_ptr error;
};

LinuxSpeechModels::Sources LinuxSpeechModels::defaultSources() {
    const QString repository = qEnvironmentVariable("TAVRIN_MODEL_REPOSITORY");
    return {"/usr/share/pocketsphinx/model/en-us",
            QUrl(repository.isEmpty() ? "https://models.tavrin.app/speech" : repository), 30};
}

LinuxSpeechModels::LinuxSpeechModels() : LinuxSpeechModels(defaultSources()) {}

LinuxSpeechModels::LinuxSpeechModels(Sources sources) : sources(std::move(sources)) {}

bool LinuxSpeechModels::modelsExist(ModelKind kind, const QString& folder) const {
    // Presence and a size above zero are tested, not the contents, so replacing a bad file that
    // passes here takes `force`.
    for (const auto& file : modelFiles(kind)) {
        const QFileInfo info(folder + "/" + file);
        if (!info.isFile() || info.size() == 0)
            return false;
    }
    return true;
}

QString LinuxSpeechModels::repositoryHost() const {
    return sources.repository.host();
}

Task<QString> LinuxSpeechModels::download(ModelKind kind, std::optional<QString> folder, bool force,
                                          ProgressHandler progress, std::stop_token stop) {
    const QString target =
        folder ? QFileInfo(*folder).absoluteFilePath() : defaultModelFolder(kind);
    if (!force && modelsExist(kind, target))
        co_return target;
    auto job = std::make_shared<Job>();
    // If a stop was already requested, the callback runs right here and the worker starts with the
    // flag set.
    std::stop_callback onStop(stop, [job] { job->cancelled = true; });
    auto& clock = Platform::scheduler();
    Handover done([&](std::coroutine_handle<> caller) {
        // The worker keeps its own copy of the store, so replacing the service cannot pull it away.
        auto* worker = QThread::create([store = LinuxSpeechModels(sources), kind, target, force,
                                        progress, job, &clock, caller] {
            // fetch keeps its exceptions in the job, so the post below is reached after a failure
            // too; without it the coroutine would stay suspended.
            store.fetch(kind, target, force, progress, *job);
            clock.post([caller] { caller.resume(); });
        });
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
    });
    co_await done;
    if (job->error)
        std::rethrow_exception(job->error);
    co_return target;
}

void LinuxSpeechModels::fetch(ModelKind kind, const QString& target, bool force,
                              const ProgressHandler& progress, Job& job) const {
    try {
        const QString parent = QFileInfo(target).path();
        if (!QDir().mkpath(parent))
            throw cannotWrite(parent);
        // Staging beside the target lets install rename within one filesystem, as a rename cannot
        // cross two. For "/a/en" the folder is "/a/.en.partial-" and six random characters.
        // Whatever is left of it is deleted when fetch ends, by success or by exception.
        QTemporaryDir staging(parent + "/." + QFileInfo(target).fileName() + ".partial-XXXXXX");
        if (!staging.isValid())
            throw cannotWrite(parent);
        // A temporary folder is private; the model's folder is as readable as its neighbours.
        QFile::setPermissions(staging.path(), QFileInfo(parent).permissions());
        if (distributionHas(kind))
            copyFromDistribution(kind, staging.path(), progress, job);
        else
            ModelRepositoryFetch(sources.repository, sources.stallSeconds, job.cancelled, progress)
                .run(kind, staging.path());
        if (progress)
            progress({1.0, Phase::compiling});
        // The cancel flag is not read from here on: a stop that comes after staging does not
        // prevent the install.
        install(kind, staging.path(), target, force);
    } catch (...) {
        job.error = std::current_exception();
    }
}

bool LinuxSpeechModels::distributionHas(ModelKind kind) const {
    // An incomplete distribution copy counts as none: one missing or empty file sends the whole
    // model to the repository.
    return !sources.distributionFolder.isEmpty() && modelsExist(kind, sources.distributionFolder);
}

void LinuxSpeechModels::copyFromDistribution(ModelKind kind, const QString& stagingFolder,
                                             const ProgressHandler& progress,
                                             const Job& job) const {
    // Sizes are added up first so that the fraction covers the whole model: with files of 300 and
    // 100 bytes, finishing the first reports 0.75.
    qint64 total = 0;
    for (const auto& file : modelFiles(kind))
        total += QFileInfo(sources.distributionFolder + "/" + file).size();
    qint64 copied = 0;
    for (const auto& file : modelFiles(kind)) {
        const QString to = stagingFolder + "/" + file;
        QDir().mkpath(QFileInfo(to).path());
        QFile in(sources.distributionFolder + "/" + file);
        QFile out(to);
        if (!in.open(QIODevice::ReadOnly))
            throw ModelStoreError(StoreError::domain, StoreError::damagedFile,
                                  "Couldn't read " + in.fileName() + ".");
        if (!out.open(QIODevice::WriteOnly))
            throw cannotWrite(to);
        while (!in.atEnd()) {
            if (job.cancelled.load())
                throw CancellationError();
            const QByteArray chunk = in.read(copyChunk);
            if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                throw cannotWrite(to);
            copied += chunk.size();
            if (progress)
                progress({total > 0 ? double(copied) / double(total) : 1.0, Phase::downloading});
        }
        // Buffered bytes can fail to reach the disk as late as the flush, so the sizes are
        // compared after it.
        if (!out.flush() || out.size() != in.size())
            throw cannotWrite(to);
    }
}

void LinuxSpeechModels::install(ModelKind kind, const QString& stagingFolder, const QString& target,
                                bool force) const {
    // The lock file stands beside the target, not inside, where it would make an empty folder
    // non-empty and rule out the single rename. Waiting for it has no time limit.
    QLockFile lock(target + ".lock");
    if (!lock.lock())
        throw cannotWrite(target);
    // Another fetch may have put the model in place while this one ran.
    if (!force && modelsExist(kind, target))
        return;
    namespace fs = std::filesystem;
    std::error_code failed;
    if (!QFileInfo::exists(target) || isEmptyFolder(target)) {
        // Renaming a folder over an empty one is atomic: the model appears whole or not at all.
        fs::rename(stagingFolder.toStdString(), target.toStdString(), failed);
        if (failed)
            throw cannotWrite(target);
        return;
    }
    // The folder holds other things too (a stale model, the caller's own files): only the
    // model's own files are replaced, one at a time, and nothing else is touched.
    for (const auto& file : modelFiles(kind)) {
        const QString to = target + "/" + file;
        if (!QDir().mkpath(QFileInfo(to).path()))
            throw cannotWrite(to);
        fs::rename((stagingFolder + "/" + file).toStdString(), to.toStdString(), failed);
        if (failed)
            throw cannotWrite(to);
    }
}

} // namespace Platform::Linux
