/*
 * Reads a whole file into memory after checking type and size on the opened descriptor, so the
 * checks concern the very file that is read. The size found there only sets the first buffer; the
 * limit is tested again on what arrives. Failures return a refusal with a reason instead of
 * throwing.
 */
#include "Runtime/RegularFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Runtime {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the file on every way out of the reader. Copying is forbidden because two owners would
// close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

using Refusal = FileContents::Refusal;

FileContents refused(Refusal refusal, QString problem) {
    return {std::nullopt, refusal, std::move(problem)};
}

} // namespace

QString sizeText(qint64 bytes) {
    constexpr qint64 mebibyte = qint64(1) << 20;
    // Only whole multiples are shortened: 2097152 gives "2 MB", 1536 gives "1536 bytes" and 0
    // gives "0 bytes".
    if (bytes > 0 && bytes % mebibyte == 0)
        return QString::number(bytes / mebibyte) + " MB";
    return QString::number(bytes) + " bytes";
}

FileContents readRegularFile(const QString& path, qint64 limit) {
    // Not blocking: opening a pipe that has no writer would otherwise wait for one.
    const Descriptor file(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return refused(Refusal::notOpened, systemReason(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return refused(Refusal::notRead, systemReason(errno));
    if (S_ISDIR(info.st_mode))
        return refused(Refusal::notRegular, "it is a folder");
    if (!S_ISREG(info.st_mode))
        return refused(Refusal::notRegular, "it is not a regular file");
    const QString tooLarge = "it is larger than " + sizeText(limit);
    if (info.st_size > limit)
        return refused(Refusal::tooLarge, tooLarge);
    // The file may grow while it is read: one byte past the limit says so.
    QByteArray bytes(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit)
                return refused(Refusal::tooLarge, tooLarge);
            // Grows by at least one byte, as `filled` is at most `limit` here. With a limit of
            // 10000 and a reported size of 0, full reads take the buffer from 1 to 4098 and then
            // to 10001, where filling it proves the file too large.
            bytes.resize(qsizetype(std::min<qint64>(limit + 1, qint64(filled) * 2 + 4096)));
        }
        const ssize_t got =
            ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        // A signal interrupted the read before any data came, so it is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refused(Refusal::notRead, systemReason(errno));
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > limit)
        return refused(Refusal::tooLarge, tooLarge);
    bytes.truncate(filled);
    return {std::move(bytes), Refusal::none, QString()};
}

} // namespace Runtime
