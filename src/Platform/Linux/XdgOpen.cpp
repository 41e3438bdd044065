#include "Platform/Linux/XdgOpen.h"

#include <QProcess>
#include <memory>

namespace Platform::Linux {

namespace {

// Why xdg-open could not open an address, from the statuses it documents.
QString failure(int exitStatus) {
    switch (exitStatus) {
    case 2:
        return QStringLiteral("the file isn't there");
    case 3:
        return QStringLiteral("no application here opens it");
    case 4:
        return QStringLiteral("the application that opens it failed");
    default:
        return "xdg-open refused it (status " + QString::number(exitStatus) + ")";
    }
}

} // namespace

void xdgOpen(const QUrl& url, std::function<void(std::optional<QString>)> done) {
    // Without a parent: a browser that xdg-open waits on is not killed when Tavrin quits. Its
    // output goes nowhere, so it never writes into a pipe that Tavrin's end closed.
    auto* process = new QProcess;
    process->setProgram(QStringLiteral("xdg-open"));
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto answer = std::make_shared<std::function<void(std::optional<QString>)>>(std::move(done));
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, answer](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         (*answer)(QStringLiteral("xdg-open isn't installed"));
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, answer](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit)
                             (*answer)(QStringLiteral("xdg-open stopped before opening it"));
                         else if (code != 0)
                             (*answer)(failure(code));
                         else
                             (*answer)(std::nullopt);
                         process->deleteLater();
                     });
    process->start();
}

} // namespace Platform::Linux
