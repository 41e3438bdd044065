#pragma once

#include <QLocalServer>
#include <QPointer>
#include <QString>
#include <functional>

namespace Platform::Linux {

// One running instance per user session: a lock file in the runtime folder, held for the life
// of the process (the kernel lets go of it however the process ends), and beside it a local
// socket on which a later start asks the running instance to reopen.
class InstanceLock {
public:
    // `folder` is the runtime folder; `name` tells the application's files apart from others'.
    InstanceLock(QString runtimeFolder, const QString& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock and listens for reopen requests, which `onReopen` answers on this thread;
    // when another process holds it, asks that one to reopen instead and answers false.
    bool claim(std::function<void()> onReopen);

    // The line a later start sends.
    static constexpr const char* reopenRequest = "reopen\n";

private:
    void listen();
    void askRunningToReopen() const;

    QString folder;
    QString lockPath;
    QString socketPath;
    int lockFile = -1;
    // Owned by the application object as well, so that it goes with it at the latest.
    QPointer<QLocalServer> server;
    std::function<void()> reopen;
};

} // namespace Platform::Linux
