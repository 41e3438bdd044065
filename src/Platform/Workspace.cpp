/*
 * Holds the one workspace of the process and supplies the default way to open a URL, through Qt's
 * desktop services, for backends that do not override it.
 */
#include "Platform/Workspace.h"

#include "Runtime/Backend.h"
#include "Runtime/Scheduler.h"

#include <QDesktopServices>

namespace Platform {

namespace {
Runtime::ServiceSlot<Workspace>& slot() {
    static Runtime::ServiceSlot<Workspace> instance;
    return instance;
}

const bool needed = Runtime::needService<Workspace>("Workspace");
} // namespace

void Workspace::openURL(const QUrl& url, std::function<void(std::optional<QString>)> done) {
    std::optional<QString> failure;
    if (!QDesktopServices::openUrl(url))
        failure = QStringLiteral("no application here opens it");
    // The outcome goes through the scheduler instead of a direct call; an empty failure means the
    // URL was handed over. `done` is called unchecked, so it must not be empty.
    Runtime::scheduler().post([done = std::move(done), failure] { done(failure); });
}

Workspace& workspace() {
    return slot().get();
}

void setWorkspace(std::unique_ptr<Workspace> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
