/*
 * Answers what the program asks of its desktop session: version and address lookups, window
 * raising, quitting and the starting of other programs. The single-instance claim is made under
 * the identifier that bundleIdentifier returns, and it is held in a member, so it lives no longer
 * than this object. A nullopt means "no value" from infoValue but success from startProcess.
 */
#include "Platform/Linux/LinuxApplication.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>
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
#ifdef TAVRIN_BUILD
    if (key == "CFBundleVersion")
        return QString(TAVRIN_BUILD);
#endif
    // Where bug reports go; the product's site when unset.
    if (key == "TavrinReportURL" && !qEnvironmentVariableIsEmpty("TAVRIN_REPORT_URL"))
        return qEnvironmentVariable("TAVRIN_REPORT_URL");
    // The product's web site; the placeholder one when unset.
    if (key == "TavrinSiteURL" && !qEnvironmentVariableIsEmpty("TAVRIN_SITE_URL"))
        return qEnvironmentVariable("TAVRIN_SITE_URL");
    return std::nullopt;
}

void LinuxApplication::activate() {
    if (auto* window = QApplication::activeWindow()) {
        window->raise();
        window->activateWindow();
    }
}

void LinuxApplication::terminate() {
    // A zero timer runs quit from the event loop, once the code now running has returned, so a
    // caller can finish its own work first.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

bool LinuxApplication::becomeOnlyInstance(std::function<void()> onReopen) {
    instance =
        std::make_unique<InstanceLock>(qEnvironmentVariable("XDG_RUNTIME_DIR"), bundleIdentifier());
    return instance->claim(std::move(onReopen));
}

QString LinuxApplication::bundlePath() const {
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

std::optional<QString> LinuxApplication::startProcess(const QString& program,
                                                      const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The process is detached and can outlive this one; success says that it was started, not how
    // it ended.
    if (process.startDetached())
        return std::nullopt;
    return process.errorString();
}

} // namespace Platform::Linux
