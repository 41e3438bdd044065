#pragma once

#include "Speech/Linux/ModelManifest.h"
#include "Speech/Linux/ModelTransfer.h"
#include "Speech/SpeechModels.h"

#include <QUrl>
#include <atomic>

namespace Speech::Linux {

// Fetches a model's files from the model repository into a staging folder, on the calling
// thread (which must be free to run its own event loop). The repository holds, under
// "<base>/<model folder name>/", a "manifest.json" ({"files": [{"path", "size", "sha256"}]})
// and the files it lists. The digests that count are the ones this program pins: a repository
// whose list or files differ from them is refused.
class ModelRepositoryFetch {
public:
    ModelRepositoryFetch(QUrl base, TransferLimits limits, const std::atomic<bool>& cancelled,
                         SpeechModels::ProgressHandler progress);
    // Answers the records of the files now in the staging folder.
    ModelRecords run(ModelKind kind, const QString& stagingFolder, const ModelRecords& pinned);

private:
    ModelRecords manifest(ModelKind kind, const ModelRecords& pinned);
    void fetchFile(const QUrl& url, const QString& path, const ModelFileRecord& expected,
                   const QString& stagingFolder, qint64 before, qint64 total);
    void report(double fraction, SpeechModels::Phase phase);

    QUrl base;
    ModelTransfer transfer;
    SpeechModels::ProgressHandler progress;
};

} // namespace Speech::Linux
