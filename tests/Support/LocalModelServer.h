#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <map>

class QJsonObject;
class QTcpSocket;

// A model repository or hub on 127.0.0.1 that serves each path as a test says, and honours
// "Range: bytes=N-" requests with 206 answers.
class LocalModelServer {
public:
    enum class Serving {
        whole,
        dropped,     // half the body, then the connection closes; every time
        droppedOnce, // the first request of the path is dropped half-way, later ones are whole
        stalled,     // half the body, then nothing with the connection left open
        dripped,     // a few bytes every tenth of a second
        droppedOnceNoRanges, // as droppedOnce, and ranges are ignored: the whole body with 200
        redirected,          // a 302 to the address the body holds
        shortenedOnce        // the first answer is half the body, its length saying that is all
    };

    LocalModelServer();
    ~LocalModelServer();
    QUrl base(const QString& path = {}) const;
    void put(const QString& path, QByteArray body, Serving serving = Serving::whole);
    void remove(const QString& path);
    // "<path> <range>" of every request in order; the range is empty when none was asked.
    QStringList requests;

private:
    struct File {
        QByteArray body;
        Serving serving;
        int served = 0;
    };
    void accept();
    void answer(QTcpSocket* socket);
    void drip(QTcpSocket* socket, QByteArray rest);

    QTcpServer server;
    std::map<QString, File> files;
    std::map<QTcpSocket*, QByteArray> pending;
};

// A file's entry in the hub's listing of a repository: tokens are kept in the repository itself
// (a git blob id), the rest in large-file storage (a SHA-256 id), as on the hub.
QJsonObject hubListingEntry(const QString& path, const QByteArray& body);
