/*
 * Checks which application, or heat, makes GameGuard pause dictation, and when that pause is
 * reported and dropped. A test fills the simulated workspace, process table, bundle categories and
 * thermal state, has a guard evaluate them, and compares its reason: a name, GameGuard::hotReason,
 * or nullopt for no pause. Running applications and heat are read afresh at an evaluation, so a
 * test may change them after the guard is made. Reported changes gather in `changes` and log lines
 * are read from `logStart`, which lets a test check the whole sequence. The poll runs on a virtual
 * clock, so no test waits.
 */
#include "Dictation/GameGuard.h"
#include "Install.h"
#include "LogLines.h"
#include "Model/Preferences.h"
#include "Platform/Log.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimBundleInfo.h"
#include "Platform/Sim/SimProcesses.h"
#include "Platform/Sim/SimThermal.h"
#include "Platform/Sim/SimWorkspace.h"
#include "QtPrinters.h"
#include "Runtime/VirtualScheduler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Platform::RunningApplication;
using Platform::Sim::SimProcesses;
using State = Platform::Thermal::State;
using Policy = RunningApplication::ActivationPolicy;

constexpr pid_t steamPid = 100;

// Fields not given here keep RunningApplication's defaults. Those defaults must count as an
// ordinary running application, since the emulator rows pause with nothing more than an id, a pid
// and a name.
RunningApplication app(std::optional<QString> bundleID, pid_t pid, std::optional<QString> name,
                       std::optional<QString> bundlePath = std::nullopt,
                       std::optional<QString> executable = std::nullopt) {
    RunningApplication made;
    made.bundleIdentifier = std::move(bundleID);
    made.processIdentifier = pid;
    made.localizedName = std::move(name);
    made.bundlePath = std::move(bundlePath);
    made.executablePath = std::move(executable);
    return made;
}

RunningApplication steam() {
    return app("com.valvesoftware.steam", steamPid, "Steam", "/Applications/Steam.app");
}

// The raw pointers are borrowed from install() and hold good only between SetUp and TearDown. The
// guard refers to the simulators and to `prefs`, so it must be gone before either is replaced.
class GameGuardTest : public ::testing::Test {
public:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        workspace = install<Platform::Sim::SimWorkspace>(Platform::setWorkspace);
        processes = install<SimProcesses>(Platform::setProcesses);
        thermal = install<Platform::Sim::SimThermal>(Platform::setThermal);
        bundles = install<Platform::Sim::SimBundleInfo>(Platform::setBundleInfo);
        // A new in-memory store for each SetUp keeps a setting changed by one table row, such as
        // the guard turned off, from reaching the next.
        prefs =
            std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemorySettingsStore>());
        // A file standing for a wine loader, whose path holds "/wine".
        QDir(scratch.path()).mkpath("wine/bin");
        wineLoader = scratch.filePath("wine/bin/wine64-preloader");
        QFile loader(wineLoader);
        loader.open(QIODevice::WriteOnly);
        // Marked last, so that logged() leaves out whatever the installation above may have
        // written.
        logStart = logMark();
    }
    // The guard goes first because its end takes its observers off the workspace and the thermal
    // simulator, which must still be there. `changes` is not emptied here, so a test that calls
    // TearDown itself cannot compare it row by row.
    void TearDown() override {
        guard.reset();
        Platform::setBundleInfo(nullptr);
        Platform::setThermal(nullptr);
        Platform::setProcesses(nullptr);
        Platform::setWorkspace(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // Replaces any earlier guard, and with it the reason and the override it held. It does not
    // evaluate or start anything: the caller does that once the simulators are arranged.
    GameGuard& made() {
        guard = std::make_unique<GameGuard>(
            GameGuard::Services{*workspace, *thermal, *processes, *bundles}, *prefs);
        guard->onChange = [this](const GameGuard::Reason& reason) {
            changes.push_back(reason);
        };
        return *guard;
    }

    // Uses a new guard each time, so the answer depends on the simulators and preferences alone
    // and not on a reason left from an earlier call.
    GameGuard::Reason evaluated() {
        made().evaluate();
        return guard->reason();
    }

    // A chain of processes from `pid` up to `top`, `steps` parents long.
    void chain(pid_t pid, int steps, pid_t top) {
        // Links each process to the next pid and leaves the last link to the line after the loop.
        // chain(400, 3, 100) gives 400 to 401, 401 to 402 and 402 to 100, so `top` is the third
        // parent. `steps` must be at least 1, and the pids from `pid` to `pid + steps - 1` must be
        // free, since their entries are overwritten.
        for (int i = 0; i < steps - 1; ++i)
            processes->table[pid + i] = {pid + i + 1, "/bin/sh", {"sh"}};
        processes->table[pid + steps - 1] = {top, "/bin/sh", {"sh"}};
    }

    QStringList logged() { return loggedSince(logStart); }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Platform::Sim::SimWorkspace* workspace = nullptr;
    SimProcesses* processes = nullptr;
    Platform::Sim::SimThermal* thermal = nullptr;
    Platform::Sim::SimBundleInfo* bundles = nullptr;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<GameGuard> guard;
    // What onChange passed, in order; nullopt records the end of a pause.
    std::vector<GameGuard::Reason> changes;
    QTemporaryDir scratch;
    QString wineLoader;
    qint64 logStart = 0;
};

// Each row arranges one situation on a clean fixture and names the expected reason. Rows often
// come in pairs that differ in one fact, so a changed rule shows which side of its limit moved.
TEST_F(GameGuardTest, DecidesWhoPausesDictation) {
    struct Case {
        const char* label;
        std::function<void(GameGuardTest&)> arrange;
        GameGuard::Reason expected;
    };
    // Returns an arranger for the heat rows. The state is captured by value because the inner
    // lambda runs long after this call has returned.
    const auto hot = [](State state) {
        return [state](GameGuardTest& t) {
            t.thermal->state = state;
        };
    };
    const Case cases[] = {
        {"nothing running", [](GameGuardTest&) {}, std::nullopt},
        {"a launcher alone", [](GameGuardTest& t) { t.workspace->running = {steam()}; },
         std::nullopt},
        {"a program started by Steam",
         [](GameGuardTest& t) {
             t.workspace->running = {steam(), app("com.team.hollow", 400, "Hollow Knight")};
             // The intermediate shells 401 and 402 are in the process table but not among the
             // running applications, so the walk to Steam has to go by the table.
             t.chain(400, 3, steamPid);
         },
         "Hollow Knight"},
        {"a launcher's descendant twelve parents up",
         [](GameGuardTest& t) {
             t.workspace->running = {steam(), app("com.deep.game", 500, "Deep")};
             // Pids 500 to 511 are linked and 511 names Steam, which makes Steam the twelfth
             // parent, the farthest that still counts.
             t.chain(500, 12, steamPid);
         },
         "Deep"},
        {"thirteen parents up is too far",
         [](GameGuardTest& t) {
             t.workspace->running = {steam(), app("com.deep.game", 500, "Deep")};
             // One link more puts Steam at the thirteenth parent. With the row above this fixes
             // the limit exactly.
             t.chain(500, 13, steamPid);
         },
         std::nullopt},
        {"a program of Heroic on Linux",
         [](GameGuardTest& t) {
             t.workspace->running = {app("com.heroicgameslauncher.hgl", 70, "Heroic"),
                                     app("game.x86_64", 71, "Hades")};
             t.processes->table[71] = {70, "/games/Hades/game.x86_64", {"game.x86_64"}};
         },
         "Hades"},
        {"installed under steamapps with Steam closed",
         [](GameGuardTest& t) {
             // No launcher runs and the process table is empty, so the steamapps folder in the
             // bundle path is all that marks this as a game.
             t.workspace->running = {
                 app("com.mattmakesgames.celeste", 300, "Celeste",
                     "/Users/me/Library/Application Support/Steam/steamapps/common/Celeste")};
         },
         "Celeste"},
        {"a wine game under GOG Games",
         [](GameGuardTest& t) {
             // The application's own name is witcher3.exe, yet the expected reason is the folder
             // after "GOG Games" in the first argument. The Windows path therefore outranks the
             // localized name.
             t.workspace->running = {
                 app("witcher3.exe", 600, "witcher3.exe", "/opt/x", t.wineLoader)};
             t.processes->table[600] = {
                 1, t.wineLoader, {"C:\\GOG Games\\The Witcher 3\\bin\\x64\\witcher3.exe"}};
         },
         "The Witcher 3"},
        {"a wine game in a CrossOver bottle",
         [](GameGuardTest& t) {
             // The argument is a Unix path here, with drive_c inside a bottle. The bottle happens
             // to be called Steam, which must not become the name.
             t.workspace->running = {
                 app("com.codeweavers.CrossOverHelper", 610, "Wine", std::nullopt, t.wineLoader)};
             t.processes->table[610] = {1,
                                        t.wineLoader,
                                        {"/Users/me/Library/Application Support/CrossOver/Bottles/"
                                         "Steam/drive_c/Games/Tunic/Tunic.exe"}};
         },
         "Tunic"},
        {"a Proton game: the Windows path through steamapps",
         [](GameGuardTest& t) {
             // With no id, name or bundle path given, "Elden Ring" can come only from the
             // argument: the folder that follows steamapps\common.
             t.workspace->running = {
                 app(std::nullopt, 620, std::nullopt, std::nullopt, "/opt/proton/files/bin/x")};
             t.processes->table[620] = {1,
                                        "/opt/proton/files/bin/x",
                                        {"Z:\\home\\me\\.steam\\steam\\steamapps\\common\\Elden "
                                         "Ring\\Game\\eldenring.exe"}};
         },
         "Elden Ring"},
        {"a wine path without a marker",
         [](GameGuardTest& t) {
             // Running under the wine loader is not enough; without a games folder or a bottle in
             // the path, Notepad stays an ordinary program.
             t.workspace->running = {app("notepad.exe", 630, "Notepad", "/opt/x", t.wineLoader)};
             t.processes->table[630] = {1, t.wineLoader, {"C:\\windows\\notepad.exe"}};
         },
         std::nullopt},
        {"a Windows path from a program that is not wine",
         [](GameGuardTest& t) {
             // The same kind of path would name Doom under wine. The executable is
             // /usr/bin/viewer, so an argument that merely mentions a game file does not pause
             // dictation.
             t.workspace->running = {
                 app("org.example.viewer", 640, "Viewer", "/opt/x", "/usr/bin/viewer")};
             t.processes->table[640] = {1, "/usr/bin/viewer", {"C:\\GOG Games\\Doom\\doom.exe"}};
         },
         std::nullopt},
        {"java under the Minecraft launcher",
         [](GameGuardTest& t) {
             // Java is the launcher's direct child by way of parent pid 80. The reason is the
             // fixed name "Minecraft", neither "java" nor the launcher's name.
             t.workspace->running = {app("org.prismlauncher.PrismLauncher", 80, "Prism Launcher"),
                                     app("java", 81, "java")};
             t.processes->table[81] = {80, "/usr/bin/java", {"java"}};
         },
         "Minecraft"},
        {"java with no launcher running",
         [](GameGuardTest& t) {
             t.workspace->running = {app("java", 81, "java")};
             // The parent pid is still 80, but no running application has that pid, so java is
             // just java.
             t.processes->table[81] = {80, "/usr/bin/java", {"java"}};
         },
         std::nullopt},
        {"a game among other categories",
         [](GameGuardTest& t) {
             t.workspace->running = {app("com.example.racer", 90, "Racer", "/apps/racer.desktop")};
             // Game stands second in the list: membership counts, not the first place.
             t.bundles->categoriesByFile["/apps/racer.desktop"] = {"Simulation", "Game"};
         },
         "Racer"},
        {"another category",
         [](GameGuardTest& t) {
             t.workspace->running = {app("com.example.notes", 91, "Notes", "/apps/notes.desktop")};
             t.bundles->categoriesByFile["/apps/notes.desktop"] = {"Office", "Utility"};
         },
         std::nullopt},
        {"a game's sub-category without Game itself",
         [](GameGuardTest& t) {
             t.workspace->running = {app("com.example.odd", 92, "Odd", "/apps/odd.desktop")};
             // Both entries contain the word Game, but the category has to match it whole.
             t.bundles->categoriesByFile["/apps/odd.desktop"] = {"ArcadeGame", "Games"};
         },
         std::nullopt},
        {"a known emulator by its Linux id",
         [](GameGuardTest& t) { t.workspace->running = {app("retroarch", 93, "RetroArch")}; },
         "RetroArch"},
        {"a known emulator by its Flatpak id",
         [](GameGuardTest& t) {
             t.workspace->running = {app("org.libretro.RetroArch", 96, "RetroArch")};
         },
         "RetroArch"},
        {"an emulator in the background does not count",
         [](GameGuardTest& t) {
             // Two separate reasons not to count: the first application has the accessory policy,
             // the second has already terminated.
             auto emulator = app("com.libretro.RetroArch", 94, "RetroArch");
             emulator.activationPolicy = Policy::accessory;
             auto quitting = app("net.pcsx2.pcsx2", 95, "PCSX2");
             quitting.terminated = true;
             t.workspace->running = {emulator, quitting};
         },
         std::nullopt},
        {"an application the user added, also a launcher",
         [](GameGuardTest& t) {
             // The user's own list is stronger than the exemption for launchers, which keeps Steam
             // alone from pausing in an earlier row.
             t.prefs->setPauseApps({"com.valvesoftware.steam"});
             t.workspace->running = {steam()};
         },
         "Steam"},
        {"a launcher in the games category still never pauses",
         [](GameGuardTest& t) {
             t.workspace->running = {
                 app("steam", 96, "Steam", "/usr/share/applications/s.desktop")};
             t.bundles->categoriesByFile["/usr/share/applications/s.desktop"] = {"Game"};
         },
         std::nullopt},
        {"two demanding applications: the first listed",
         [](GameGuardTest& t) {
             // The order of the running list decides. Sorted by name, RPCS3 would come before
             // Ryujinx, so this row would notice a sort.
             t.workspace->running = {app("org.ryujinx.Ryujinx", 97, "Ryujinx"),
                                     app("net.rpcs3.rpcs3", 98, "RPCS3")};
         },
         "Ryujinx"},
        {"a hot machine", hot(State::serious), GameGuard::hotReason},
        {"a critical machine", hot(State::critical), GameGuard::hotReason},
        {"a fair machine", hot(State::fair), std::nullopt},
        {"heat with the heat rule off",
         [](GameGuardTest& t) {
             t.thermal->state = State::critical;
             t.prefs->setPauseWhenHot(false);
         },
         std::nullopt},
        {"a game wins over the heat",
         [](GameGuardTest& t) {
             t.thermal->state = State::serious;
             t.workspace->running = {app("retroarch", 93, "RetroArch")};
         },
         "RetroArch"},
        {"the guard off: neither games nor heat",
         [](GameGuardTest& t) {
             t.thermal->state = State::critical;
             t.workspace->running = {app("retroarch", 93, "RetroArch")};
             t.prefs->setPauseForGames(false);
         },
         std::nullopt},
    };
    // The framework has already run SetUp once, so each row first undoes the previous state and
    // then builds its own; the framework's TearDown clears up after the last row. EXPECT_EQ lets
    // the remaining rows run when one fails.
    for (const auto& row : cases) {
        TearDown();
        SetUp();
        row.arrange(*this);
        EXPECT_EQ(evaluated(), row.expected) << row.label;
    }
}

// An override belongs to one reason. Resuming from RetroArch silences RetroArch, while heat still
// pauses; after an evaluation with nothing to pause for, RetroArch can pause again.
TEST_F(GameGuardTest, ResumeOverridesOnlyTheReasonItWasGiven) {
    auto& g = made();
    const auto game = app("retroarch", 93, "RetroArch");
    workspace->running = {game};
    g.evaluate();
    ASSERT_EQ(g.reason(), "RetroArch");
    // resume() ends the pause at once, without an evaluation, and reports nullopt through
    // onChange.
    g.resume();
    EXPECT_EQ(g.reason(), std::nullopt);
    g.evaluate();
    EXPECT_EQ(g.reason(), std::nullopt) << "the game keeps running without pausing";
    thermal->state = State::serious;
    workspace->running = {};
    g.evaluate();
    EXPECT_EQ(g.reason(), GameGuard::hotReason) << "a different reason still pauses";
    // With no game and no heat this evaluation finds no reason, which is the step that lets the
    // same game pause once more below.
    thermal->state = State::nominal;
    g.evaluate();
    workspace->running = {game};
    g.evaluate();
    EXPECT_EQ(g.reason(), "RetroArch") << "the override cleared once nothing paused";
    // Five evaluations and one resume make five changes: the evaluation right after resume() found
    // the same nullopt and reported nothing.
    EXPECT_EQ(changes,
              (std::vector<GameGuard::Reason>{"RetroArch", std::nullopt, GameGuard::hotReason,
                                              std::nullopt, "RetroArch"}));
    EXPECT_EQ(logged(),
              (QStringList{"paused for RetroArch", "resumed", "paused for the computer running hot",
                           "resumed", "paused for RetroArch"}));
}

// RetroArch runs throughout and had been overridden, so the pause at the end can return only
// because switching the guard off and on dropped the override. The evaluation in between is needed
// for the guard to meet the setting while it is off.
TEST_F(GameGuardTest, TurningTheGuardOffClearsTheOverride) {
    auto& g = made();
    workspace->running = {app("retroarch", 93, "RetroArch")};
    g.evaluate();
    g.resume();
    prefs->setPauseForGames(false);
    g.evaluate();
    prefs->setPauseForGames(true);
    g.evaluate();
    EXPECT_EQ(g.reason(), "RetroArch");
}

// Three evaluations with the same outcome must give one report and one log line; otherwise the
// repeated poll would fill the log while a game runs.
TEST_F(GameGuardTest, AnUnchangedResultIsNeitherLoggedNorReported) {
    auto& g = made();
    workspace->running = {app("retroarch", 93, "RetroArch")};
    g.evaluate();
    g.evaluate();
    g.evaluate();
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(logged(), QStringList{"paused for RetroArch"});
}

// The machine stays critical, so the end of the pause comes from the setting alone, and it is
// logged like any other resume.
TEST_F(GameGuardTest, TurningTheGuardOffClearsTheReason) {
    auto& g = made();
    thermal->state = State::critical;
    g.evaluate();
    prefs->setPauseForGames(false);
    g.evaluate();
    EXPECT_EQ(g.reason(), std::nullopt);
    EXPECT_EQ(logged(), (QStringList{"paused for the computer running hot", "resumed"}));
}

// While a launcher runs, a game it starts may go unannounced, so the guard looks again every four
// seconds. Without a launcher no work may stay on the scheduler.
TEST_F(GameGuardTest, PollsEveryFourSecondsOnlyWhileALauncherRuns) {
    workspace->running = {steam()};
    auto& g = made();
    g.start();
    EXPECT_TRUE(clock->hasPendingWork());
    // A game that Steam starts shows no notification of its own here; the poll finds it.
    workspace->running.push_back(app("com.team.hollow", 400, "Hollow Knight"));
    processes->table[400] = {steamPid, "/games/hk", {"hk"}};
    // Stops just short of four seconds to show that nothing is found early; the 0.1 that follows
    // completes the interval.
    clock->advance(3.9);
    EXPECT_EQ(g.reason(), std::nullopt);
    clock->advance(0.1);
    EXPECT_EQ(g.reason(), "Hollow Knight");
    // The list is emptied without posting a notification, so the next poll has to notice that both
    // have quit. It clears the reason and schedules no further poll.
    workspace->running = {};
    clock->advance(4);
    EXPECT_EQ(g.reason(), std::nullopt);
    EXPECT_FALSE(clock->hasPendingWork()) << "the poll stops when the launcher quits";
}

// start() subscribes to both simulators. Each post or change below is followed by its check
// without moving the clock, so the evaluation happens within the notification itself.
TEST_F(GameGuardTest, WorkspaceAndHeatChangesEvaluateUntilTheGuardIsGone) {
    auto& g = made();
    g.start();
    EXPECT_EQ(workspace->observerCount(), 1u);
    EXPECT_EQ(thermal->observerCount(), 1u);
    workspace->running = {app("retroarch", 93, "RetroArch")};
    workspace->post(Platform::Workspace::Notification::didLaunchApplication);
    EXPECT_EQ(g.reason(), "RetroArch");
    workspace->running = {};
    workspace->post(Platform::Workspace::Notification::didTerminateApplication);
    EXPECT_EQ(g.reason(), std::nullopt);
    thermal->change(State::serious);
    EXPECT_EQ(g.reason(), GameGuard::hotReason);
    // The machine is still at serious heat here, so this activation also shows a game taking over
    // from the heat reason.
    workspace->running = {app("net.rpcs3.rpcs3", 98, "RPCS3")};
    workspace->post(Platform::Workspace::Notification::didActivateApplication);
    EXPECT_EQ(g.reason(), "RPCS3");
    guard.reset();
    EXPECT_EQ(workspace->observerCount(), 0u);
    EXPECT_EQ(thermal->observerCount(), 0u);
    // Has no expectation after it: with the guard destroyed, a callback left behind would run on a
    // dead object here.
    workspace->post(Platform::Workspace::Notification::didLaunchApplication);
}

// The answer is remembered by bundle path, and no guard exists in this test, so the memory does
// not belong to one. Rows elsewhere that set categories use a path of their own, because a
// repeated path could give an earlier answer.
TEST_F(GameGuardTest, ABundleCategoryIsReadOncePerLocation) {
    bundles->categoriesByFile["/apps/once.desktop"] = {"Game"};
    EXPECT_TRUE(GameGuard::isGameCategory(*bundles, QString("/apps/once.desktop")));
    // With the category gone from the simulator, a second true can come only from the remembered
    // answer.
    bundles->categoriesByFile.clear();
    EXPECT_TRUE(GameGuard::isGameCategory(*bundles, QString("/apps/once.desktop")));
    EXPECT_EQ(bundles->reads, 1);
    // Without a bundle path the answer is false and nothing is read, so the count stays at 1.
    EXPECT_FALSE(GameGuard::isGameCategory(*bundles, std::nullopt));
    EXPECT_EQ(bundles->reads, 1);
}

TEST_F(GameGuardTest, AWindowsPathNamesTheGameFolderOrTheProgram) {
    // After a store's games folder the next folder is the name, as in "Disco Elysium". In a
    // bottle, Tools and Program Files are passed over for the program's name, with every trailing
    // .exe removed: setup.exe.exe gives "setup".
    const struct {
        QString argument;
        QString name;
    } cases[] = {
        {"C:\\GOG Games\\Disco Elysium\\disco.exe", "Disco Elysium"},
        {"D:\\Epic Games\\Fortnite\\FortniteClient.exe", "Fortnite"},
        {"Z:\\lib\\steamapps\\common\\Portal 2\\portal2.exe", "Portal 2"},
        {"/b/CrossOver/Bottles/x/drive_c/Tools/setup.exe.exe", "setup"},
        {"/w/Whisky/Bottles/b/drive_c/Program Files/Game Launcher.exe", "Game Launcher"},
    };
    for (const auto& row : cases) {
        // Neither an id nor a name is given, so the expected text has to come from the argument.
        // The fixture is not rebuilt between rows; the same pid is overwritten and evaluated()
        // makes a new guard.
        workspace->running = {app(std::nullopt, 700, std::nullopt)};
        // The application carries no executable path, so wine is recognised from the process
        // table's "/x/wine". The extra "--more" must not end up in the name.
        processes->table[700] = {1, "/x/wine", {row.argument, "--more"}};
        EXPECT_EQ(evaluated(), row.name) << row.argument.toStdString();
    }
}

} // namespace
