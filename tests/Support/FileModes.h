#pragma once

#include <QString>
#include <sys/stat.h>

// The permission bits of a file or folder as others meet them; -1 when it is missing.
inline int fileMode(const QString& path) {
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}
