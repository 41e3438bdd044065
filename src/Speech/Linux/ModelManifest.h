#pragma once

#include "Speech/SpeechModels.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace Speech::Linux {

// What a model file must be: its size and SHA-256 digest (lower-case hex).
struct ModelFileRecord {
    qint64 size = 0;
    QByteArray sha256;
    friend bool operator==(const ModelFileRecord&, const ModelFileRecord&) = default;
};
// Records by path relative to the model's folder.
using ModelRecords = std::map<QString, ModelFileRecord>;

// How a file was when it was last found to match its digest. Its modification time alone proves
// nothing: `touch -r`, `cp -p`, `rsync -t` and a backup restored in place all set it back. The
// inode's change time moves with every write, rename or time change and no user tool can set it,
// so a file of the same size, times and inode has not been written since and need not be read
// again.
struct FileStamp {
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds since the epoch
    quint64 inode = 0;
    qint64 changed = 0; // the inode's change time, nanoseconds since the epoch; 0 where unknown
    // A filesystem that keeps no change time gives no proof: such a file is read every time.
    bool trusted() const { return changed != 0; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
using ModelStamps = std::map<QString, FileStamp>;

// The install manifest, "manifest.json" in a model's folder: the size and digest of every file
// as it was installed, and the stamp of each file found to match them, so damage that keeps a
// file's size shows before a load without reading every byte at every start.
namespace ModelManifest {

inline const QString fileName = QStringLiteral("manifest.json");

// The manifest's records; absent when there is no manifest, and when it cannot be read or does
// not list every file `kind` needs (such a manifest proves nothing).
std::optional<ModelRecords> read(ModelKind kind, const QString& folder);
// The stamps of the files last found intact; none when there is no manifest, and none for a file
// noted without its change time (a manifest written before it was noted).
ModelStamps readStamps(const QString& folder);
// Writes the manifest atomically; false when it could not be written.
bool write(const QString& folder, const ModelRecords& records, const ModelStamps& stamps = {});
// A file's stamp as it is now; absent when it is no regular file.
std::optional<FileStamp> stampOf(const QString& path);
// The stamps of `kind`'s files in `folder` as they are now, of those that are there.
ModelStamps stamp(ModelKind kind, const QString& folder);
// The records of `kind`'s files as they are in `folder` now; a missing file has size -1.
ModelRecords measure(ModelKind kind, const QString& folder);
// The record of the file at `path` as it is now; size -1 when it is no file.
ModelFileRecord measured(const QString& path);
// The SHA-256 of a file (lower-case hex); empty when it cannot be read.
QByteArray sha256Of(const QString& path);
bool isHexDigest(const QByteArray& text, int length = 64);

// The files of Debian's pocketsphinx-en-us package (0.8+5prealpha+1-15), pinned here so a
// repository cannot hand out other files with digests of its own choosing.
const ModelRecords& pocketsphinxFiles();
// The pinned records of `kind`'s files: the pocketsphinx ones, none for the transducer (the hub's
// listing at the pinned revision gives its digests).
ModelRecords pinned(ModelKind kind, const ModelRecords& table = pocketsphinxFiles());

} // namespace ModelManifest

} // namespace Speech::Linux
