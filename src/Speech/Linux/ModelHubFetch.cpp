/*
 * Brings one hub model into a staging folder in a fixed order: read the listing, check free space
 * against the summed sizes, download the files one after another, then read each back from disk
 * and compare its digest. The listing drives every later step, since its sizes bound the writes
 * and weigh the progress, and its digests decide whether a file is accepted. Failures leave as
 * ModelStoreError, and only a lost connection is retried, inside the download of a single file.
 * The records handed back exist only when every file has passed.
 */
#include "Speech/Linux/ModelHubFetch.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>

namespace Speech::Linux {

namespace {

// 4 MiB, the most of a listing that is held in memory.
constexpr qint64 listingLimit = 4 << 20;
// Room left over for the manifest and the file system's own needs.
constexpr qint64 spaceMargin = 16 << 20;
// Reconnections to one file, each after one that brought some bytes.
constexpr int resumeLimit = 8;
constexpr qint64 readChunk = 1 << 20;
constexpr qint64 reportIntervalMs = 100;

// `why` has to finish the sentence, as in "is too large".
ModelStoreError badListing(const QString& why) {
    return ModelStoreError(ModelFailure::badManifest, "The model hub's file list " + why + ".");
}

bool isDropped(const ModelStoreError& error) {
    return error.kind == ModelFailure::connectionLost;
}

} // namespace

// Listing and downloads both name the same revision, so the digests belong to the bytes fetched.
// Change a repository and its revision together, and keep the names from modelFiles() present in
// it.
const QString ModelHubFetch::repository =
    QStringLiteral("csukuangfj/sherpa-onnx-nemo-parakeet-tdt-0.6b-v2-int8");
const QString ModelHubFetch::revision = QStringLiteral("4aaf72a5d1fe523f420925319c360d87007df1cf");
const QString ModelHubFetch::streamingRepository =
    QStringLiteral("csukuangfj/sherpa-onnx-streaming-zipformer-en-2023-06-26");
const QString ModelHubFetch::streamingRevision =
    QStringLiteral("6037ea07e3abfe599ad00d418968bcf9656e7472");

// Every kind other than streamingTransducer gets the first pair, so callers must pass hub models
// only.
ModelHubFetch::Pin ModelHubFetch::pin(ModelKind kind) {
    if (kind == ModelKind::streamingTransducer)
        return {streamingRepository, streamingRevision};
    return {repository, revision};
}

ModelHubFetch::ModelHubFetch(ModelKind kind, QUrl hub, TransferLimits limits,
                             const std::atomic<bool>& cancelled,
                             SpeechModels::ProgressHandler progress, FreeSpace freeSpace)
    : kind(kind), pinned(pin(kind)), hub(std::move(hub)), transfer(limits, cancelled),
      progress(std::move(progress)), freeSpace(std::move(freeSpace)) {}

ModelRecords ModelHubFetch::run(const QString& stagingFolder) {
    report(0, SpeechModels::Phase::listing);
    const Listing files = listing();
    qint64 total = 0;
    for (const auto& [path, listed] : files)
        total += listed.size;
    requireSpace(stagingFolder, total);
    // Bytes of the files already finished, so that the bar spans the whole model: with files of 10
    // and 30 bytes, half of the second reports (10 + 15) / 40 = 0.625.
    qint64 before = 0;
    for (const auto& [path, listed] : files) {
        fetchFile(path, listed, stagingFolder, before, total);
        before += listed.size;
    }
    // The digest check reports under this phase, with the bar already full.
    report(1.0, SpeechModels::Phase::compiling);
    return check(stagingFolder, files);
}

ModelHubFetch::Listing ModelHubFetch::listing() {
    QByteArray body;
    const QUrl url = below(hub, "api/models/" + pinned.repository + "/tree/" + pinned.revision);
    // The first callback drops what was collected whenever a body begins; the second refuses more
    // once the limit is passed, which makes get() answer false.
    const bool whole = transfer.get(url, 0,
                                    {[&body](qint64) { body.clear(); },
                                     [&body](const QByteArray& chunk) {
                                         body += chunk;
                                         return body.size() <= listingLimit;
                                     }});
    if (!whole)
        throw badListing("is too large");
    // Malformed JSON, or JSON that is not an array, gives an empty array here and so fails below
    // as a listing that lacks the first file.
    const QJsonArray listed = QJsonDocument::fromJson(body).array();
    // Only the files the model needs are taken, each by its known name.
    Listing files;
    for (const auto& path : modelFiles(kind)) {
        const auto found = std::find_if(listed.begin(), listed.end(), [&path](const auto& item) {
            return item.toObject().value("path").toString() == path &&
                   item.toObject().value("type").toString() == "file";
        });
        if (found == listed.end())
            throw badListing("does not name " + path);
        const auto item = found->toObject();
        const auto lfs = item.value("lfs").toObject();
        // A missing or non-numeric size becomes -1 and is refused below with the empty files.
        Listed entry{static_cast<qint64>(item.value("size").toDouble(-1)), {}, {}};
        if (!lfs.isEmpty())
            entry.sha256 = lfs.value("oid").toString().toLatin1().toLower();
        else
            entry.gitBlob = item.value("oid").toString().toLatin1().toLower();
        const bool digested = lfs.isEmpty() ? ModelManifest::isHexDigest(entry.gitBlob, 40)
                                            : ModelManifest::isHexDigest(entry.sha256);
        // Past this point a size is positive and exactly one digest is filled in; check() relies
        // on that when it picks the digest by whether sha256 is empty.
        if (entry.size <= 0 || !digested)
            throw badListing("gives no size or digest for " + path);
        files[path] = entry;
    }
    return files;
}

// A negative answer from freeSpace means the amount is unknown, and the download goes ahead.
// Otherwise a model of 600 MiB needs 616 MiB free.
void ModelHubFetch::requireSpace(const QString& stagingFolder, qint64 total) const {
    const qint64 free = freeSpace(stagingFolder);
    if (free >= 0 && free < total + spaceMargin) {
        const QLocale locale;
        throw ModelStoreError(ModelFailure::notEnoughSpace,
                              "There isn't enough free disk space for the speech model: it needs " +
                                  locale.formattedDataSize(total + spaceMargin) + ", and " +
                                  locale.formattedDataSize(free) + " are free.");
    }
}

void ModelHubFetch::fetchFile(const QString& path, const Listed& listed,
                              const QString& stagingFolder, qint64 before, qint64 total) {
    const QString target = stagingFolder + "/" + path;
    QFile file(target);
    // WriteOnly truncates, so a file left from an earlier run is never continued; resuming happens
    // only within this call.
    if (!file.open(QIODevice::WriteOnly))
        throw ModelStoreError(ModelFailure::cannotWrite, "Couldn't write " + target + ".");
    const QUrl url = below(hub, pinned.repository + "/resolve/" + pinned.revision + "/" + path);
    qint64 received = 0;
    bool writeFailed = false;
    const ModelTransfer::Sink sink{[&](qint64 from) {
                                       // A server that ignores the range sends the file again from
                                       // its start.
                                       if (from == 0 && received > 0) {
                                           writeFailed = !file.resize(0) || !file.seek(0);
                                           received = 0;
                                       }
                                   },
                                   [&](const QByteArray& chunk) {
                                       // Refused before writing: with 90 of 100 listed bytes
                                       // received, a chunk of 20 stops the transfer. The false
                                       // answer then means a damaged file unless writeFailed says
                                       // the disk was at fault.
                                       if (writeFailed || received + chunk.size() > listed.size)
                                           return false;
                                       writeFailed = file.write(chunk) != chunk.size();
                                       received += chunk.size();
                                       reportReceived(before + received, total,
                                                      received == listed.size);
                                       return !writeFailed;
                                   }};
    // Attempt 0 is the first request, so at most nine are made. Each asks for the bytes from
    // `received` onward, and `start` shows whether it brought anything.
    for (int attempt = 0;; ++attempt) {
        const qint64 start = received;
        try {
            if (!transfer.get(url, received, sink) && !writeFailed)
                throw damagedModelFile(path);
            // A body that stops short of the file without an error is a connection that closed
            // quietly, and resumes as a dropped one does; one that brings nothing more is a file
            // shorter than the listing says.
            if (received < listed.size && !writeFailed && received > start)
                throw ModelStoreError(ModelFailure::connectionLost);
            break;
        } catch (const ModelStoreError& failure) {
            if (!isDropped(failure) || received == start || attempt >= resumeLimit)
                throw;
        }
    }
    // Buffered bytes may reach the disk only at the flush, so a full disk can first show here.
    if (writeFailed || !file.flush())
        throw ModelStoreError(ModelFailure::cannotWrite, "Couldn't write " + target + ".");
    if (received != listed.size)
        throw damagedModelFile(path);
}

// Hashes what is on disk rather than what arrived, computing both digests in one pass because the
// listing gives only one of them.
ModelRecords ModelHubFetch::check(const QString& stagingFolder, const Listing& files) const {
    ModelRecords records;
    for (const auto& [path, listed] : files) {
        QFile file(stagingFolder + "/" + path);
        if (!file.open(QIODevice::ReadOnly))
            throw damagedModelFile(path);
        QCryptographicHash sha256(QCryptographicHash::Sha256);
        QCryptographicHash gitBlob(QCryptographicHash::Sha1);
        // Git hashes a blob as a header, its length and a zero byte before the content: a file of
        // 5 bytes starts with "blob 5" and the zero byte.
        gitBlob.addData("blob " + QByteArray::number(file.size()) + '\0');
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(readChunk);
            // An empty read before the end is a read error; without this the loop would not end.
            if (chunk.isEmpty())
                throw damagedModelFile(path);
            sha256.addData(chunk);
            gitBlob.addData(chunk);
        }
        const QByteArray digest = sha256.result().toHex();
        const bool matches = listed.sha256.isEmpty() ? gitBlob.result().toHex() == listed.gitBlob
                                                     : digest == listed.sha256;
        if (file.size() != listed.size || !matches)
            throw damagedModelFile(path);
        // The SHA-256 is recorded even for files matched by their git blob, so all records carry
        // the same kind of digest.
        records[path] = {file.size(), digest};
    }
    return records;
}

// The timer is invalid until the first report, which therefore always goes out.
void ModelHubFetch::reportReceived(qint64 received, qint64 total, bool fileDone) {
    // Every report travels to the main thread: a few a second are plenty for a bar, and each
    // file's end is always told.
    if (!fileDone && sinceReport.isValid() && sinceReport.elapsed() < reportIntervalMs)
        return;
    sinceReport.start();
    report(total > 0 ? double(received) / double(total) : 1.0, SpeechModels::Phase::downloading);
}

void ModelHubFetch::report(double fraction, SpeechModels::Phase phase) const {
    if (progress)
        progress({fraction, phase});
}

} // namespace Speech::Linux
