/*
 * Builds a process's argument area from the test's table: a 32-bit count in native byte order, the
 * executable, four NULs, then each argument with its own NUL. For "/x" with "a" and "b" that is 4
 * + 6 + 4 = 14 bytes.
 */
#include "Platform/Sim/SimProcesses.h"

#include <cstdint>

namespace Platform::Sim {

QByteArray argumentArea(const QString& executable, const QStringList& arguments) {
    const auto count = std::int32_t(arguments.size());
    QByteArray area(reinterpret_cast<const char*>(&count), sizeof count);
    area += executable.toUtf8() + QByteArray(4, '\0');
    for (const QString& argument : arguments)
        area += argument.toUtf8() + '\0';
    return area;
}

std::optional<QByteArray> SimProcesses::argumentArea(pid_t pid) {
    const auto found = table.find(pid);
    if (found == table.end())
        return std::nullopt;
    // Qualified because the member of the same name hides the free function here.
    return Sim::argumentArea(found->second.executable, found->second.arguments);
}

} // namespace Platform::Sim
