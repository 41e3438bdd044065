/*
 * Downloads one URL over HTTP into a caller's sink by running a local event loop until the reply
 * finishes, so the call blocks its thread while that thread's events still run. The reply's
 * signals and three timers record what happened in local flags, and the code after the loop turns
 * those flags into one answer or exception. The sink hears where the body starts before it gets a
 * byte. The address rule, the range parser and the error mapping stand apart as free functions.
 */
#include "Speech/Linux/ModelTransfer.h"

#include "Runtime/Regex.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace Speech::Linux {

namespace {

// The cancel flag is a plain atomic that wakes nobody, so the transfer looks at it this often, and
// a cancel takes up to about this long to be noticed.
constexpr int cancelPollMs = 50;

bool isLoopback(const QString& host) {
    if (host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

qint64 rangeStart(const QByteArray& header) {
    // HTTP's blanks and digits are ASCII ones, and toLongLong reads no others.
    static const Regex form(
        uR"(^[ \t\n\x0B\f\r]*bytes[ \t\n\x0B\f\r]+([0-9]+)-[0-9]+/([0-9]+|\*)[ \t\n\x0B\f\r]*\z)");
    const auto match = form.match(QString::fromLatin1(header));
    return match ? match->captured(1).toLongLong() : -1;
}

ModelStoreError damagedModelFile(const QString& path) {
    return ModelStoreError(ModelFailure::damagedFile,
                           "The speech model file \"" + path + "\" arrived damaged.");
}

QUrl below(const QUrl& base, const QString& relative) {
    QUrl url = base;
    QString path = url.path();
    if (!path.endsWith('/'))
        path += '/';
    // A base path of "/models" and a relative "a.json" give "/models/a.json"; without the added
    // slash they would run together.
    url.setPath(path + relative);
    return url;
}

ModelFailure transferFailure(QNetworkReply::NetworkError error, bool certificateProblem) {
    using E = QNetworkReply::NetworkError;
    switch (error) {
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
        return ModelFailure::hostNotFound;
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
        return ModelFailure::cannotConnect;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
        return ModelFailure::connectionLost;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
        return ModelFailure::timedOut;
    case E::SslHandshakeFailedError:
        // Qt reports one error for every failed handshake, so the flag set from sslErrors tells a
        // refused certificate from other TLS trouble.
        return certificateProblem ? ModelFailure::untrustedCertificate : ModelFailure::tlsFailed;
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
        return ModelFailure::noConnection;
    default:
        return ModelFailure::badResponse;
    }
}

bool isAllowedModelSource(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "https" || (scheme == "http" && isLoopback(url.host())));
}

void requireAllowedModelSource(const QUrl& url) {
    if (!isAllowedModelSource(url))
        throw ModelStoreError(ModelFailure::notHttps);
}

ModelTransfer::ModelTransfer(TransferLimits limits, const std::atomic<bool>& cancelled)
    : limits(limits), cancelled(cancelled) {}

bool ModelTransfer::get(const QUrl& url, qint64 offset, const Sink& sink) const {
    requireAllowedModelSource(url);
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    // Every hop of a redirect is held to the same rule as the first address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    if (offset > 0)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + "-");
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    bool stalled = false;
    bool refused = false;
    bool insecureHop = false;
    bool certificateProblem = false;
    bool accepted = false; // the status allows the body into the sink
    bool badRange = false;
    qint64 windowBytes = 0;
    const auto give = [&](const QByteArray& chunk) {
        if (chunk.isEmpty() || refused || !accepted)
            return;
        windowBytes += chunk.size();
        if (!sink.write(chunk)) {
            refused = true;
            reply->abort();
        }
    };
    const int windowMs = static_cast<int>(limits.stallSeconds * 1000);
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(windowMs);
    // A server that drips a few bytes now and then never stalls, but is too slow to finish.
    QTimer rate;
    rate.setInterval(windowMs);
    // With the default limits this is 1024 * 30 = 30720 bytes per window. The floor of 1 makes an
    // empty window time out even at a minimum rate of 0.
    const double windowMinimum = std::max(1.0, limits.minimumRate * limits.stallSeconds);
    QTimer cancelPoll;
    cancelPoll.setInterval(cancelPollMs);
    const auto timeOut = [&] {
        stalled = true;
        reply->abort();
    };
    QObject::connect(&stall, &QTimer::timeout, reply, timeOut);
    QObject::connect(&rate, &QTimer::timeout, reply, [&] {
        if (double(windowBytes) < windowMinimum)
            timeOut();
        windowBytes = 0;
    });
    QObject::connect(&cancelPoll, &QTimer::timeout, reply, [&] {
        if (cancelled.load())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& next) {
        if (isAllowedModelSource(next)) {
            // Under the user-verified policy Qt holds the redirect until this signal is emitted.
            emit reply->redirectAllowed();
            return;
        }
        insecureHop = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Metadata can change more than once, so the accepted check keeps begin to one call. A 206
        // nobody asked for stays unaccepted and ends as a bad response.
        if (!accepted && (status == 200 || (status == 206 && offset > 0))) {
            const qint64 from = status == 200 ? 0 : rangeStart(reply->rawHeader("Content-Range"));
            // Asked for offset 500, a 200 begins at 0 and the sink has to start over, a 206 from
            // 500 continues, and a 206 from 300 is refused because its bytes would land in the
            // wrong place.
            if (from != 0 && from != offset) {
                badRange = true;
                reply->abort();
                return;
            }
            accepted = true;
            if (sink.begin)
                sink.begin(from);
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        stall.start();
        give(reply->readAll());
    });
    // The errors are noted but not ignored, so Qt still fails the handshake.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [&](const QList<QSslError>&) { certificateProblem = true; });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    stall.start();
    rate.start();
    cancelPoll.start();
    loop.exec();
    // Takes in bytes that were still buffered when the reply finished; an aborted reply is already
    // closed.
    if (reply->isOpen())
        give(reply->readAll());
    const auto error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    // The flags are checked before Qt's error because abort() reports a mere cancelled operation
    // whatever the cause. Cancellation comes first, so it wins even over a finished transfer.
    if (cancelled.load())
        throw CancellationError();
    if (stalled)
        throw ModelStoreError(ModelFailure::timedOut);
    if (insecureHop)
        throw ModelStoreError(ModelFailure::notHttps);
    if (refused)
        return false;
    if (badRange)
        throw ModelStoreError(ModelFailure::badResponse);
    // Errors below ContentAccessDenied come from the network or proxy. HTTP ones such as a 404
    // pass on to the status check and become a bad response.
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        throw ModelStoreError(transferFailure(error, certificateProblem));
    if (!accepted || (status != 200 && status != 206))
        throw ModelStoreError(ModelFailure::badResponse);
    return true;
}

} // namespace Speech::Linux
