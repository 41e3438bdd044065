/*
 * Checks a path with one stat call and puts what is wrong with it into words.
 */
#include "Speech/Linux/FileKind.h"

#include <QFile>
#include <sys/stat.h>

namespace Speech::Linux::FileKind {

QString of(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISLNK(mode))
        return QStringLiteral("a link");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    // A regular file's mode would also end up here, so callers rule it out first.
    return QStringLiteral("a device");
}

std::optional<QString> notAFile(const QString& name, const QString& path) {
    struct stat status {};
    // Any failure counts as missing, a dangling link or an unsearchable folder included.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return name + " is missing";
    if (S_ISREG(status.st_mode))
        return std::nullopt;
    return name + " is " + of(status.st_mode) + ", not a file";
}

} // namespace Speech::Linux::FileKind
