/*
 * Keeps one pause reason current by looking afresh at the running applications and the heat on
 * each workspace notification, each thermal change and, while a launcher runs, each tick of a
 * timer. evaluate() settles on a candidate, a demanding application before heat, and sets it
 * against the reason the user has overridden; setReason() then logs and calls onChange only when
 * the outcome differs from the last one. An application is tested against the identifier tables
 * first, then by its ancestors, its paths and its bundle's category.
 */
#include "Dictation/GameGuard.h"

#include "Model/Preferences.h"
#include "Platform/BundleInfo.h"
#include "Platform/Log.h"
#include "Platform/Processes.h"
#include "Platform/Thermal.h"

#include <QFileInfo>
#include <QMap>
#include <array>

namespace {

// Folders that only games are installed under, in the order they are tried.
const std::array<QString, 5> installMarkers{"/steamapps/common/", "/Epic Games/", "/GOG Games/",
                                            "/CrossOver/Bottles/", "/Whisky/Bottles/"};

// The markers are matched anywhere in the path, with forward slashes and in this exact case, so a
// Windows path must have its backslashes turned before it comes here.
std::optional<QString> installMarker(const QString& path) {
    for (const QString& marker : installMarkers)
        if (path.contains(marker))
            return marker;
    return std::nullopt;
}

// How far up the parent chain a game may stand below its launcher.
constexpr int ancestryDepth = 12;

} // namespace

GameGuard::GameGuard(Services services, Preferences& prefs) : services(services), prefs(prefs) {}

// The observers' and the timer's callbacks hold `this`, so all three must be gone before the guard
// is.
GameGuard::~GameGuard() {
    if (workspaceObserver)
        services.workspace.removeObserver(*workspaceObserver);
    if (thermalObserver)
        services.thermal.removeObserver(*thermalObserver);
    watchLaunchers(false);
}

const QSet<QString>& GameGuard::knownDemanding() {
    static const QSet<QString> table{
        "com.libretro.RetroArch", "org.openemu.OpenEmu", "org.ryujinx.Ryujinx", "org.ppsspp.ppsspp",
        "net.pcsx2.pcsx2", "net.rpcs3.rpcs3", "com.nvidia.gfnpc.mall",
        "com.blizzard.worldofwarcraft",
        // The same applications as Linux knows them: desktop-file ids and window classes.
        "org.libretro.RetroArch", "retroarch", "RetroArch", "Ryujinx", "ryujinx",
        "org.ppsspp.PPSSPP", "ppsspp", "ppsspp-qt", "ppsspp-sdl", "PPSSPPSDL", "PPSSPPQt",
        "net.pcsx2.PCSX2", "PCSX2", "pcsx2", "pcsx2-qt", "net.rpcs3.RPCS3", "rpcs3"};
    return table;
}

const QSet<QString>& GameGuard::launchers() {
    static const QSet<QString> table{
        "org.prismlauncher.PrismLauncher", "com.mojang.minecraftlauncher", "net.minecraft.launcher",
        "org.multimc.MultiMC", "com.valvesoftware.steam", "com.epicgames.EpicGamesLauncher",
        "net.battle.app", "com.codeweavers.CrossOver", "com.isaacmarovitz.Whisky",
        "app.highball.Highball",
        // Linux identities of the launchers above, and the common Linux launchers and wine
        // wrappers (Lutris, Heroic, Bottles).
        "PrismLauncher", "prismlauncher", "minecraft-launcher", "com.mojang.Minecraft", "multimc",
        "MultiMC", "steam", "Steam", "com.valvesoftware.Steam", "cxmenu", "CrossOver",
        "net.lutris.Lutris", "lutris", "Lutris", "com.heroicgameslauncher.hgl", "heroic", "Heroic",
        "com.usebottles.bottles", "bottles"};
    return table;
}

void GameGuard::start() {
    workspaceObserver =
        services.workspace.addObserver([this](Platform::Workspace::Notification) { evaluate(); });
    thermalObserver = services.thermal.addObserver([this] { evaluate(); });
    // Finds what was already running at the start, without waiting for a notification.
    evaluate();
}

void GameGuard::evaluate() {
    const auto running = services.workspace.runningApplications();
    // All launchers are collected before any application is judged, since a game may stand ahead
    // of its launcher in the list.
    std::set<pid_t> launcherPIDs;
    for (const auto& app : running)
        if (app.bundleIdentifier && launchers().contains(*app.bundleIdentifier))
            launcherPIDs.insert(app.processIdentifier);
    // Set before the preference is looked at, so the timer also runs with pausing turned off, and
    // turning it on shows within one interval while a launcher runs.
    watchLaunchers(!launcherPIDs.empty());
    // This preference governs heat as well: with it off, neither games nor the thermal state are
    // looked at, and an override is forgotten.
    if (!prefs.pauseForGames()) {
        overriddenFor.reset();
        setReason(std::nullopt);
        return;
    }
    Reason candidate;
    // The first demanding application in the list names the reason; the others are not tested.
    for (const auto& app : running)
        if (isDemanding(app, launcherPIDs)) {
            candidate = displayName(app, launcherPIDs);
            break;
        }
    if (!candidate && prefs.pauseWhenHot()) {
        const auto state = services.thermal.thermalState();
        if (state == Platform::Thermal::State::serious ||
            state == Platform::Thermal::State::critical)
            candidate = hotReason;
    }
    // Finding nothing ends the override, so the same game started again later pauses anew.
    if (!candidate) {
        overriddenFor.reset();
        setReason(std::nullopt);
        return;
    }
    // The override holds for one reason text only. With game A overridden, game B found first
    // still pauses; once B quits and A is found again, A stays overridden.
    setReason(overriddenFor == candidate ? std::nullopt : candidate);
}

void GameGuard::resume() {
    overriddenFor = current;
    evaluate();
}

void GameGuard::setReason(const Reason& reason) {
    if (reason == current)
        return;
    // Stored before onChange runs, so a callback that asks reason() gets the new value.
    current = reason;
    Log::info(reason ? "paused for " + *reason : QStringLiteral("resumed"));
    if (onChange)
        onChange(reason);
}

// May be called with the same value any number of times: a timer already set is kept, not
// restarted. The timer fires once and is set again from its own callback.
void GameGuard::watchLaunchers(bool running) {
    if (running && !launcherTimer) {
        launcherTimer = Runtime::scheduler().after(launcherPollInterval, [this] {
            // The spent id is cleared first, or the next call would take the timer for a running
            // one and set none. If the last launcher has quit, the evaluate() below cancels the
            // timer just set.
            launcherTimer.reset();
            watchLaunchers(true);
            evaluate();
        });
    } else if (!running && launcherTimer) {
        Runtime::scheduler().cancel(*launcherTimer);
        launcherTimer.reset();
    }
}

bool GameGuard::isDemanding(const Platform::RunningApplication& app,
                            const std::set<pid_t>& launcherPIDs) const {
    using Policy = Platform::RunningApplication::ActivationPolicy;
    if (app.activationPolicy != Policy::regular || app.terminated)
        return false;
    if (app.bundleIdentifier) {
        // The user's own list comes before the launcher test, so a launcher the user has listed
        // does pause. Any other launcher is ruled out next, before its ancestors or its folder
        // could make it pass for a game.
        if (prefs.pauseApps().contains(*app.bundleIdentifier))
            return true;
        if (launchers().contains(*app.bundleIdentifier))
            return false;
        if (knownDemanding().contains(*app.bundleIdentifier))
            return true;
    }
    if (descends(app.processIdentifier, launcherPIDs))
        return true;
    if (app.bundlePath && installMarker(*app.bundlePath))
        return true;
    if (windowsGamePath(app))
        return true;
    return isGameCategory(services.bundleInfo, app.bundlePath);
}

// Walks up from the parent, so a process is not its own descendant. With launcher 500, helper 510
// and game 520, the first step finds 510 and the second finds 500. The walk ends without a match
// at a missing parent, at process 0 or 1, or after ancestryDepth steps.
bool GameGuard::descends(pid_t pid, const std::set<pid_t>& ancestors) const {
    if (ancestors.empty())
        return false;
    pid_t step = pid;
    for (int i = 0; i < ancestryDepth; ++i) {
        const auto parent = services.processes.parentProcessIdentifier(step);
        if (!parent || *parent < 2)
            return false;
        if (ancestors.contains(*parent))
            return true;
        step = *parent;
    }
    return false;
}

std::optional<QString> GameGuard::firstArgument(pid_t pid) const {
    const auto area = services.processes.argumentArea(pid);
    if (!area || area->isEmpty())
        return std::nullopt;
    // Skips four bytes, a first text and the NULs after it, then takes the next text. If the first
    // text fills bytes 4 to 9 and NULs fill 10 to 12, the argument starts at 13. An area that ends
    // before that gives nothing; an argument without a closing NUL runs to the end of the area.
    qsizetype at = 4;
    while (at < area->size() && area->at(at) != '\0')
        ++at;
    while (at < area->size() && area->at(at) == '\0')
        ++at;
    if (at >= area->size())
        return std::nullopt;
    qsizetype end = area->indexOf('\0', at);
    if (end < 0)
        end = area->size();
    return QString::fromUtf8(area->mid(at, end - at));
}

std::optional<QString> GameGuard::windowsGamePath(const Platform::RunningApplication& app) const {
    // An application with a bundle identifier is looked into only when its executable exists and
    // has "/wine" in its path; one without an identifier always has its first argument read.
    if (app.bundleIdentifier) {
        const bool looksLikeWine = app.executablePath && QFileInfo::exists(*app.executablePath) &&
                                   app.executablePath->contains(QLatin1String("/wine"));
        if (!looksLikeWine)
            return std::nullopt;
    }
    const auto argument = firstArgument(app.processIdentifier);
    if (!argument)
        return std::nullopt;
    QString path = *argument;
    // "C:\GOG Games\X\x.exe" becomes "C:/GOG Games/X/x.exe", which the markers can match and
    // displayName() can split at its slashes.
    path.replace('\\', '/');
    if (!installMarker(path))
        return std::nullopt;
    return path;
}

bool GameGuard::isGameCategory(Platform::BundleInfo& bundleInfo,
                               const std::optional<QString>& bundlePath) {
    if (!bundlePath)
        return false;
    // Keeps the noes as well as the yeses, so each path is asked about once. The map has no lock
    // and relies on the main thread.
    static QMap<QString, bool> categoryCache;
    if (const auto cached = categoryCache.constFind(*bundlePath); cached != categoryCache.cend())
        return *cached;
    const bool game = bundleInfo.categories(*bundlePath).contains(QLatin1String("Game"));
    categoryCache.insert(*bundlePath, game);
    return game;
}

// The text is more than a label: evaluate() compares it with the override, so one game has to get
// the same name each time.
QString GameGuard::displayName(const Platform::RunningApplication& app,
                               const std::set<pid_t>& launcherPIDs) const {
    if (const auto path = windowsGamePath(app)) {
        const QStringList parts = path->split('/', Qt::SkipEmptyParts);
        if (parts.isEmpty())
            return QStringLiteral("a game");
        // "C:/steamapps/common/Hades/x.exe" gives "Hades", the folder after "common". A path with
        // none of these folders, or with nothing after one, falls back to its last part without
        // ".exe".
        for (qsizetype i = 0; i < parts.size(); ++i)
            if (parts[i] == QLatin1String("common") || parts[i] == QLatin1String("Epic Games") ||
                parts[i] == QLatin1String("GOG Games")) {
                if (i + 1 < parts.size())
                    return parts[i + 1];
                break;
            }
        QString last = parts.last();
        return last.remove(QLatin1String(".exe"));
    }
    const QString name = app.localizedName.value_or(QStringLiteral("a game"));
    // A Java process is given this name only when it runs under a launcher; elsewhere it keeps its
    // own.
    if (name.toLower().startsWith(QLatin1String("java")) &&
        descends(app.processIdentifier, launcherPIDs))
        return QStringLiteral("Minecraft");
    return name;
}
