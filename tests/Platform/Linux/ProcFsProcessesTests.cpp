#include "Install.h"
#include "Platform/Linux/DesktopFileBundleInfo.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/ProcFsProcesses.h"
#include "Platform/Linux/SysfsThermal.h"
#include "Platform/Sim/VirtualScheduler.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using Platform::Thermal;

void write(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// A byte string with its zero bytes, without the literal's own terminator.
template <std::size_t N> QByteArray bytes(const char (&literal)[N]) {
    return QByteArray(literal, N - 1);
}

// The first argument as the game guard reads it: past the count, the executable path and its
// zero bytes.
QByteArray firstArgument(const QByteArray& area) {
    qsizetype at = 4;
    while (at < area.size() && area[at] != '\0')
        ++at;
    while (at < area.size() && area[at] == '\0')
        ++at;
    return area.mid(at, area.indexOf('\0', at) - at);
}

class ProcFsProcessesTest : public ::testing::Test {
protected:
    // One fake process: its stat line, command line and executable.
    void process(pid_t pid, const QByteArray& stat, const QByteArray& cmdline,
                 const QString& executable = {}) {
        const QString folder = root.filePath(QString::number(pid));
        write(folder + "/stat", stat);
        write(folder + "/cmdline", cmdline);
        if (!executable.isEmpty())
            QFile::link(executable, folder + "/exe");
    }

    QTemporaryDir root;
};

TEST_F(ProcFsProcessesTest, ReadsTheParentPastAnyNameInParentheses) {
    process(10, "10 (bash) S 4 10 10 0", "bash");
    process(11, "11 (my (odd) game) R 10 11 10 0 -1", "game");
    process(12, "12 (broken", "x");
    Platform::Linux::ProcFsProcesses processes(root.path());
    EXPECT_EQ(processes.parentProcessIdentifier(10), 4);
    EXPECT_EQ(processes.parentProcessIdentifier(11), 10);
    EXPECT_EQ(processes.parentProcessIdentifier(12), std::nullopt);
    EXPECT_EQ(processes.parentProcessIdentifier(99), std::nullopt);
}

TEST_F(ProcFsProcessesTest, BuildsTheArgumentAreaFromTheCommandLine) {
    const struct {
        const char* label;
        QByteArray cmdline;
        std::int32_t count;
        QByteArray first;
    } cases[] = {
        {"a plain program", bytes("/usr/bin/java\0-jar\0mc.jar\0"), 3, "/usr/bin/java"},
        {"wine that put the Windows program first", bytes("C:\\GOG Games\\Game\\game.exe\0"), 1,
         "C:\\GOG Games\\Game\\game.exe"},
        {"a wine loader naming the program next",
         bytes("/opt/proton/bin/wine64\0Z:\\steamapps\\common\\G\\g.exe\0"), 1,
         "Z:\\steamapps\\common\\G\\g.exe"},
        {"a wine loader alone", bytes("/usr/bin/wine\0"), 1, "/usr/bin/wine"},
    };
    pid_t pid = 20;
    for (const auto& row : cases) {
        process(pid, "x", row.cmdline, "/usr/lib/wine/wine64-preloader");
        Platform::Linux::ProcFsProcesses processes(root.path());
        const auto area = processes.argumentArea(pid++);
        ASSERT_TRUE(area) << row.label;
        std::int32_t count = 0;
        std::memcpy(&count, area->constData(), sizeof count);
        EXPECT_EQ(count, row.count) << row.label;
        EXPECT_TRUE(area->mid(4).startsWith("/usr/lib/wine/wine64-preloader")) << row.label;
        EXPECT_EQ(firstArgument(*area), row.first) << row.label;
    }
    process(40, "x", "");
    Platform::Linux::ProcFsProcesses processes(root.path());
    EXPECT_EQ(processes.argumentArea(40), std::nullopt) << "a kernel thread has no arguments";
    EXPECT_EQ(processes.argumentArea(41), std::nullopt);
}

TEST(ProcFsProcessesOnThisMachineTest, ReadsThisProcessFromTheRealProc) {
    Platform::Linux::ProcFsProcesses processes;
    EXPECT_EQ(processes.parentProcessIdentifier(getpid()), getppid());
    const auto area = processes.argumentArea(getpid());
    ASSERT_TRUE(area);
    EXPECT_TRUE(area->mid(4).startsWith(QFileInfo("/proc/self/exe").symLinkTarget().toUtf8()));
    EXPECT_EQ(firstArgument(*area), QCoreApplication::arguments().first().toUtf8());
}

class SysfsThermalTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Platform::Sim::VirtualScheduler>(Platform::setScheduler);
    }
    void TearDown() override { Platform::setScheduler(nullptr); }

    // A zone at `temperature` with trip points of these types and temperatures.
    void zone(int index, int temperature, std::vector<std::pair<QByteArray, int>> trips) {
        const QString folder = root.filePath(QString("thermal_zone%1").arg(index));
        write(folder + "/temp", QByteArray::number(temperature) + "\n");
        for (std::size_t i = 0; i < trips.size(); ++i) {
            write(QString("%1/trip_point_%2_type").arg(folder).arg(i), trips[i].first + "\n");
            write(QString("%1/trip_point_%2_temp").arg(folder).arg(i),
                  QByteArray::number(trips[i].second) + "\n");
        }
    }

    QTemporaryDir root;
    Platform::Sim::VirtualScheduler* clock = nullptr;
};

TEST_F(SysfsThermalTest, TheWorstTripPointReachedGivesTheState) {
    using enum Thermal::State;
    const std::vector<std::pair<QByteArray, int>> laptop{
        {"active", 50000}, {"passive", 80000}, {"hot", 95000}, {"critical", 105000}};
    const struct {
        const char* label;
        int temperature;
        Thermal::State state;
    } cases[] = {
        {"cool", 40000, nominal},
        {"fan running", 60000, nominal},
        {"at the passive trip", 80000, serious},
        {"past the hot trip", 96000, serious},
        {"at the critical trip", 105000, critical},
    };
    for (const auto& row : cases) {
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        zone(0, 30000, {{"critical", 100000}});
        zone(1, row.temperature, laptop);
        write(root.filePath("cooling_device0/type"), "Processor\n");
        EXPECT_EQ(Platform::Linux::SysfsThermal(root.path()).thermalState(), row.state)
            << row.label;
    }
}

TEST_F(SysfsThermalTest, NoZonesOrUnreadableOnesAreNominal) {
    EXPECT_EQ(Platform::Linux::SysfsThermal(root.filePath("absent")).thermalState(),
              Thermal::State::nominal);
    EXPECT_EQ(Platform::Linux::SysfsThermal(root.path()).thermalState(), Thermal::State::nominal);
    zone(0, 0, {{"critical", 0}});
    write(root.filePath("thermal_zone1/temp"), "busy\n");
    write(root.filePath("thermal_zone1/trip_point_0_type"), "critical\n");
    write(root.filePath("thermal_zone1/trip_point_0_temp"), "1\n");
    EXPECT_EQ(Platform::Linux::SysfsThermal(root.path()).thermalState(), Thermal::State::nominal);
}

TEST_F(SysfsThermalTest, ObserversHearOfChangesWhileTheyWatch) {
    zone(0, 40000, {{"passive", 80000}});
    Platform::Linux::SysfsThermal thermal(root.path());
    int heard = 0;
    const int id = thermal.addObserver([&] { ++heard; });
    clock->advance(Platform::Linux::SysfsThermal::pollInterval);
    EXPECT_EQ(heard, 0) << "no change, no notification";
    zone(0, 85000, {{"passive", 80000}});
    clock->advance(Platform::Linux::SysfsThermal::pollInterval);
    EXPECT_EQ(heard, 1);
    clock->advance(Platform::Linux::SysfsThermal::pollInterval * 3);
    EXPECT_EQ(heard, 1);
    thermal.removeObserver(id);
    EXPECT_FALSE(clock->hasPendingWork()) << "nobody watching, nothing read";
}

TEST(DesktopFileBundleInfoTest, GameInTheCategoriesIsTheGamesCategory) {
    QTemporaryDir folder;
    const struct {
        const char* label;
        QByteArray contents;
        QVariant category;
    } cases[] = {
        {"a game", "[Desktop Entry]\nName=Dolphin\nCategories=Game;Emulator;\n",
         "public.app-category.games"},
        {"an editor", "[Desktop Entry]\nCategories=Utility;TextEditor;\n", QString()},
        {"Game in another group", "[Desktop Action x]\nCategories=Game;\n[Desktop Entry]\n",
         QVariant()},
        {"a word that only holds Game", "[Desktop Entry]\nCategories=GameTools;\n", QString()},
    };
    Platform::Linux::DesktopFileBundleInfo info;
    int index = 0;
    for (const auto& row : cases) {
        const QString path = folder.filePath(QString("app%1.desktop").arg(index++));
        write(path, row.contents);
        EXPECT_EQ(info.infoValue(path, "LSApplicationCategoryType"), row.category) << row.label;
    }
    write(folder.filePath("Game.app"), "Categories=Game;");
    EXPECT_FALSE(
        info.infoValue(folder.filePath("Game.app"), "LSApplicationCategoryType").isValid());
    EXPECT_FALSE(
        info.infoValue(folder.filePath("missing.desktop"), "LSApplicationCategoryType").isValid());
}

TEST(WindowlessApplicationsTest, ProcessesNamedByADesktopFileAreListedOnce) {
    const QString applications =
        QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // Two entries run the editor; the settings one, read first, only with its argument.
    const QStringList files{"steam", "net.lutris.Lutris", "a.editor-settings", "b.editor"};
    write(applications + "/steam.desktop",
          "[Desktop Entry]\nName=Steam\nExec=/usr/games/steam %U\nCategories=Game;\n");
    write(applications + "/net.lutris.Lutris.desktop",
          "[Desktop Entry]\nName=Lutris\nExec=env LUTRIS_X=1 lutris %U\n");
    write(applications + "/a.editor-settings.desktop",
          "[Desktop Entry]\nName=Editor Settings\nExec=editor --preferences\n");
    write(applications + "/b.editor.desktop", "[Desktop Entry]\nName=Editor\nExec=editor %U\n");
    QTemporaryDir proc;
    const auto fake = [&](pid_t pid, const QByteArray& comm, const QByteArray& cmdline = {}) {
        write(QString("%1/%2/comm").arg(proc.path()).arg(pid), comm + "\n");
        if (!cmdline.isEmpty())
            write(QString("%1/%2/cmdline").arg(proc.path()).arg(pid), cmdline);
    };
    fake(300, "steam");
    fake(301, "steam");
    fake(302, "bash");
    fake(303, "lutris");
    fake(304, "steam");
    fake(305, "editor", QByteArray("editor\0notes.txt\0", 17));
    fake(306, "editor", QByteArray("/usr/bin/editor\0--preferences\0", 30));
    const auto apps = Platform::Linux::windowlessApplications(proc.path(), {300});
    ASSERT_EQ(apps.size(), 4u);
    EXPECT_EQ(apps[0].bundleIdentifier, "steam");
    EXPECT_EQ(apps[0].processIdentifier, 301);
    EXPECT_EQ(apps[0].localizedName, "Steam");
    EXPECT_EQ(apps[0].bundlePath, applications + "/steam.desktop");
    EXPECT_EQ(apps[0].activationPolicy, Platform::RunningApplication::ActivationPolicy::accessory);
    EXPECT_EQ(apps[1].bundleIdentifier, "net.lutris.Lutris");
    EXPECT_EQ(apps[1].processIdentifier, 303);
    EXPECT_EQ(apps[2].bundleIdentifier, "b.editor");
    EXPECT_EQ(apps[2].processIdentifier, 305);
    EXPECT_EQ(apps[3].bundleIdentifier, "a.editor-settings");
    EXPECT_EQ(apps[3].processIdentifier, 306);
    for (const QString& file : files)
        QFile::remove(applications + "/" + file + ".desktop");
}

} // namespace
