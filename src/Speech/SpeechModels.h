#pragma once

#include "Runtime/Task.h"
#include "Speech/SpeechRecognition.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace Speech {

// The speech-recognition package's model files: where they live, whether they are complete and
// how they are fetched.
enum class ModelKind {
    transcriber,    // the offline default recogniser's English model (pocketsphinx's en-us)
    keywordSpotter, // the vocabulary booster's acoustic model
    transducer, // the English transducer model, version two with the 8-bit encoder, from the hub
    streamingTransducer // the streaming English zipformer transducer (8-bit), from the hub
};

// What went wrong in a failed download: the transfer of a file, or the store's own handling of
// what arrived.
enum class ModelFailure {
    noConnection,         // this computer is offline
    connectionLost,       // the connection dropped during the transfer
    hostNotFound,         // the server's name did not resolve
    cannotConnect,        // the server refused the connection
    timedOut,             // the server stopped answering, or was too slow to finish
    tlsFailed,            // the secure connection could not be set up
    untrustedCertificate, // the server's certificate was refused
    badResponse,          // an answer the store cannot use (a status other than 200 or 206)
    notHttps,             // a model source, or a redirect to one, that is not HTTPS
    damagedFile,          // a file that arrived with the wrong size or digest, or cannot be read
    badManifest,          // a file list the store cannot use
    cannotWrite,          // a file, folder or lock the store cannot make
    notEnoughSpace,       // the disk has no room for the model
};

// The words a transfer failure is described with: the log keeps them and the user reads them.
// The store's own failures name the file or folder at fault, so they bring their own.
QString transferDescription(ModelFailure kind);

class ModelStoreError : public std::exception {
public:
    // A transfer failure, in its usual words.
    explicit ModelStoreError(ModelFailure kind)
        : ModelStoreError(kind, transferDescription(kind)) {}
    ModelStoreError(ModelFailure kind, QString description)
        : kind(kind), description(std::move(description)), utf8(this->description.toStdString()) {}
    const char* what() const noexcept override { return utf8.c_str(); }
    QString localizedDescription() const { return description; }

    ModelFailure kind;

private:
    QString description;
    std::string utf8;
};

// The description of any error a download throws.
QString localizedDescription(const std::exception_ptr& error);

class SpeechModels {
public:
    enum class Phase { downloading, compiling, listing };
    struct Progress {
        double fractionCompleted = 0; // 0 to 1 (reports may stray outside)
        Phase phase = Phase::downloading;
    };
    // Called on any thread, possibly after the download has ended.
    using ProgressHandler = std::function<void(Progress)>;

    virtual ~SpeechModels() = default;

    // True only when every file the model needs is in `folder` (the model's own folder) with the
    // size noted when it was installed; the transducer's, which a trial proves, need only be
    // there and not empty. Cheap: call it before every load.
    virtual bool modelsExist(ModelKind kind, const QString& folder) const = 0;
    // What keeps the files in `folder` from being the model, when some of them are there: the
    // first file that is missing, empty or (but for the transducer's) not of its installed size.
    // Nothing when the model is whole or none of its files is there. Cheap.
    virtual std::optional<QString> incompleteBecause(ModelKind kind,
                                                     const QString& folder) const = 0;
    // Checks the model in `folder` before it is loaded, against the digests noted when it was
    // installed (or pinned): a file is read again only when its size, modification time, inode or
    // inode change time changed since it was last found intact, as the manifest notes. A damaged
    // model is set aside, so the next download fetches or copies it again, and the answer says what
    // is damaged. Nothing is answered for an intact model, nor for one with nothing to hold it to
    // (files put in by hand), nor for a transducer whose files are not those installed: they are
    // new files, which its load tries, and the log says so. May read every byte: call it off the
    // main thread.
    virtual std::optional<QString> damageIn(ModelKind kind, const QString& folder) = 0;
    // Moves the model in `folder` aside, as a damaged one is, once a load refused its files; the
    // log says where they went.
    virtual void setAside(ModelKind kind, const QString& folder) = 0;
    // Where the files of the model in `folder` were set aside, while they are there and the
    // model is not in its folder. Cheap.
    virtual std::optional<QString> setAsideTo(ModelKind kind, const QString& folder) const = 0;
    // Notes that the model in `folder` was refused, of its files where they are now (in its
    // folder, or where they were set aside), so that the refusal stands across starts until
    // those files change or the refusal is forgotten. Cheap.
    virtual void noteRefusal(ModelKind kind, const QString& folder, const Refusal& refusal) = 0;
    // The refusal noted of the model's files as they are now, in its folder or set aside. Cheap.
    virtual std::optional<Refusal> standingRefusal(ModelKind kind, const QString& folder) const = 0;
    // The user tries the model again: no refusal stands for it.
    virtual void forgetRefusal(ModelKind kind, const QString& folder) = 0;
    // A model that loaded without a manifest (its files put in by hand), or a transducer that
    // loaded with files other than those its manifest notes (new ones its trial proved), gets
    // one that notes its files as they are now, so later loads hold them to that. Reads the
    // files it notes anew: off the main thread.
    virtual void recordModels(ModelKind kind, const QString& folder) = 0;
    // Removes what fetches that did not finish (a killed process) left in the models folder.
    virtual void removeLeftovers() = 0;
    // Makes sure the model is in `folder` (its default folder when absent) and answers that
    // folder. Does nothing costly when the model is already there, unless `force`. Throws
    // ModelStoreError, or CancellationError when `stop` is triggered. Resumes on the main
    // thread. A failed download leaves nothing that looks like a model behind.
    virtual Task<QString> download(ModelKind kind, std::optional<QString> folder, bool force,
                                   ProgressHandler progress, std::stop_token stop) = 0;
    // The host name of the model repository.
    virtual QString repositoryHost() const = 0;
    // Stops every fetch of this process and returns once each has ended, its caller resumed
    // with CancellationError, or after `seconds`. The event loop runs meanwhile. The process's
    // exit calls it, so that no fetch outlives the memory it uses.
    virtual void stopFetches(double seconds) = 0;
};

// The folder that holds every model: $XDG_DATA_HOME/tavrin/models.
QString defaultModelsFolder();
// A model's own folder name ("en-us-v2", "kws-110m", "parakeet-tdt-0.6b-v2-int8",
// "streaming-zipformer-en-2023-06-26") and its default folder.
QString modelFolderName(ModelKind kind);
QString defaultModelFolder(ModelKind kind);
// The files a model needs, relative to its folder.
const QStringList& modelFiles(ModelKind kind);
// Whether the model comes from the model hub (else from the distribution or the repository).
bool fromHub(ModelKind kind);
// "downloading", "compiling" or "listing".
QString phaseDescription(SpeechModels::Phase phase);

SpeechModels& speechModels();
void setSpeechModels(std::unique_ptr<SpeechModels> replacement);

} // namespace Speech
