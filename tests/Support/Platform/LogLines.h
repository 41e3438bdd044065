#pragma once

#include "Platform/Log.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>

// Where the log ends now, for loggedSince.
inline qint64 logMark() {
    Log::flush();
    return QFile(Log::url()).size();
}

// The lines logged since `mark`, without their time stamps.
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
