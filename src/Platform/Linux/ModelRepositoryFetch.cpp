/*
 * Downloads a model's files from the repository into a staging folder, one transfer at a time. The
 * manifest comes first and gives a size and a SHA-256 digest for each needed file; the files are
 * then fetched in turn and checked against it. Both steps go through transfer, which hands
 * arriving bytes to a sink and turns cancellation, stalls and network failures into exceptions,
 * while a false result means the sink refused the bytes. A local event loop drives each transfer,
 * so the calling thread waits until it ends.
 */
#include "Platform/Linux/ModelRepositoryFetch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <cctype>

namespace Platform::Linux {

namespace {

// The list is gathered in memory, so the transfer is cut off once the body passes 1 MiB.
constexpr qint64 manifestLimit = 1 << 20;
// Bounds how long a stop goes unnoticed while no bytes arrive.
constexpr int cancelPollMs = 50;

ModelStoreError storeError(StoreError::Code code, const QString& description) {
    return ModelStoreError(StoreError::domain, code, description);
}

ModelStoreError damaged(const QString& path) {
    return storeError(StoreError::damagedFile,
                      "The speech model file \"" + path + "\" arrived damaged.");
}

ModelStoreError badManifest(const QString& why) {
    return storeError(StoreError::badManifest, "The model repository's file list " + why + ".");
}

// The added slash keeps the base's last part: "/speech" and "en" give "/speech/en", with or
// without a slash at the end of the base.
QUrl below(const QUrl& base, const QString& relative) {
    QUrl url = base;
    QString path = url.path();
    if (!path.endsWith('/'))
        path += '/';
    url.setPath(path + relative);
    return url;
}

// A SHA-256 digest is 32 bytes, hence 64 hex digits. The cast is needed because isxdigit is
// undefined for the negative values a plain char can hold.
bool isHexDigest(const QByteArray& text) {
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

int urlErrorCode(QNetworkReply::NetworkError error, bool certificateProblem) {
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return UrlError::cannotFindHost;
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
        return UrlError::cannotConnectToHost;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
        return UrlError::networkConnectionLost;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return UrlError::timedOut;
    case E::SslHandshakeFailedError:
        // Qt has one code for failed handshakes; the flag set by sslErrors tells a rejected
        // certificate from other causes.
        return certificateProblem ? UrlError::serverCertificateUntrusted
                                  : UrlError::secureConnectionFailed;
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
        return UrlError::notConnectedToInternet;
    default:
        return UrlError::badServerResponse;
    }
}

ModelRepositoryFetch::ModelRepositoryFetch(QUrl base, double stallSeconds,
                                           const std::atomic<bool>& cancelled,
                                           SpeechModels::ProgressHandler progress)
    : base(std::move(base)), stallSeconds(stallSeconds), cancelled(cancelled),
      progress(std::move(progress)) {}

void ModelRepositoryFetch::run(ModelKind kind, const QString& stagingFolder) {
    report(0, SpeechModels::Phase::listing);
    const auto entries = manifest(kind);
    qint64 total = 0;
    for (const auto& entry : entries)
        total += entry.size;
    // Bytes of the files already finished, so progress does not restart with each file: with sizes
    // 300 and 100, halfway through the second is (300 + 50) / 400 = 0.875.
    qint64 before = 0;
    const QUrl modelBase = below(base, modelFolderName(kind));
    for (const auto& entry : entries) {
        fetchFile(below(modelBase, entry.path), entry, stagingFolder, before, total);
        before += entry.size;
    }
}

std::vector<ModelRepositoryFetch::Entry> ModelRepositoryFetch::manifest(ModelKind kind) {
    QByteArray body;
    const bool whole = transfer(below(below(base, modelFolderName(kind)), "manifest.json"),
                                [&body](const QByteArray& chunk) {
                                    body += chunk;
                                    return body.size() <= manifestLimit;
                                });
    if (!whole)
        throw badManifest("is too large");
    // Text that is not valid JSON yields an empty array, and so is reported below as not naming a
    // needed file.
    const auto listed = QJsonDocument::fromJson(body).object().value("files").toArray();
    // Only the files the model needs are taken, each by its known name, so a list can never
    // place a file outside the model's folder.
    std::vector<Entry> entries;
    for (const auto& path : modelFiles(kind)) {
        const auto found = std::find_if(listed.begin(), listed.end(), [&path](const auto& item) {
            return item.toObject().value("path").toString() == path;
        });
        if (found == listed.end())
            throw badManifest("does not name " + path);
        const auto item = found->toObject();
        // A missing or non-numeric size becomes -1 and is turned down below, while zero is
        // accepted. The digest is lowered because fetchFile compares it with toHex, which gives
        // lowercase.
        Entry entry{path, static_cast<qint64>(item.value("size").toDouble(-1)),
                    item.value("sha256").toString().toLatin1().toLower()};
        if (entry.size < 0 || !isHexDigest(entry.sha256))
            throw badManifest("gives no size or digest for " + path);
        entries.push_back(entry);
    }
    return entries;
}

void ModelRepositoryFetch::fetchFile(const QUrl& url, const Entry& entry,
                                     const QString& stagingFolder, qint64 before, qint64 total) {
    const QString path = stagingFolder + "/" + entry.path;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw storeError(StoreError::cannotWrite, "Couldn't write " + path + ".");
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 received = 0;
    // transfer returns false whatever made the sink refuse; this flag tells a failed write from a
    // file longer than listed.
    bool writeFailed = false;
    const bool whole = transfer(url, [&](const QByteArray& chunk) {
        received += chunk.size();
        if (received > entry.size)
            return false;
        digest.addData(chunk);
        writeFailed = file.write(chunk) != chunk.size();
        report(total > 0 ? double(before + received) / double(total) : 1.0,
               SpeechModels::Phase::downloading);
        return !writeFailed;
    });
    if (!whole && !writeFailed)
        throw damaged(entry.path);
    if (writeFailed || !file.flush())
        throw storeError(StoreError::cannotWrite, "Couldn't write " + path + ".");
    // The sink stops a file that runs over its size; one that ends early or has altered bytes is
    // caught here.
    if (received != entry.size || digest.result().toHex() != entry.sha256)
        throw damaged(entry.path);
}

bool ModelRepositoryFetch::transfer(const QUrl& url, const Sink& sink) {
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    bool stalled = false;
    bool refused = false;
    bool certificateProblem = false;
    QTimer stall;
    // Restarted whenever data arrives, so it measures silence, not total time: at 30 seconds, a
    // slow transfer may run for an hour if no gap lasts that long.
    stall.setSingleShot(true);
    stall.setInterval(static_cast<int>(stallSeconds * 1000));
    QTimer cancelPoll;
    cancelPoll.setInterval(cancelPollMs);
    QObject::connect(&stall, &QTimer::timeout, reply, [&] {
        stalled = true;
        reply->abort();
    });
    QObject::connect(&cancelPoll, &QTimer::timeout, reply, [&] {
        if (cancelled.load())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        stall.start();
        if (!sink(reply->readAll())) {
            refused = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [&](const QList<QSslError>&) { certificateProblem = true; });
    // An abort also emits finished, so a stop, a stall and a refusal leave the loop by this same
    // way.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    stall.start();
    cancelPoll.start();
    loop.exec();
    // Bytes still buffered when the reply finishes are handed over here, unless the sink has
    // already refused.
    if (!refused && reply->bytesAvailable() > 0 && !sink(reply->readAll()))
        refused = true;
    const auto error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    // An abort leaves an error on the reply as well, so its causes are tested first; otherwise a
    // stop would surface as badServerResponse.
    if (cancelled.load())
        throw CancellationError();
    if (stalled)
        throw UrlError::make(UrlError::timedOut);
    if (refused)
        return false;
    if (error != QNetworkReply::NoError)
        throw UrlError::make(urlErrorCode(error, certificateProblem));
    // A status such as 204 sets no network error, and would otherwise pass for a whole body.
    if (status != 200)
        throw UrlError::make(UrlError::badServerResponse);
    return true;
}

void ModelRepositoryFetch::report(double fraction, SpeechModels::Phase phase) {
    if (progress)
        progress({fraction, phase});
}

} // namespace Platform::Linux
