#include "Platform/Linux/EwmhWorkspace.h"

#include "Platform/Linux/XConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace Platform::Linux {

namespace {

// A window property's raw bytes, nothing when absent.
std::optional<QByteArray> property(Display* display, Window window, const char* name, Atom type) {
    const Atom atom = XInternAtom(display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, atom, 0, 4096, False, type, &actualType, &format,
                           &count, &after, &data) != Success ||
        actualType == None || !data)
        return std::nullopt;
    const int unit = format == 32 ? int(sizeof(long)) : format / 8;
    QByteArray bytes(reinterpret_cast<const char*>(data), int(count) * unit);
    XFree(data);
    return bytes;
}

std::optional<long> cardinal(Display* display, Window window, const char* name, Atom type) {
    const auto bytes = property(display, window, name, type);
    if (!bytes || bytes->size() < int(sizeof(long)))
        return std::nullopt;
    return *reinterpret_cast<const long*>(bytes->constData());
}

QString desktopFileName(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

// The desktop files of the XDG data folders, the user's first.
QStringList desktopFiles() {
    QStringList files;
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        for (const QFileInfo& file : QDir(folder).entryInfoList({"*.desktop"}, QDir::Files))
            files.append(file.absoluteFilePath());
    return files;
}

std::optional<DesktopEntry> entryAt(const QString& path) {
    QSettings file(path, QSettings::IniFormat);
    file.beginGroup("Desktop Entry");
    return DesktopEntry{desktopFileName(path), file.value("Name").toString()};
}

} // namespace

std::optional<DesktopEntry> findDesktopEntry(const QString& applicationId, const QString& wmClass,
                                             const QString& wmInstance) {
    const QStringList files = desktopFiles();
    const QStringList wanted{applicationId, wmInstance, wmClass};
    for (const QString& name : wanted) {
        if (name.isEmpty())
            continue;
        for (const QString& path : files)
            if (desktopFileName(path).compare(name, Qt::CaseInsensitive) == 0)
                return entryAt(path);
    }
    if (wmClass.isEmpty())
        return std::nullopt;
    for (const QString& path : files) {
        QSettings file(path, QSettings::IniFormat);
        if (file.value("Desktop Entry/StartupWMClass").toString() == wmClass)
            return entryAt(path);
    }
    return std::nullopt;
}

std::optional<RunningApplication> EwmhWorkspace::frontmostApplication() {
    auto* x = XConnection::shared();
    if (!x)
        return std::nullopt;
    Display* display = x->display();
    const auto active = cardinal(display, x->root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active || *active == None)
        return std::nullopt;
    const Window window = Window(*active);

    RunningApplication app;
    app.processIdentifier =
        pid_t(cardinal(display, window, "_NET_WM_PID", XA_CARDINAL).value_or(0));
    const QString applicationId = QString::fromUtf8(
        property(display, window, "_GTK_APPLICATION_ID", XInternAtom(display, "UTF8_STRING", False))
            .value_or(QByteArray()));
    XClassHint hint{};
    QString wmInstance;
    QString wmClass;
    if (XGetClassHint(display, window, &hint)) {
        wmInstance = QString::fromLocal8Bit(hint.res_name);
        wmClass = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    const auto entry = findDesktopEntry(applicationId, wmClass, wmInstance);
    if (entry)
        app.bundleIdentifier = entry->id;
    else if (!applicationId.isEmpty())
        app.bundleIdentifier = applicationId;
    else if (!wmClass.isEmpty())
        app.bundleIdentifier = wmClass;
    if (entry && !entry->name.isEmpty())
        app.localizedName = entry->name;
    else if (!wmClass.isEmpty())
        app.localizedName = wmClass;
    if (app.processIdentifier > 0) {
        const QString exe =
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(app.processIdentifier)).symLinkTarget();
        if (!exe.isEmpty())
            app.executablePath = exe;
    }
    return app;
}

} // namespace Platform::Linux
