/*
 * Answers HTTP requests on the loopback address from a map of paths to bodies, each with a way of
 * serving that can break, slow or redirect the transfer. A new connection is wired to answer(),
 * which gathers the request head, logs it, looks the path up and writes the reply, passing slow
 * bodies to drip(). Everything runs on Qt signals and timers, so an event loop must be running for
 * a request to be served.
 */
#include "LocalModelServer.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {
constexpr int dripBytes = 64;
constexpr int dripMs = 100;
} // namespace

LocalModelServer::LocalModelServer() {
    QObject::connect(&server, &QTcpServer::newConnection, [this] { accept(); });
    // No port is given, so the system picks a free one; base() reads it back for the address.
    server.listen(QHostAddress::LocalHost);
}

LocalModelServer::~LocalModelServer() {
    server.close();
}

QUrl LocalModelServer::base(const QString& path) const {
    return QUrl(QString("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
}

void LocalModelServer::put(const QString& path, QByteArray body, Serving serving) {
    // Putting a path again replaces its body and sets the count back to 0, so the "once" kinds
    // misbehave anew.
    files[path] = {std::move(body), serving, 0};
}

void LocalModelServer::remove(const QString& path) {
    files.erase(path);
}

void LocalModelServer::accept() {
    while (auto* socket = server.nextPendingConnection()) {
        socket->setParent(&server);
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [this, socket] { answer(socket); });
    }
}

void LocalModelServer::answer(QTcpSocket* socket) {
    auto& request = pending[socket];
    request += socket->readAll();
    // A request can arrive in pieces; nothing is answered until the blank line that ends its head
    // is in.
    if (!request.contains("\r\n\r\n"))
        return;
    const QString head = QString::fromLatin1(request);
    request.clear();
    const QString path = head.section(' ', 1, 1);
    static const QRegularExpression rangeForm(R"(\r\nRange: bytes=(\d+)-)",
                                              QRegularExpression::CaseInsensitiveOption);
    const auto range = rangeForm.match(head);
    // Logged before the lookup, so requests that end in 404 are listed too. Trimming drops the
    // space left when no range was asked.
    requests << (path + " " + (range.hasMatch() ? range.captured(1) : QString())).trimmed();
    const auto found = files.find(path);
    if (found == files.end()) {
        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    File& file = found->second;
    // Holds how many requests for this path came before, so 0 marks the first one.
    const int served = file.served++;
    if (file.serving == Serving::redirected) {
        socket->write("HTTP/1.1 302 Found\r\nLocation: " + file.body +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const qint64 from = range.hasMatch() && file.serving != Serving::droppedOnceNoRanges
                            ? range.captured(1).toLongLong()
                            : 0;
    // With a 100-byte body, "bytes=40-" leaves 60 bytes, sent as "bytes 40-99/100" with length 60.
    // "bytes=0-" gets the whole body with a plain 200.
    QByteArray body = file.body.mid(from);
    // Halved before the length is written, so the client sees a complete but short file. The cut
    // further down comes after the header and leaves fewer bytes than promised.
    if (file.serving == Serving::shortenedOnce && served == 0)
        body.truncate(body.size() / 2);
    if (from > 0)
        socket->write("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                      QByteArray::number(from) + "-" + QByteArray::number(file.body.size() - 1) +
                      "/" + QByteArray::number(file.body.size()) + "\r\n");
    else
        socket->write("HTTP/1.1 200 OK\r\n");
    socket->write("Content-Length: " + QByteArray::number(body.size()) +
                  "\r\nConnection: close\r\n\r\n");
    const bool cut =
        file.serving == Serving::dropped || file.serving == Serving::stalled ||
        ((file.serving == Serving::droppedOnce || file.serving == Serving::droppedOnceNoRanges) &&
         served == 0);
    if (file.serving == Serving::dripped) {
        drip(socket, body);
        return;
    }
    socket->write(cut ? body.left(body.size() / 2) : body);
    socket->flush();
    // Only a stalled answer keeps its connection open, so the client waits for bytes that do not
    // come.
    if (file.serving != Serving::stalled || !cut)
        socket->disconnectFromHost();
}

void LocalModelServer::drip(QTcpSocket* socket, QByteArray rest) {
    socket->write(rest.left(dripBytes));
    socket->flush();
    // The last piece closes the connection: 150 bytes go out as 64, 64 and 22, about 200 ms in
    // all.
    if (rest.size() <= dripBytes) {
        socket->disconnectFromHost();
        return;
    }
    // The socket is the timer's context, so the next piece is dropped if the socket is destroyed
    // first.
    QTimer::singleShot(dripMs, socket,
                       [this, socket, rest = rest.mid(dripBytes)] { drip(socket, rest); });
}

// Builds the checksums from the body itself, so a client that verifies its download against the
// listing finds a match when the same bytes are served.
QJsonObject hubListingEntry(const QString& path, const QByteArray& body) {
    QJsonObject entry{{"type", "file"}, {"path", path}, {"size", body.size()}};
    if (path.endsWith(".onnx")) {
        const QByteArray sha256 =
            QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
        entry["lfs"] = QJsonObject{{"oid", QString::fromLatin1(sha256)}, {"size", body.size()}};
    } else {
        // Git hashes a header along with the content: for "hello" that is "blob 5", a zero byte,
        // then "hello".
        const QByteArray blob = "blob " + QByteArray::number(body.size()) + '\0' + body;
        entry["oid"] =
            QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha1).toHex());
    }
    return entry;
}
