#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>
#include <map>
#include <optional>

// What goes with a bug report or a feedback note, and its upload: one POST of a JSON object.
// Nothing the user dictated is in it; the log carries counts and names of settings only.
namespace BugReportPayload {

// Technical details by key, in ascending key order.
using Details = std::map<QString, QString>;

// Where reports go: the application's "TavrinReportURL" entry, as it stands, when it is a valid
// address, else the product's site with "api/report" appended as a path component.
QUrl endpoint();
QUrl endpoint(const std::optional<QString>& address);
// Whether reports have somewhere to go: false while the address is a placeholder or not https.
bool hasService();

// Version, system, computer model, a few settings and the end of the log.
Details details();
// The last 150 pieces of the log split at its line feeds; "(no log)" when it cannot be read.
QString recentLog();
QString recentLog(const QString& path);
// The computer's maker and model as the system names it; empty when it gives none.
QString macModel();
// The distribution as os-release names it (PRETTY_NAME) and the kernel release:
// "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-18-amd64".
QString systemName();
QString systemName(const QString& osRelease, const QString& kernelRelease);

// Exactly what the user is about to send, as readable text; each detail under its label
// ("System: …" for the "macOS" entry), no "Computer:" line when the model is unknown.
QString preview(const QString& message, const QString& email,
                const std::optional<Details>& details);
// The request's compact JSON body; the address is sent without blanks and tabs around it.
QByteArray body(const QString& message, const QString& email, const std::optional<Details>& details,
                const QString& kind);

// How the upload reaches the service; tests trust their own certificate and wait less.
struct Connection {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    int timeoutMs = 15000;
};
// The connection every upload uses; replaceable.
Connection& connection();

struct Failure {
    enum class Kind {
        // The address is not https: nothing was sent.
        insecure,
        // The address is a placeholder: this build has no report service, nothing was sent.
        noService,
        // No network, a time-out, a refused connection or an answer outside 200 to 299.
        failed
    };
    Kind kind = Kind::failed;
    QString description;
};

// Sends the report; `done` runs on the main thread with nothing on success or the failure.
// The network wait does not hold the main thread.
void send(const QString& message, const QString& email, const std::optional<Details>& details,
          const QString& kind, std::function<void(std::optional<Failure>)> done);

} // namespace BugReportPayload
