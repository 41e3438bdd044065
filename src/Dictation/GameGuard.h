#pragma once

#include "Platform/BundleInfo.h"
#include "Platform/Processes.h"
#include "Platform/Thermal.h"
#include "Platform/Workspace.h"
#include "Runtime/Scheduler.h"

#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <set>

class Preferences;

// Decides whether dictation should pause because a game or another demanding application runs,
// or because the machine runs hot, and names the reason. Main thread only.
class GameGuard {
public:
    using Reason = std::optional<QString>;

    // The desktop's services the guard reads the running applications and the heat with.
    struct Services {
        Platform::Workspace& workspace;
        Platform::Thermal& thermal;
        Platform::Processes& processes;
        Platform::BundleInfo& bundleInfo;
    };

    GameGuard(Services services, Preferences& prefs);
    ~GameGuard();
    GameGuard(const GameGuard&) = delete;
    GameGuard& operator=(const GameGuard&) = delete;

    // Watches launches, quits, activations and the thermal state, then evaluates once.
    void start();
    void evaluate();
    // The user's override: the current reason no longer pauses until nothing is found.
    void resume();

    const Reason& reason() const { return current; }
    // Called with the new reason on every change.
    std::function<void(const Reason&)> onChange;

    // Applications that always pause dictation while they run.
    static const QSet<QString>& knownDemanding();
    // Game launchers and Windows-compatibility wrappers: programs started under them are games.
    static const QSet<QString>& launchers();
    // Whether the application bundle at `bundlePath` says it is in the games category; read
    // once per bundle for the life of the process.
    static bool isGameCategory(Platform::BundleInfo& bundleInfo,
                               const std::optional<QString>& bundlePath);

    // Seconds between two evaluations while a launcher runs.
    static constexpr double launcherPollInterval = 4;
    static inline const QString hotReason = QStringLiteral("the computer running hot");

private:
    void setReason(const Reason& reason);
    void watchLaunchers(bool running);
    bool isDemanding(const Platform::RunningApplication& app,
                     const std::set<pid_t>& launcherPIDs) const;
    bool descends(pid_t pid, const std::set<pid_t>& ancestors) const;
    std::optional<QString> firstArgument(pid_t pid) const;
    std::optional<QString> windowsGamePath(const Platform::RunningApplication& app) const;
    QString displayName(const Platform::RunningApplication& app,
                        const std::set<pid_t>& launcherPIDs) const;

    Services services;
    Reason current;
    Reason overriddenFor;
    Preferences& prefs;
    std::optional<int> workspaceObserver;
    std::optional<int> thermalObserver;
    std::optional<Runtime::Scheduler::TimerId> launcherTimer;
};
