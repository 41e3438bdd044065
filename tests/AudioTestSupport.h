#pragma once

#include "Log.h"

#include <QFile>
#include <QString>
#include <QStringList>

// The lines logged since `mark`, a size of the log file taken before.
inline qint64 logMark() {
    Log::flush();
    return QFile(Log::url()).size();
}

inline QStringList loggedSince(qint64 mark) {
    Log::flush();
    QFile file(Log::url());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(std::max<qint64>(mark, 0));
    QStringList messages;
    for (const auto& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
        messages << line.section(' ', 1); // without the time stamp
    return messages;
}
