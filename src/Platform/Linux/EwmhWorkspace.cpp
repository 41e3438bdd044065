#include "Platform/Linux/EwmhWorkspace.h"

#include "Platform/Linux/DesktopLaunch.h"
#include "Platform/Linux/XClients.h"
#include "Platform/Linux/XConnection.h"
#include "Platform/Linux/XdgOpen.h"
#include "Runtime/Scheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <unistd.h>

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

// A text property in the encoding its client chose: UTF-8, Latin-1 or compound text.
std::optional<QString> textProperty(Display* display, Window window, Atom name) {
    XTextProperty text{};
    if (!XGetTextProperty(display, window, &text, name) || !text.value)
        return std::nullopt;
    const QByteArray bytes(reinterpret_cast<const char*>(text.value), int(text.nitems));
    std::optional<QString> decoded;
    if (text.encoding == XInternAtom(display, "UTF8_STRING", False)) {
        decoded = QString::fromUtf8(bytes);
    } else if (text.encoding == XA_STRING) {
        decoded = QString::fromLatin1(bytes);
    } else {
        char** lines = nullptr;
        int count = 0;
        if (Xutf8TextPropertyToTextList(display, &text, &lines, &count) >= Success && lines &&
            count > 0)
            decoded = QString::fromUtf8(lines[0]);
        if (lines)
            XFreeStringList(lines);
    }
    XFree(text.value);
    return decoded;
}

// A window's title: EWMH's _NET_WM_NAME, else the ICCCM WM_NAME. Clients do not all give the
// former the UTF-8 type it should have.
std::optional<QString> titleOf(Display* display, Window window) {
    if (auto title = textProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False)))
        return title;
    return textProperty(display, window, XA_WM_NAME);
}

// The window the window manager marks active, on the connection it was read on; nothing without
// an X server or an active window.
struct ActiveWindow {
    XConnection& x;
    Window window;
};

std::optional<ActiveWindow> activeWindow() {
    auto* x = XConnection::shared();
    if (!x)
        return std::nullopt;
    const auto active = cardinal(x->display(), x->root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active || *active == None)
        return std::nullopt;
    return ActiveWindow{*x, Window(*active)};
}

} // namespace

namespace {

std::optional<QString> executableOf(const QString& procRoot, pid_t pid) {
    const QString exe =
        QFileInfo(QStringLiteral("%1/%2/exe").arg(procRoot).arg(pid)).symLinkTarget();
    return exe.isEmpty() ? std::nullopt : std::optional(exe);
}

// The arguments a process was started with, past its program.
QStringList argumentsOf(const QString& procRoot, pid_t pid) {
    QFile cmdline(QStringLiteral("%1/%2/cmdline").arg(procRoot).arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments = QString::fromLocal8Bit(cmdline.readAll()).split(QChar(0));
    if (!arguments.isEmpty() && arguments.last().isEmpty())
        arguments.removeLast();
    return arguments.mid(1);
}

// Where an application's bundle is: its desktop file, else its executable's folder.
std::optional<QString> bundlePathOf(const std::optional<DesktopEntry>& entry,
                                    const std::optional<QString>& executable) {
    if (entry)
        return entry->path;
    if (executable)
        return QFileInfo(*executable).absolutePath();
    return std::nullopt;
}

// The script an interpreter runs (python3 /usr/bin/tool): the first of the process's arguments
// that is no option, when it names a file from the process's working folder, and the arguments
// after it.
std::optional<QStringList> scriptOf(const QString& procRoot, pid_t pid,
                                    const QStringList& arguments) {
    const auto operand = std::find_if(arguments.begin(), arguments.end(),
                                      [](const QString& word) { return !word.startsWith('-'); });
    if (operand == arguments.end())
        return std::nullopt;
    const QString folder =
        QFileInfo(QStringLiteral("%1/%2/cwd").arg(procRoot).arg(pid)).symLinkTarget();
    if (QDir::isRelativePath(*operand) && folder.isEmpty())
        return std::nullopt;
    if (!QFileInfo(QDir(folder).absoluteFilePath(*operand)).isFile())
        return std::nullopt;
    return QStringList(operand, arguments.end());
}

// The desktop file of a process: the one whose program has the process's name, else its
// executable's file name, else the name of the script it runs; with `windowOnly`, only one that
// shows the window of the process.
std::optional<DesktopEntry> processEntry(const QString& procRoot, pid_t pid, bool windowOnly) {
    QFile comm(QStringLiteral("%1/%2/comm").arg(procRoot).arg(pid));
    const QString name =
        comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : QString();
    const QStringList arguments = argumentsOf(procRoot, pid);
    if (auto entry = findDesktopEntryForProgram(name, arguments, windowOnly))
        return entry;
    const auto executable = executableOf(procRoot, pid);
    if (executable)
        if (auto entry = findDesktopEntryForProgram(QFileInfo(*executable).fileName(), arguments,
                                                    windowOnly))
            return entry;
    const auto script = scriptOf(procRoot, pid, arguments);
    return script ? findDesktopEntryForProgram(QFileInfo(script->first()).fileName(),
                                               script->mid(1), windowOnly)
                  : std::nullopt;
}

} // namespace

std::optional<DesktopEntry> findDesktopEntry(const QString& applicationId, const QString& wmClass,
                                             const QString& wmInstance, const QString& procRoot,
                                             pid_t pid) {
    const auto& entries = installedDesktopEntries();
    for (const QString& name : {applicationId, wmInstance, wmClass}) {
        if (name.isEmpty())
            continue;
        for (const auto& entry : entries)
            if (entry.id.compare(name, Qt::CaseInsensitive) == 0)
                return entry;
    }
    if (!wmClass.isEmpty())
        for (const auto& entry : entries)
            if (entry.startupWMClass == wmClass)
                return entry;
    // A window whose class names no desktop file (st's "st-256color") is known by the program its
    // process runs.
    return pid > 0 ? processEntry(procRoot, pid, true) : std::nullopt;
}

namespace {

// The process that shows `window`: the one the window names, else the one whose client made it
// (Tk names none). The server names the client that holds the window's id now, which is the one
// that made it only while the window is shown: a destroyed window's id goes with the rest of its
// client's to the next client, which may make a hidden window of that id, while the window
// manager still names the destroyed one active for a moment.
pid_t processOf(Display* display, Window window) {
    if (const auto named = cardinal(display, window, "_NET_WM_PID", XA_CARDINAL);
        named && *named > 0)
        return pid_t(*named);
    const auto made = clientProcess(qtConnection(), std::uint32_t(window));
    return made && windowShown(qtConnection(), std::uint32_t(window)) ? *made : 0;
}

RunningApplication describe(Display* display, Window window) {
    RunningApplication app;
    app.processIdentifier = processOf(display, window);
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
    const auto entry = findDesktopEntry(applicationId, wmClass, wmInstance, QStringLiteral("/proc"),
                                        app.processIdentifier);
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
    if (app.processIdentifier > 0)
        app.executablePath = executableOf(QStringLiteral("/proc"), app.processIdentifier);
    app.bundlePath = bundlePathOf(entry, app.executablePath);
    return app;
}

std::vector<Window> clientList(Display* display, Window root) {
    const auto bytes = property(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
    std::vector<Window> windows;
    if (!bytes)
        return windows;
    const auto* ids = reinterpret_cast<const long*>(bytes->constData());
    for (qsizetype i = 0; i < bytes->size() / qsizetype(sizeof(long)); ++i)
        windows.push_back(Window(ids[i]));
    return windows;
}

} // namespace

std::optional<DesktopEntry> findDesktopEntryForProgram(const QString& program,
                                                       const QStringList& processArguments,
                                                       bool windowOnly) {
    if (program.isEmpty())
        return std::nullopt;
    // An entry whose arguments the process lacks comes last, the fewer it names the better.
    const auto rank = [&](const DesktopEntry& entry) {
        const bool given =
            std::all_of(entry.arguments.begin(), entry.arguments.end(),
                        [&](const QString& a) { return processArguments.contains(a); });
        return given ? entry.arguments.size() : -1 - entry.arguments.size();
    };
    const DesktopEntry* best = nullptr;
    for (const auto& entry : installedDesktopEntries())
        if (entry.program == program && (!best || rank(entry) > rank(*best)) &&
            (!windowOnly || (rank(entry) >= 0 && !entry.terminal)))
            best = &entry;
    return best ? std::optional(*best) : std::nullopt;
}

std::vector<RunningApplication> windowlessApplications(const QString& procRoot,
                                                       const std::set<pid_t>& skip) {
    std::vector<RunningApplication> apps;
    std::set<QString> named;
    const QFileInfoList entries =
        QDir(procRoot).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    std::vector<pid_t> pids;
    for (const QFileInfo& folder : entries) {
        bool ok = false;
        const int pid = folder.fileName().toInt(&ok);
        if (ok && pid > 1 && !skip.contains(pid) && folder.ownerId() == getuid())
            pids.push_back(pid);
    }
    std::sort(pids.begin(), pids.end());
    for (const pid_t pid : pids) {
        const auto entry = processEntry(procRoot, pid, false);
        // One entry per application: its helper processes share its name.
        if (!entry || !named.insert(entry->id).second)
            continue;
        RunningApplication app;
        app.bundleIdentifier = entry->id;
        app.processIdentifier = pid;
        app.localizedName = entry->name.isEmpty() ? entry->id : entry->name;
        app.executablePath = executableOf(procRoot, pid);
        app.bundlePath = entry->path;
        app.activationPolicy = RunningApplication::ActivationPolicy::accessory;
        apps.push_back(app);
    }
    return apps;
}

EwmhWorkspace::~EwmhWorkspace() {
    auto* x = XConnection::shared();
    if (!x)
        return;
    for (const auto& heard : {listener, destructions})
        if (heard)
            x->removeListener(*heard);
}

std::optional<RunningApplication> EwmhWorkspace::frontmostApplication() {
    const auto active = activeWindow();
    if (!active)
        return std::nullopt;
    return describe(active->x.display(), active->window);
}

std::optional<std::uint64_t> EwmhWorkspace::frontmostWindowNumber() {
    const auto active = activeWindow();
    if (!active)
        return std::nullopt;
    return numberOf(active->window, LastKnownRequestProcessed(active->x.display()));
}

namespace {

// A window's destruction that the server told after a request, read but not yet handed out.
struct Destruction {
    Window window = None;
    unsigned long since = 0;
    bool found = false;
};

Bool findDestruction(Display*, XEvent* event, XPointer argument) {
    auto* destruction = reinterpret_cast<Destruction*>(argument);
    if (event->type == DestroyNotify && event->xdestroywindow.window == destruction->window &&
        event->xany.serial >= destruction->since)
        destruction->found = true;
    // Only looked at: the event stays queued for every listener.
    return False;
}

} // namespace

// The number of `window`, shown by the server at request `shownAt`: its X id, with the how-manyth
// life of that id above it. Each life is watched for its destruction, which the server tells in
// order, before any later window can have its id.
std::uint64_t EwmhWorkspace::numberOf(unsigned long window, unsigned long shownAt) {
    auto* x = XConnection::shared();
    Display* display = x->display();
    if (!destructions)
        destructions = x->addListener([this](XEvent& event) {
            if (event.type == DestroyNotify)
                windowDestroyed(event.xdestroywindow.window, event.xany.serial);
        });
    auto [found, first] = lives.try_emplace(window);
    WindowLife& life = found->second;
    if (lasts(window, life))
        return std::uint64_t(life.count) << 32 | window;
    if (!first)
        ++life.count;
    life.since = shownAt;
    // A window destroyed already leaves its life ended: the next ask numbers the id anew.
    life.lasting = x->checked([&] {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, Window(window), &attributes))
            XSelectInput(display, Window(window), attributes.your_event_mask | StructureNotifyMask);
    }) == 0;
    return std::uint64_t(life.count) << 32 | window;
}

// Whether the life of `window` numbered last still lasts: its destruction is neither heard nor
// read and waiting to be handed out.
bool EwmhWorkspace::lasts(unsigned long window, WindowLife& life) {
    if (life.lasting) {
        Destruction destruction{Window(window), life.since};
        XEvent unused;
        XCheckIfEvent(XConnection::shared()->display(), &unused, findDestruction,
                      reinterpret_cast<XPointer>(&destruction));
        life.lasting = !destruction.found;
    }
    return life.lasting;
}

bool EwmhWorkspace::windowLasts(std::uint64_t number) {
    const auto found = lives.find(static_cast<unsigned long>(number & 0xffffffffu));
    // A window never numbered here cannot be told of.
    if (found == lives.end())
        return true;
    return found->second.count == number >> 32 && lasts(found->first, found->second);
}

void EwmhWorkspace::windowDestroyed(unsigned long window, unsigned long serial) {
    const auto found = lives.find(window);
    if (found != lives.end() && serial >= found->second.since)
        found->second.lasting = false;
}

std::optional<QString> EwmhWorkspace::frontmostWindowTitle() {
    const auto active = activeWindow();
    if (!active)
        return std::nullopt;
    return titleOf(active->x.display(), active->window);
}

std::vector<RunningApplication> EwmhWorkspace::runningApplications() {
    std::vector<RunningApplication> apps;
    std::set<pid_t> listed;
    if (auto* x = XConnection::shared()) {
        for (const Window window : clientList(x->display(), x->root())) {
            RunningApplication app = describe(x->display(), window);
            if (app.processIdentifier > 0 && !listed.insert(app.processIdentifier).second)
                continue;
            apps.push_back(app);
        }
    }
    for (auto& app : windowlessApplications(QStringLiteral("/proc"), listed))
        apps.push_back(std::move(app));
    return apps;
}

std::optional<QString> EwmhWorkspace::urlForApplication(const QString& bundleIdentifier) {
    for (const auto& entry : installedDesktopEntries())
        if (entry.id == bundleIdentifier)
            return entry.path;
    return std::nullopt;
}

namespace {

// Asks the window manager to bring the window forward, as a pager would (source 2).
void activateWindow(Display* display, Window root, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// The first window of a running application with this desktop file.
std::optional<Window> windowOf(Display* display, Window root, const QString& applicationPath) {
    for (const Window window : clientList(display, root))
        if (describe(display, window).bundlePath == applicationPath)
            return window;
    return std::nullopt;
}

} // namespace

void EwmhWorkspace::open(const QStringList& documents, const QString& applicationPath,
                         bool activates, std::function<void(bool)> done) {
    auto* x = XConnection::shared();
    const auto running = x && documents.isEmpty()
                             ? windowOf(x->display(), x->root(), applicationPath)
                             : std::nullopt;
    bool sent = false;
    if (running) {
        if (activates)
            activateWindow(x->display(), x->root(), *running);
        sent = true;
    } else if (const auto exec = DesktopLaunch::execLine(applicationPath)) {
        QStringList argv = DesktopLaunch::command(*exec, documents);
        if (!argv.isEmpty()) {
            const QString program = argv.takeFirst();
            sent = QProcess::startDetached(program, argv);
        }
    }
    Runtime::scheduler().post([done = std::move(done), sent] { done(sent); });
}

void EwmhWorkspace::openURL(const QUrl& url, std::function<void(std::optional<QString>)> done) {
    xdgOpen(url, std::move(done));
}

int EwmhWorkspace::addObserver(Observer observer) {
    auto* x = XConnection::shared();
    if (x && !listener) {
        Display* display = x->display();
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, x->root(), &attributes);
        XSelectInput(display, x->root(), attributes.your_event_mask | PropertyChangeMask);
        const auto windows = clientList(display, x->root());
        clients = std::set<unsigned long>(windows.begin(), windows.end());
        listener = x->addListener([this, root = x->root()](XEvent& event) {
            if (event.type == PropertyNotify && event.xproperty.window == root)
                propertyChanged(event.xproperty.atom);
        });
        XFlush(display);
    }
    observers[nextId] = std::move(observer);
    return nextId++;
}

void EwmhWorkspace::removeObserver(int id) {
    observers.erase(id);
}

void EwmhWorkspace::propertyChanged(unsigned long atom) {
    auto* x = XConnection::shared();
    Display* display = x->display();
    std::vector<Notification> notifications;
    if (atom == XInternAtom(display, "_NET_CLIENT_LIST", False)) {
        const auto windows = clientList(display, x->root());
        const std::set<unsigned long> now(windows.begin(), windows.end());
        if (std::any_of(now.begin(), now.end(), [&](auto w) { return !clients.contains(w); }))
            notifications.push_back(Notification::didLaunchApplication);
        if (std::any_of(clients.begin(), clients.end(), [&](auto w) { return !now.contains(w); }))
            notifications.push_back(Notification::didTerminateApplication);
        clients = now;
    } else if (atom == XInternAtom(display, "_NET_ACTIVE_WINDOW", False)) {
        notifications.push_back(Notification::didActivateApplication);
    }
    const auto current = observers;
    for (const Notification notification : notifications)
        for (const auto& [id, observer] : current)
            observer(notification);
}

} // namespace Platform::Linux
