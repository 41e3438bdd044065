#pragma once

#include "Platform/SpeechModels.h"

#include <QNetworkReply>
#include <QUrl>
#include <atomic>
#include <functional>
#include <vector>

namespace Platform::Linux {

// The URL-loading error code for a failed transfer; `certificateProblem` when the server's
// certificate was refused during the handshake.
int urlErrorCode(QNetworkReply::NetworkError error, bool certificateProblem);

// Fetches a model's files from the model repository into a staging folder, on the calling
// thread (which must be free to run its own event loop). The repository holds, under
// "<base>/<model folder name>/", a "manifest.json" ({"files": [{"path", "size", "sha256"}]})
// and the files it lists. Every file arrives checked against its size and SHA-256 digest.
class ModelRepositoryFetch {
public:
    ModelRepositoryFetch(QUrl base, double stallSeconds, const std::atomic<bool>& cancelled,
                         SpeechModels::ProgressHandler progress);
    void run(ModelKind kind, const QString& stagingFolder);

private:
    struct Entry {
        QString path;
        qint64 size = 0;
        QByteArray sha256; // lower-case hex
    };
    // Where each received chunk goes; answers false to give the transfer up.
    using Sink = std::function<bool(const QByteArray& chunk)>;

    std::vector<Entry> manifest(ModelKind kind);
    void fetchFile(const QUrl& url, const Entry& entry, const QString& stagingFolder, qint64 before,
                   qint64 total);
    // Answers false when the sink gave the transfer up.
    bool transfer(const QUrl& url, const Sink& sink);
    void report(double fraction, SpeechModels::Phase phase);

    QUrl base;
    double stallSeconds;
    const std::atomic<bool>& cancelled;
    SpeechModels::ProgressHandler progress;
};

} // namespace Platform::Linux
