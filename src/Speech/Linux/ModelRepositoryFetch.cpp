/*
 * Downloads a model's files into a staging folder, checking each against the repository's own
 * list. run() first fetches and checks the whole list, so a bad one stops the work before any
 * model file is written, then fetches the files one after another and returns the records they
 * matched. Each file is hashed as it arrives and compared once complete. Failures found here are
 * thrown, and files already written stay in the staging folder.
 */
#include "Speech/Linux/ModelRepositoryFetch.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace Speech::Linux {

namespace {

// Bounds the list in memory, since its length is the server's choice; exactly 1048576 bytes still
// pass.
constexpr qint64 manifestLimit = 1 << 20;

ModelStoreError badManifest(const QString& why) {
    return ModelStoreError(ModelFailure::badManifest,
                           "The model repository's file list " + why + ".");
}

} // namespace

ModelRepositoryFetch::ModelRepositoryFetch(QUrl base, TransferLimits limits,
                                           const std::atomic<bool>& cancelled,
                                           SpeechModels::ProgressHandler progress)
    : base(std::move(base)), transfer(limits, cancelled), progress(std::move(progress)) {}

ModelRecords ModelRepositoryFetch::run(ModelKind kind, const QString& stagingFolder,
                                       const ModelRecords& pinned) {
    report(0, SpeechModels::Phase::listing);
    const auto entries = manifest(kind, pinned);
    qint64 total = 0;
    // Summed before the first download so that progress runs over all files together and not from
    // 0 to 1 for each.
    for (const auto& [path, entry] : entries)
        total += entry.size;
    qint64 before = 0;
    const QUrl modelBase = below(base, modelFolderName(kind));
    for (const auto& [path, entry] : entries) {
        fetchFile(below(modelBase, path), path, entry, stagingFolder, before, total);
        // Moves on by the listed size, which fetchFile() has just confirmed as the size received.
        // With files of 30 and 70 bytes, 35 bytes into the second report (30 + 35) / 100 = 0.65.
        before += entry.size;
    }
    return entries;
}

ModelRecords ModelRepositoryFetch::manifest(ModelKind kind, const ModelRecords& pinned) {
    QByteArray body;
    const bool whole = transfer.get(below(below(base, modelFolderName(kind)), "manifest.json"), 0,
                                    {[&body](qint64) { body.clear(); },
                                     [&body](const QByteArray& chunk) {
                                         // The chunk is added before the check, so the body can
                                         // pass the limit by at most one chunk before it is
                                         // refused.
                                         body += chunk;
                                         return body.size() <= manifestLimit;
                                     }});
    if (!whole)
        throw badManifest("is too large");
    // A body that is not JSON gives an empty list, and so fails below as not naming the first
    // needed file.
    const auto listed = QJsonDocument::fromJson(body).object().value("files").toArray();
    // Only the files the model needs are taken, each by its known name, so a list can never
    // place a file outside the model's folder.
    ModelRecords entries;
    for (const auto& path : modelFiles(kind)) {
        // Takes the first entry with this path; later duplicates are ignored.
        const auto found = std::find_if(listed.begin(), listed.end(), [&path](const auto& item) {
            return item.toObject().value("path").toString() == path;
        });
        if (found == listed.end())
            throw badManifest("does not name " + path);
        const auto item = found->toObject();
        // An absent size becomes -1 and is refused below. Lowering the digest lets it match both
        // the pinned records and the computed hash, which are in lower case.
        const ModelFileRecord entry{static_cast<qint64>(item.value("size").toDouble(-1)),
                                    item.value("sha256").toString().toLatin1().toLower()};
        if (entry.size < 0 || !ModelManifest::isHexDigest(entry.sha256))
            throw badManifest("gives no size or digest for " + path);
        const auto known = pinned.find(path);
        // A path without a pinned record is taken as the repository lists it.
        if (known != pinned.end() && known->second != entry)
            throw badManifest("gives another size or digest for " + path +
                              " than this version of Tavrin expects");
        entries[path] = entry;
    }
    return entries;
}

void ModelRepositoryFetch::fetchFile(const QUrl& url, const QString& path,
                                     const ModelFileRecord& expected, const QString& stagingFolder,
                                     qint64 before, qint64 total) {
    const QString target = stagingFolder + "/" + path;
    // Some paths have a folder of their own, such as "en-us/mdef". If it cannot be made, the open
    // below fails and reports that.
    QDir().mkpath(QFileInfo(target).path());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw ModelStoreError(ModelFailure::cannotWrite, "Couldn't write " + target + ".");
    QCryptographicHash digest(QCryptographicHash::Sha256);
    qint64 received = 0;
    // Tells the two reasons for stopping apart: too many bytes mean a damaged file, a failed write
    // means trouble on this computer.
    bool writeFailed = false;
    const bool whole = transfer.get(
        url, 0, {nullptr, [&](const QByteArray& chunk) {
                     received += chunk.size();
                     // Checked before hashing and writing, so the staged file never grows past its
                     // listed size, however much the server sends. It also keeps the reported
                     // fraction from passing 1.
                     if (received > expected.size)
                         return false;
                     digest.addData(chunk);
                     writeFailed = file.write(chunk) != chunk.size();
                     report(total > 0 ? double(before + received) / double(total) : 1.0,
                            SpeechModels::Phase::downloading);
                     return !writeFailed;
                 }});
    if (!whole && !writeFailed)
        throw damagedModelFile(path);
    // QFile buffers what it is given, so a full disk may show only at the flush; without it such a
    // file could pass the digest check, which covers the received bytes and not those on disk.
    if (writeFailed || !file.flush())
        throw ModelStoreError(ModelFailure::cannotWrite, "Couldn't write " + target + ".");
    // The size check catches a transfer that ended short, the digest one of the right length with
    // other contents.
    if (received != expected.size || digest.result().toHex() != expected.sha256)
        throw damagedModelFile(path);
}

void ModelRepositoryFetch::report(double fraction, SpeechModels::Phase phase) {
    if (progress)
        progress({fraction, phase});
}

} // namespace Speech::Linux
