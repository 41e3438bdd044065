#include "Platform/Linux/ProcFsProcesses.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cstdint>

namespace Platform::Linux {

namespace {

std::optional<QByteArray> readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Wine's loaders, when they have not put the Windows program in their own place, carry it as
// their first real argument.
bool isWineLoader(const QByteArray& argument) {
    const QByteArray name = argument.mid(argument.lastIndexOf('/') + 1);
    return name == "wine" || name == "wine64" || name == "wine-preloader" ||
           name == "wine64-preloader";
}

} // namespace

std::optional<QList<QByteArray>> ProcFsProcesses::statFields(pid_t pid) {
    const auto stat = readAll(QStringLiteral("%1/%2/stat").arg(root).arg(pid));
    if (!stat)
        return std::nullopt;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, so read after the
    // last closing parenthesis.
    const qsizetype close = stat->lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = stat->mid(close + 1).simplified().split(' ');
    if (fields.size() < 2)
        return std::nullopt;
    return fields;
}

std::optional<pid_t> ProcFsProcesses::parentProcessIdentifier(pid_t pid) {
    const auto fields = statFields(pid);
    if (!fields)
        return std::nullopt;
    bool ok = false;
    const int parent = (*fields)[1].toInt(&ok);
    return ok ? std::optional<pid_t>(parent) : std::nullopt;
}

// "T" stopped by a signal, "t" stopped by a tracer.
bool ProcFsProcesses::stopped(pid_t pid) {
    const auto fields = statFields(pid);
    return fields && ((*fields)[0] == "T" || (*fields)[0] == "t");
}

std::optional<QByteArray> ProcFsProcesses::argumentArea(pid_t pid) {
    const QString folder = QStringLiteral("%1/%2").arg(root).arg(pid);
    const auto cmdline = readAll(folder + "/cmdline");
    if (!cmdline || cmdline->isEmpty())
        return std::nullopt;
    QList<QByteArray> arguments = cmdline->split('\0');
    if (arguments.last().isEmpty())
        arguments.removeLast();
    if (arguments.size() > 1 && isWineLoader(arguments.first()))
        arguments.removeFirst();
    const auto count = std::int32_t(arguments.size());
    QByteArray area(reinterpret_cast<const char*>(&count), sizeof count);
    area += QFileInfo(folder + "/exe").symLinkTarget().toUtf8() + '\0';
    for (const QByteArray& argument : arguments)
        area += argument + '\0';
    return area;
}

} // namespace Platform::Linux
