#include "Platform/Linux/EwmhWorkspace.h"

#include "Platform/Linux/XConnection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

struct IndexedEntry {
    DesktopEntry entry;
    QString wmClass;
};

// The "Desktop Entry" group's Name and StartupWMClass of a desktop file.
std::optional<IndexedEntry> readEntry(const QFileInfo& file) {
    QFile contents(file.absoluteFilePath());
    if (!contents.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    IndexedEntry indexed{{file.completeBaseName(), {}}, {}};
    bool inGroup = false;
    while (!contents.atEnd()) {
        const QString line = QString::fromUtf8(contents.readLine()).trimmed();
        if (line.startsWith('[')) {
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("Name"))
            indexed.entry.name = value;
        else if (key == QLatin1String("StartupWMClass"))
            indexed.wmClass = value;
    }
    return indexed;
}

// The desktop files of the XDG data folders, the user's first; read again when a folder
// changes.
const std::vector<IndexedEntry>& desktopEntries() {
    static std::vector<IndexedEntry> entries;
    static QList<QDateTime> stamps;
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QList<QDateTime> now;
    for (const QString& folder : folders)
        now.append(QFileInfo(folder).lastModified());
    if (now == stamps && !entries.empty())
        return entries;
    stamps = now;
    entries.clear();
    for (const QString& folder : folders)
        for (const QFileInfo& file : QDir(folder).entryInfoList({"*.desktop"}, QDir::Files))
            if (auto entry = readEntry(file))
                entries.push_back(*entry);
    return entries;
}

} // namespace

std::optional<DesktopEntry> findDesktopEntry(const QString& applicationId, const QString& wmClass,
                                             const QString& wmInstance) {
    const auto& entries = desktopEntries();
    for (const QString& name : {applicationId, wmInstance, wmClass}) {
        if (name.isEmpty())
            continue;
        for (const auto& indexed : entries)
            if (indexed.entry.id.compare(name, Qt::CaseInsensitive) == 0)
                return indexed.entry;
    }
    if (wmClass.isEmpty())
        return std::nullopt;
    for (const auto& indexed : entries)
        if (indexed.wmClass == wmClass)
            return indexed.entry;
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
