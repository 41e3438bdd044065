#pragma once

#include "Platform/SettingsStore.h"
#include "Runtime/Scheduler.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// The writes of a settings suite that did not reach its storage (a full disk, a folder that
// cannot be written). While one has failed, `problem()` says so in words a person reads, and the
// suite is written again on the scheduler, a few seconds after the failure and then at growing
// intervals up to a minute, for as long as the application runs or until a write gets through;
// a quit tries once more. What the user changed or counted meanwhile is held in memory, so the
// first write that gets through keeps all of it. Main thread only.
class SettingsSaves : public QObject {
    Q_OBJECT

public:
    static constexpr double firstRetrySeconds = 5;
    static constexpr double longestRetrySeconds = 60;

    explicit SettingsSaves(std::shared_ptr<Platform::SettingsStore> store,
                           QObject* parent = nullptr);
    ~SettingsSaves() override;

    // Over the application's own suite, made on first use.
    static SettingsSaves& shared();

    // What the settings window says while changes are not saved; empty once they are.
    QString problem() const { return shown; }
    static QString problemFor(const QString& reason);
    // The last try, as the application ends.
    void saveBeforeQuit();

signals:
    // `problem()` says something else.
    void changed();

private:
    void look();
    void retry();
    void stopRetrying();

    std::shared_ptr<Platform::SettingsStore> store;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::optional<Runtime::Scheduler::TimerId> retryTimer;
    double wait = firstRetrySeconds;
    QString shown;
};
