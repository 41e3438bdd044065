#include "Platform/Linux/LinuxApplication.h"

#include <QApplication>
#include <QWidget>

namespace Platform::Linux {

QString LinuxApplication::bundleIdentifier() const {
    return bundleIdentifierBase;
}

std::optional<QString> LinuxApplication::infoValue(const QString& key) const {
    if (key == "CFBundleShortVersionString")
        return QString(TAVRIN_VERSION);
    if (key == "CFBundleName" || key == "CFBundleDisplayName")
        return QString("Tavrin");
    return std::nullopt;
}

void LinuxApplication::activate() {
    if (auto* window = QApplication::activeWindow()) {
        window->raise();
        window->activateWindow();
    }
}

} // namespace Platform::Linux
