#pragma once

#include "Platform/Processes.h"
#include "Runtime/Visibility.h"

#include <QStringList>
#include <map>

namespace Platform::Sim {

// A process table that a test fills: each process's parent and command line.
class TAVRIN_EXPORT SimProcesses : public Processes {
public:
    struct Process {
        pid_t parent = 1;
        QString executable;
        QStringList arguments;
        bool stopped = false;
    };
    std::map<pid_t, Process> table;

    std::optional<pid_t> parentProcessIdentifier(pid_t pid) override {
        const auto found = table.find(pid);
        if (found == table.end())
            return std::nullopt;
        return found->second.parent;
    }
    std::optional<QByteArray> argumentArea(pid_t pid) override;
    bool stopped(pid_t pid) override {
        const auto found = table.find(pid);
        return found != table.end() && found->second.stopped;
    }
};

// The argument area of a process with this executable and these arguments.
QByteArray argumentArea(const QString& executable, const QStringList& arguments);

} // namespace Platform::Sim
