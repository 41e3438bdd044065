#pragma once

#include "Platform/Processes.h"
#include "Runtime/Visibility.h"

#include <QString>

namespace Platform::Linux {

// Processes as /proc shows them: the parent and the state from "stat", the executable from "exe"
// and the arguments from "cmdline". The root can point at a prepared tree.
class TAVRIN_EXPORT ProcFsProcesses : public Processes {
public:
    explicit ProcFsProcesses(QString root = QStringLiteral("/proc")) : root(std::move(root)) {}

    std::optional<pid_t> parentProcessIdentifier(pid_t pid) override;
    std::optional<QByteArray> argumentArea(pid_t pid) override;
    bool stopped(pid_t pid) override;

private:
    // The fields of "stat" after the process's name.
    std::optional<QList<QByteArray>> statFields(pid_t pid);
    QString root;
};

} // namespace Platform::Linux
