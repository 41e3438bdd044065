#pragma once

#include "Speech/Linux/ModelManifest.h"
#include "Speech/Linux/ModelTransfer.h"
#include "Speech/SpeechModels.h"

#include <QElapsedTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <map>

namespace Speech::Linux {

// Fetches a hub model (the transducer or the streaming transducer) from the model hub into a
// staging folder, on the calling thread (which must be free to run its own event loop). The hub's
// listing of the model repository at the pinned revision gives each file's size and digest; each
// file then comes over HTTPS, resumed with a Range request after a dropped connection, and is
// checked before it counts.
class ModelHubFetch {
public:
    static const QString repository;
    static const QString revision;
    static const QString streamingRepository;
    static const QString streamingRevision;
    // The repository of a hub model and its pinned revision.
    struct Pin {
        QString repository;
        QString revision;
    };
    static Pin pin(ModelKind kind);
    // Bytes free on the file system that holds a folder.
    using FreeSpace = std::function<qint64(const QString& folder)>;

    ModelHubFetch(ModelKind kind, QUrl hub, TransferLimits limits,
                  const std::atomic<bool>& cancelled, SpeechModels::ProgressHandler progress,
                  FreeSpace freeSpace);
    // Answers the records of the files now in the staging folder.
    ModelRecords run(const QString& stagingFolder);

private:
    // A listed file: its size and either its SHA-256 (files the hub keeps in large-file storage)
    // or the SHA-1 of its git blob (small files kept in the repository itself).
    struct Listed {
        qint64 size = 0;
        QByteArray sha256;
        QByteArray gitBlob;
    };
    using Listing = std::map<QString, Listed>;

    Listing listing();
    void requireSpace(const QString& stagingFolder, qint64 total) const;
    void fetchFile(const QString& path, const Listed& listed, const QString& stagingFolder,
                   qint64 before, qint64 total);
    ModelRecords check(const QString& stagingFolder, const Listing& files) const;
    void reportReceived(qint64 received, qint64 total, bool fileDone);
    void report(double fraction, SpeechModels::Phase phase) const;

    ModelKind kind;
    Pin pinned;
    QUrl hub;
    ModelTransfer transfer;
    SpeechModels::ProgressHandler progress;
    FreeSpace freeSpace;
    QElapsedTimer sinceReport;
};

} // namespace Speech::Linux
