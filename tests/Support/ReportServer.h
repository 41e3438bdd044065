/*
 * Accepts connections on a loopback port, gathers each one's bytes until a whole HTTP request has
 * arrived, records it and sends back an empty response. All of this runs from socket signals, so
 * an event loop must be turning, which runUntil takes care of while it waits. The status and the
 * choice to answer are read as a request completes, so a test can change them between requests.
 */
#pragma once

#include "ReportServerKeys.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

// A local report service on 127.0.0.1: HTTPS with a certificate only the tests trust, or plain
// HTTP. It keeps every request and answers each with `status`, or never when `answers` is off.
class ReportServer {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit ReportServer(bool tls = true) {
        if (tls) {
            auto secure = std::make_unique<QSslServer>();
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setLocalCertificate(certificate());
            config.setPrivateKey(QSslKey(QByteArray(reportServerKey), QSsl::Rsa));
            secure->setSslConfiguration(config);
            server = std::move(secure);
        } else {
            server = std::make_unique<QTcpServer>();
        }
        // With TLS a socket joins the pending queue only once its handshake is done, so this
        // signal, unlike newConnection, tells when there is one to take. A client that refuses the
        // certificate is therefore not counted in `connections`.
        QObject::connect(server.get(), &QTcpServer::pendingConnectionAvailable, server.get(),
                         [this] {
                             while (auto* socket = server->nextPendingConnection())
                                 take(socket);
                         });
        // Port 0 lets the system pick a free port, which base() reads back, so servers running
        // side by side do not clash.
        server->listen(QHostAddress::LocalHost, 0);
    }

    static QSslCertificate certificate() {
        return QSslCertificate(QByteArray(reportServerCertificate));
    }
    // A client configuration that trusts this server and nothing else.
    static QSslConfiguration trusting() {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates({certificate()});
        return config;
    }

    QString base() const {
        return QString("%1://127.0.0.1:%2")
            .arg(dynamic_cast<QSslServer*>(server.get()) ? "https" : "http")
            .arg(server->serverPort());
    }

    int status = 204;
    bool answers = true;
    int connections = 0;
    QList<Request> requests;

private:
    void take(QTcpSocket* socket) {
        ++connections;
        // One buffer per connection, shared with the handler, because a request may arrive over
        // several reads.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (auto request = parse(*buffer)) {
                requests << *request;
                buffer->clear();
                if (answers) {
                    socket->write("HTTP/1.1 " + QByteArray::number(status) +
                                  " Answer\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    // Closes only after the written answer has gone out.
                    socket->disconnectFromHost();
                }
            }
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    // Answers nothing until the headers and the full body are there, so the caller keeps its bytes
    // and tries again at the next read. For "POST /r HTTP/1.1" with the single header
    // "Content-Length: 5", the blank line is found at 35, so 35 + 4 + 5 = 44 bytes are needed.
    static std::optional<Request> parse(const QByteArray& data) {
        const auto end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        // Splitting at the line feed leaves a carriage return on the lines, which the trimming
        // below removes.
        const QList<QByteArray> lines = data.left(end).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const auto colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // Without a length header the body counts as empty, so a plain GET is complete at its
        // blank line.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (data.size() < end + 4 + length)
            return std::nullopt;
        request.body = data.mid(end + 4, length);
        return request;
    }

    std::unique_ptr<QTcpServer> server;
};

// Runs the event loop until `done` holds, for at most `limitMs`: a guard against a hang, never a
// wait for time to pass.
[[nodiscard]] inline bool runUntil(const std::function<bool()>& done, int limitMs = 10000) {
    QDeadlineTimer limit(limitMs);
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || limit.hasExpired())
            loop.quit();
    });
    // A condition that already holds returns without entering the loop. Otherwise it is looked at
    // every 5 ms between events, and once more at the end, so running out of time gives false
    // unless it has just come true.
    if (!done()) {
        look.start(5);
        loop.exec();
    }
    return done();
}
