#pragma once

#include "Speech/SpeechModels.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QUrl>
#include <atomic>
#include <functional>

namespace Speech::Linux {

// What went wrong in a transfer Qt reports failed; `certificateProblem` when the server's
// certificate was refused during the handshake.
ModelFailure transferFailure(QNetworkReply::NetworkError error, bool certificateProblem);

// Model files travel over HTTPS; plain http only to this computer's own loopback addresses
// (tests, a local mirror).
bool isAllowedModelSource(const QUrl& url);
// Throws a `notHttps` failure for a source that is not allowed.
void requireAllowedModelSource(const QUrl& url);

// A file that came in with the wrong size or digest.
ModelStoreError damagedModelFile(const QString& path);
// `relative` below the folder `base` names, whether or not `base` ends with a slash.
QUrl below(const QUrl& base, const QString& relative);
// The first byte of a 206 answer's "Content-Range: bytes FIRST-LAST/TOTAL"; -1 when unreadable.
qint64 rangeStart(const QByteArray& header);

// When a transfer has given up on a slow server.
struct TransferLimits {
    double stallSeconds = 30;  // nothing received this long: timed out
    double minimumRate = 1024; // fewer bytes a second than this over `stallSeconds`: timed out
};

// One GET of a model file or listing, on the calling thread's own event loop. Throws
// ModelStoreError with what went wrong (a status other than 200 or 206 is a bad response),
// CancellationError when `cancelled` turns true.
class ModelTransfer {
public:
    struct Sink {
        // Where the body starts in the whole file: 0, or the offset asked for when the server
        // honoured the range.
        std::function<void(qint64 from)> begin;
        // Each received chunk; answers false to give the transfer up.
        std::function<bool(const QByteArray& chunk)> write;
    };

    ModelTransfer(TransferLimits limits, const std::atomic<bool>& cancelled);
    // Fetches `url` from byte `offset` on (a Range request when it is not 0). Answers false when
    // the sink gave the transfer up.
    bool get(const QUrl& url, qint64 offset, const Sink& sink) const;

private:
    TransferLimits limits;
    const std::atomic<bool>& cancelled;
};

} // namespace Speech::Linux
