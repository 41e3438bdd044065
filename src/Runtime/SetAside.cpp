#include "Runtime/SetAside.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace Runtime {

bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

std::optional<QString> setAside(const QString& path, const QString& why) {
    constexpr int maxTries = 1000;
    const QString stem =
        path + "." + why + "-" + QString::number(QDateTime::currentSecsSinceEpoch());
    for (int attempt = 1; attempt <= maxTries; ++attempt) {
        const QString name = attempt == 1 ? stem : stem + "-" + QString::number(attempt);
        if (present(name))
            continue;
        // Whatever stands there moves itself: a link, not what it leads to; a named pipe
        // without a byte read from it.
        if (::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD,
                        QFile::encodeName(name).constData(), RENAME_NOREPLACE) == 0)
            return name;
        if (errno != EEXIST)
            return std::nullopt;
    }
    return std::nullopt;
}

} // namespace Runtime
