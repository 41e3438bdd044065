#include "Feedback/BugReportPayload.h"

#include "Dictation/Polisher.h"
#include "Feedback/ProductSite.h"
#include "Model/PCKeyNames.h"
#include "Model/Preferences.h"
#include "Platform/Application.h"
#include "Platform/Log.h"
#include "Platform/SystemControl.h"
#include "Runtime/RegularFile.h"
#include "Text/Trimming.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QSysInfo>

namespace BugReportPayload {

namespace {

constexpr int logPieces = 150;
// The log starts afresh past a quarter of a megabyte: a larger file there is no log of ours.
constexpr qint64 logReadLimit = qint64(1) << 20;
const QString osReleaseFiles[] = {QStringLiteral("/etc/os-release"),
                                  QStringLiteral("/usr/lib/os-release")};

// How each technical detail is labelled where people read it; the keys are the upload's.
const std::map<QString, QString>& labels() {
    static const std::map<QString, QString> named{{"app", "App"},      {"hotkey", "Talk key"},
                                                  {"mac", "Computer"}, {"macOS", "System"},
                                                  {"pill", "Pill"},    {"writing", "Writing"}};
    return named;
}

QString labelOf(const QString& key) {
    const auto found = labels().find(key);
    return found == labels().end() ? key : found->second;
}

// One value of an os-release assignment: quotes removed, backslash escapes resolved.
QString shellValue(const QString& raw) {
    QString value = raw.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size())
            ++i;
        plain += value[i];
    }
    return plain;
}

QString onOff(bool value) {
    return value ? "on" : "off";
}

QString pillDescription(const Preferences& prefs) {
    QStringList effects;
    for (const auto effect : prefs.pillEffects())
        effects << QString::fromUtf8(rawValue(effect));
    effects.sort();
    // The stored colour "glass" is the clear one, not a material: like "off" it is the pill's
    // own finish without a colour on it, as the Look tab says.
    const PillColor color = prefs.pillColor();
    const bool clear = color == PillColor::glass || color == PillColor::off;
    return QString::fromUtf8(rawValue(prefs.pillFinish())) + ", " +
           (clear ? QStringLiteral("no color") : QString::fromUtf8(rawValue(color))) +
           ", inside: " + (effects.isEmpty() ? "nothing" : effects.join('+'));
}

QNetworkAccessManager& network() {
    static auto* manager = new QNetworkAccessManager;
    return *manager;
}

QString statusFailure(int status) {
    return status == 0 ? QStringLiteral("the server's answer was not HTTP")
                       : "the server answered with status " + QString::number(status);
}

} // namespace

QUrl endpoint(const std::optional<QString>& address) {
    const QUrl named = address ? QUrl(*address, QUrl::StrictMode) : QUrl();
    if (named.isValid() && !named.scheme().isEmpty() && !named.host().isEmpty())
        return named;
    QUrl url = ProductSite::base();
    QString path = url.path();
    if (!path.endsWith('/'))
        path += '/';
    url.setPath(path + "api/report");
    return url;
}

QUrl endpoint() {
    return endpoint(Platform::application().infoValue("TavrinReportURL"));
}

bool hasService() {
    // A plain http address would put the log on the wire in clear: the upload refuses it.
    const QUrl url = endpoint();
    return url.scheme() == "https" && !ProductSite::isPlaceholder(url);
}

QString macModel() {
    QByteArray bytes = Platform::systemControl().value("hw.model").value_or(QByteArray());
    if (const auto zero = bytes.indexOf('\0'); zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes).trimmed();
}

QString systemName(const QString& osRelease, const QString& kernelRelease) {
    // os-release's own default when the file or the entry is missing.
    QString name = QStringLiteral("Linux");
    const QString key = QStringLiteral("PRETTY_NAME=");
    for (const QString& line : osRelease.split('\n'))
        if (line.startsWith(key))
            if (const QString value = shellValue(line.mid(key.size())); !value.isEmpty())
                name = value;
    return kernelRelease.isEmpty() ? name : name + ", kernel " + kernelRelease;
}

QString systemName() {
    QString osRelease;
    for (const QString& path : osReleaseFiles) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            osRelease = QString::fromUtf8(file.readAll());
            break;
        }
    }
    return systemName(osRelease, QSysInfo::kernelVersion());
}

QString recentLog(const QString& path) {
    // Only the log's own file: a link there may lead to any file of the user's, which a report
    // must never carry, and a named pipe would hold the window until something wrote into it.
    if (QFileInfo(path).isSymLink())
        return "(no log)";
    const auto read = Runtime::readRegularFile(path, logReadLimit);
    if (!read.bytes)
        return "(no log)";
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(*read.bytes);
    if (decoder.hasError())
        return "(no log)";
    const QStringList pieces = text.split('\n');
    return pieces.mid(std::max<qsizetype>(0, pieces.size() - logPieces)).join('\n');
}

QString recentLog() {
    Log::flush();
    return recentLog(Log::url());
}

Details details() {
    const auto& app = Platform::application();
    const auto& prefs = Preferences::shared();
    return {
        {"app", "Tavrin " + app.infoValue("CFBundleShortVersionString").value_or("?") + " (" +
                    app.infoValue("CFBundleVersion").value_or("?") + ")"},
        {"macOS", systemName()},
        {"mac", macModel()},
        {"hotkey", PCKeyNames::display(prefs.hotkey())},
        // The polish the dictations get, as the Writing pane shows it: off while no language
        // model can run it, whatever the stored choice.
        {"writing", "AI polish " + onOff(prefs.aiPolish() && !Polisher::unavailableReason()) +
                        ", words on screen " + onOff(prefs.learnFromScreen())},
        {"pill", pillDescription(prefs)},
        {"log", recentLog()},
    };
}

QString preview(const QString& message, const QString& email,
                const std::optional<Details>& details) {
    QStringList lines{message.isEmpty() ? "(your note)" : message, "",
                      "Reply to: " + (email.isEmpty() ? "(no email)" : email)};
    if (!details) {
        lines << ""
              << "(No technical details.)";
        return lines.join('\n');
    }
    lines << "";
    for (const auto& [key, value] : *details)
        // A computer whose model the system does not give has no line rather than an empty one.
        if (key != "log" && !(key == "mac" && value.isEmpty()))
            lines << labelOf(key) + ": " + value;
    if (const auto log = details->find("log"); log != details->end())
        lines << ""
              << "Recent log:" << log->second;
    return lines.join('\n');
}

QByteArray body(const QString& message, const QString& email, const std::optional<Details>& details,
                const QString& kind) {
    QJsonObject object{
        {"message", message}, {"email", Trimming::trimBlanks(email)}, {"kind", kind}};
    if (details) {
        QJsonObject entries;
        for (const auto& [key, value] : *details)
            entries.insert(key, value);
        object.insert("details", entries);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

Connection& connection() {
    static Connection current;
    return current;
}

void send(const QString& message, const QString& email, const std::optional<Details>& details,
          const QString& kind, std::function<void(std::optional<Failure>)> done) {
    const Connection& through = connection();
    const QUrl url = endpoint();
    if (ProductSite::isPlaceholder(url)) {
        QMetaObject::invokeMethod(
            qApp,
            [done, url] {
                done(Failure{Failure::Kind::noService,
                             "the report address " + url.toString() + " is a placeholder"});
            },
            Qt::QueuedConnection);
        return;
    }
    if (url.scheme() != "https") {
        // Never put the log on the wire in clear.
        QMetaObject::invokeMethod(
            qApp,
            [done, url] {
                done(Failure{Failure::Kind::insecure,
                             "the report address " + url.toString() + " is not https"});
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setTransferTimeout(through.timeoutMs);
    request.setSslConfiguration(through.tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = network().post(request, body(message, email, details, kind));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 200 && status < 300) {
            done(std::nullopt);
            return;
        }
        const bool transport = reply->error() != QNetworkReply::NoError &&
                               reply->error() < QNetworkReply::ContentAccessDenied;
        done(Failure{Failure::Kind::failed,
                     transport || status == 0 ? reply->errorString() : statusFailure(status)});
    });
}

} // namespace BugReportPayload
