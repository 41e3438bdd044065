#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <map>
#include <sys/types.h>

// The processes `parent` started that run a transducer model apart (its "--trialload" mode),
// and the CPU time each has used, in clock ticks.
inline std::map<pid_t, qint64> modelProcessesOf(pid_t parent) {
    std::map<pid_t, qint64> found;
    for (const auto& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        QFile command("/proc/" + entry + "/cmdline");
        if (!stat.open(QIODevice::ReadOnly) || !command.open(QIODevice::ReadOnly))
            continue;
        const QString line = QString::fromLatin1(stat.readAll());
        const auto fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12 && fields[1].toInt() == parent &&
            command.readAll().contains("--trialload"))
            found[pid_t(entry.toInt())] = fields[11].toLongLong() + fields[12].toLongLong();
    }
    return found;
}
