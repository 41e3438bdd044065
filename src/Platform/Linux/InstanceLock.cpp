#include "Platform/Linux/InstanceLock.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Platform::Linux {

namespace {

constexpr int connectTries = 20;
constexpr int connectPauseMs = 100;
constexpr int sendTimeoutMs = 2000;

} // namespace

InstanceLock::InstanceLock(QString runtimeFolder, const QString& name)
    : folder(std::move(runtimeFolder)), lockPath(folder + "/" + name + ".lock"),
      socketPath(folder + "/" + name + ".socket") {}

InstanceLock::~InstanceLock() {
    delete server;
    if (lockFile >= 0)
        ::close(lockFile);
}

bool InstanceLock::claim(std::function<void()> onReopen) {
    // Without a runtime folder to lock in, running twice is the lesser harm than not running.
    if (folder.isEmpty())
        return true;
    lockFile = ::open(lockPath.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFile < 0)
        return true;
    if (::flock(lockFile, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFile);
        lockFile = -1;
        askRunningToReopen();
        return false;
    }
    reopen = std::move(onReopen);
    listen();
    return true;
}

// A socket left by an instance that was killed is ours to replace: the lock says none runs.
void InstanceLock::listen() {
    QLocalServer::removeServer(socketPath);
    server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath))
        return;
    QObject::connect(server, &QLocalServer::newConnection, server, [this] {
        while (auto* client = server->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                while (client->canReadLine())
                    if (client->readLine() == reopenRequest && reopen)
                        reopen();
            });
        }
    });
}

// The running instance may have taken the lock an instant ago and not be listening yet.
void InstanceLock::askRunningToReopen() const {
    for (int attempt = 0; attempt < connectTries; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(sendTimeoutMs)) {
            socket.write(reopenRequest);
            socket.waitForBytesWritten(sendTimeoutMs);
            socket.disconnectFromServer();
            return;
        }
        QThread::msleep(connectPauseMs);
    }
}

} // namespace Platform::Linux
