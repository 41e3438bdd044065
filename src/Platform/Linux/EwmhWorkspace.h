#pragma once

#include "Platform/Linux/DesktopEntry.h"
#include "Platform/Workspace.h"
#include "Runtime/Visibility.h"

#include <QStringList>
#include <map>
#include <set>

namespace Platform::Linux {

// The applications of the window manager's client list (EWMH), each known by its process (the
// one its window names, else the one whose X client made it), its GTK application id or window
// class and the desktop file that names it; the one in front from the active window. Applications
// whose desktop file names their program but that show no window (a launcher in the tray) are
// listed after them as accessory applications. The client list and the active window changing are
// the launch, quit and activation notifications. A window's number is its X id while the window
// lasts; the server gives a destroyed window's id to a later one (a client that connects again),
// which is numbered anew.
class TAVRIN_EXPORT EwmhWorkspace : public Workspace {
public:
    ~EwmhWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<std::uint64_t> frontmostWindowNumber() override;
    bool windowLasts(std::uint64_t number) override;
    std::optional<QString> frontmostWindowTitle() override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) override;
    void open(const QStringList& documents, const QString& applicationPath, bool activates,
              std::function<void(bool)> done) override;
    void openURL(const QUrl& url, std::function<void(std::optional<QString>)> done) override;
    int addObserver(Observer observer) override;
    void removeObserver(int id) override;

private:
    // One life of an X id that was handed out as a window's number: the how-manyth, the request
    // after which the server showed it, and whether it still lasts.
    struct WindowLife {
        std::uint32_t count = 0;
        unsigned long since = 0;
        bool lasting = false;
    };

    void propertyChanged(unsigned long atom);
    std::uint64_t numberOf(unsigned long window, unsigned long shownAt);
    bool lasts(unsigned long window, WindowLife& life);
    void windowDestroyed(unsigned long window, unsigned long serial);

    std::map<int, Observer> observers;
    int nextId = 1;
    std::optional<int> listener;
    std::set<unsigned long> clients;
    std::optional<int> destructions;
    std::map<unsigned long, WindowLife> lives;
};

// The desktop file whose program has this file name (a process's name, its executable's, or that
// of the script it runs).
// Where several run it, the one whose arguments the process was given, most of them first (a
// program's settings entry runs it with one more). With `windowOnly`, only one that shows the
// window of such a process: its program runs in no terminal, and a program that runs many
// applications (an interpreter) names only the one whose arguments it was given.
std::optional<DesktopEntry> findDesktopEntryForProgram(const QString& program,
                                                       const QStringList& processArguments,
                                                       bool windowOnly = false);

// The applications without windows among the processes of this user under `procRoot`, as
// their desktop files name them, in process order; `skip` holds processes already listed.
std::vector<RunningApplication> windowlessApplications(const QString& procRoot,
                                                       const std::set<pid_t>& skip);

// The desktop file of an application known by its GTK application id, or else by its window
// class and instance name, among the XDG data folders; else the one that runs the program of its
// process `pid` under `procRoot`, or the script the process runs, with arguments the process was
// given.
std::optional<DesktopEntry> findDesktopEntry(const QString& applicationId, const QString& wmClass,
                                             const QString& wmInstance, const QString& procRoot,
                                             pid_t pid);

} // namespace Platform::Linux
