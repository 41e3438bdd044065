/*
 * Reads, writes and compares descriptions of a model's files: sizes with digests, which tell what
 * the bytes must be, and stamps, which tell cheaply whether a file has changed since it was
 * checked. read() and readStamps() parse the same JSON separately, so a manifest with unusable
 * stamps still gives its records. measure() and stamp() take the same two kinds of facts from the
 * files on disk, keyed by the same relative paths, so the results compare directly. Nothing is
 * kept between calls except the constant table of pinned records.
 */
#include "Speech/Linux/ModelManifest.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cctype>
#include <sys/stat.h>

namespace Speech::Linux::ModelManifest {

namespace {

// In bytes, 1048576; a file of exactly this size is still read. The size is checked before
// readAll(), so a huge file is never brought into memory.
constexpr qint64 manifestLimit = 1 << 20;

// The manifest's list of files; nothing when it cannot be read or is too large to be one.
std::optional<QJsonArray> listedFiles(const QString& folder) {
    QFile file(folder + "/" + fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > manifestLimit)
        return std::nullopt;
    // Text that is not JSON, or has no "files" array, gives an empty array here, not nothing.
    // read() then turns it down for the paths it lacks, and readStamps() finds no stamps in it.
    return QJsonDocument::fromJson(file.readAll()).object().value("files").toArray();
}

} // namespace

std::optional<ModelRecords> read(ModelKind kind, const QString& folder) {
    const auto listed = listedFiles(folder);
    if (!listed)
        return std::nullopt;
    ModelRecords records;
    for (const auto& item : *listed) {
        const auto entry = item.toObject();
        // A missing or non-numeric size becomes -1, which the check below drops. The digest is
        // lowered because records are compared byte by byte, and sha256Of() gives lower case.
        const ModelFileRecord record{static_cast<qint64>(entry.value("size").toDouble(-1)),
                                     entry.value("sha256").toString().toLatin1().toLower()};
        // A bad entry is skipped without failing the whole read; it matters only if its path is
        // one the kind needs. Of two good entries for one path, the later wins.
        if (record.size >= 0 && isHexDigest(record.sha256))
            records[entry.value("path").toString()] = record;
    }
    for (const auto& path : modelFiles(kind))
        if (!records.contains(path))
            return std::nullopt;
    return records;
}

ModelStamps readStamps(const QString& folder) {
    ModelStamps stamps;
    for (const auto& item : listedFiles(folder).value_or(QJsonArray())) {
        const auto verified = item.toObject().value("verified").toObject();
        // Each flag tells a number that was read from the 0 a failed parse also gives. An absent
        // field is an empty string, which fails to parse, so a stamp lacking any of the four is
        // left out whole.
        bool sized = false, timed = false, numbered = false, changed = false;
        const FileStamp stamp{verified.value("size").toString().toLongLong(&sized),
                              verified.value("modified").toString().toLongLong(&timed),
                              verified.value("inode").toString().toULongLong(&numbered),
                              verified.value("changed").toString().toLongLong(&changed)};
        if (sized && timed && numbered && changed)
            stamps[item.toObject().value("path").toString()] = stamp;
    }
    return stamps;
}

bool write(const QString& folder, const ModelRecords& records, const ModelStamps& stamps) {
    QJsonArray listed;
    // Goes by the records: a stamp whose path has no record is not written, and a record without a
    // stamp is written without "verified", so readStamps() gives none for it.
    for (const auto& [path, record] : records) {
        QJsonObject entry{
            {"path", path}, {"size", record.size}, {"sha256", QString::fromLatin1(record.sha256)}};
        // Written as text: a time in nanoseconds and an inode lose digits as JSON numbers.
        if (const auto found = stamps.find(path); found != stamps.end())
            entry.insert("verified",
                         QJsonObject{{"size", QString::number(found->second.size)},
                                     {"modified", QString::number(found->second.modified)},
                                     {"inode", QString::number(found->second.inode)},
                                     {"changed", QString::number(found->second.changed)}});
        listed.append(entry);
    }
    // QSaveFile writes to a temporary file and puts it in place on commit(). A return before that,
    // or a short write, leaves the earlier manifest as it was.
    QSaveFile file(folder + "/" + fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray body = QJsonDocument(QJsonObject{{"files", listed}}).toJson();
    return file.write(body) == body.size() && file.commit();
}

ModelRecords measure(ModelKind kind, const QString& folder) {
    ModelRecords records;
    // Every needed path gets a record, even when its file is missing. The size of -1 then equals
    // no record from read(), which accepts only sizes from 0 up.
    for (const auto& path : modelFiles(kind))
        records[path] = measured(folder + "/" + path);
    return records;
}

ModelFileRecord measured(const QString& path) {
    const QFileInfo info(path);
    // A file that exists but cannot be read keeps its real size with an empty digest, so it cannot
    // equal a record holding a full digest either.
    return info.isFile() ? ModelFileRecord{info.size(), sha256Of(path)} : ModelFileRecord{-1, {}};
}

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat status {};
    // stat follows symbolic links, so a linked model file is stamped by its target, and a change
    // to the target shows.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto nanoseconds = [](const timespec& time) {
        // Widened before multiplying, so the product is 64-bit: 5 s and 7 ns give 5000000007.
        return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    return FileStamp{qint64(status.st_size), nanoseconds(status.st_mtim), quint64(status.st_ino),
                     nanoseconds(status.st_ctim)};
}

ModelStamps stamp(ModelKind kind, const QString& folder) {
    ModelStamps stamps;
    for (const auto& path : modelFiles(kind))
        if (const auto found = stampOf(folder + "/" + path))
            stamps[path] = *found;
    return stamps;
}

QByteArray sha256Of(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // Reads the device to its end in pieces, so a large model is not held in memory. A failed read
    // gives an empty result, distinct from an empty file, whose digest still has 64 characters.
    if (!digest.addData(&file))
        return {};
    return digest.result().toHex();
}

bool isHexDigest(const QByteArray& text, int length) {
    if (text.size() != length)
        return false;
    // Either letter case passes, so callers lower the text first. The cast is needed because
    // isxdigit is undefined for negative char values.
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

const ModelRecords& pocketsphinxFiles() {
    // Built once, on first use, and kept until the program ends, so the returned reference stays
    // valid. Digests must be in lower case here, since they are compared as bytes.
    static const ModelRecords files{
        {"cmudict-en-us.dict",
         {3272051, "9de99dd2a24b63c653c1c30ab39388d05185cae36d0875f15c319b4ad6dc43af"}},
        {"en-us.lm.bin",
         {27114385, "db21d0642286677699e6dbc859d2e5395570222361999387ce60f6e1d01995d6"}},
        {"en-us/README",
         {1617, "8b88de980568509c646d0527b8414beef136964391903b40996d32f737bf752e"}},
        {"en-us/feat.params",
         {230, "9f8058c107ebbc42abef6d39c67c6aedbcf60ac371332e550994e12a0392cb02"}},
        {"en-us/mdef",
         {2959176, "2360f9a86889c1cfee8bd618a0269387911e5fb2920a594f506b18b8c79683b0"}},
        {"en-us/means",
         {838732, "832019e32cac12eb318964f96f469034acb12d0348eeddc3831831a100cb4dd4"}},
        {"en-us/noisedict",
         {56, "7295b07df2c204c4f87c6782b6be1a3859d7006d4e3864181c955d6dab105a33"}},
        {"en-us/sendump",
         {1969024, "8c9564c0d5bef69ca9d9bf1014abe162f071644cf02cf1fa8a483c3dc165a7a8"}},
        {"en-us/transition_matrices",
         {2080, "c1f7f28ea43177be734be1f88bd7f1b9a853d0e660f8599c67c6eaeca8bb539a"}},
        {"en-us/variances",
         {838732, "b00d696f85e96834fc10f8e5f06428d8c4db6bffdbe5845b6f69bf6efbc48fa5"}},
    };
    return files;
}

ModelRecords pinned(ModelKind kind, const ModelRecords& table) {
    ModelRecords records;
    if (fromHub(kind))
        return records;
    // A needed path that the table lacks is left out without an error, so the result may cover
    // only some of the kind's files.
    for (const auto& path : modelFiles(kind))
        if (const auto found = table.find(path); found != table.end())
            records.insert(*found);
    return records;
}

} // namespace Speech::Linux::ModelManifest
