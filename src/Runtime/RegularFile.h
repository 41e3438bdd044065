#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace Runtime {

// The whole of a file that is known to end: a regular file (a link is followed to what it
// names) of at most `limit` bytes. A device, a pipe or a socket is never read, since it may
// never end or may block the reader; neither is a file larger than the limit.
struct FileContents {
    enum class Refusal { none, notOpened, notRegular, tooLarge, notRead };
    std::optional<QByteArray> bytes;
    Refusal refusal = Refusal::none;
    QString problem; // why there are no bytes, for a person: "it is not a regular file", ...
};
FileContents readRegularFile(const QString& path, qint64 limit);

// "16 MB" for a limit of 16 × 2^20 bytes.
QString sizeText(qint64 bytes);

} // namespace Runtime
