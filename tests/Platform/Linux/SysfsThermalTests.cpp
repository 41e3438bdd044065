#include "Install.h"
#include "Platform/Linux/SysfsThermal.h"
#include "QtPrinters.h"
#include "Runtime/VirtualScheduler.h"
#include "TestFiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Platform::Thermal;

class SysfsThermalTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
    }
    void TearDown() override { Runtime::setScheduler(nullptr); }

    // A zone at `temperature` with trip points of these types and temperatures.
    void zone(int index, int temperature, std::vector<std::pair<QByteArray, int>> trips) {
        const QString folder = root.filePath(QString("thermal_zone%1").arg(index));
        writeTestFile(folder + "/temp", QByteArray::number(temperature) + "\n");
        for (std::size_t i = 0; i < trips.size(); ++i) {
            writeTestFile(QString("%1/trip_point_%2_type").arg(folder).arg(i),
                          trips[i].first + "\n");
            writeTestFile(QString("%1/trip_point_%2_temp").arg(folder).arg(i),
                          QByteArray::number(trips[i].second) + "\n");
        }
    }

    QTemporaryDir root;
    Runtime::Sim::VirtualScheduler* clock = nullptr;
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
        writeTestFile(root.filePath("cooling_device0/type"), "Processor\n");
        EXPECT_EQ(Platform::Linux::SysfsThermal(root.path()).thermalState(), row.state)
            << row.label;
    }
}

TEST_F(SysfsThermalTest, NoZonesOrUnreadableOnesAreNominal) {
    EXPECT_EQ(Platform::Linux::SysfsThermal(root.filePath("absent")).thermalState(),
              Thermal::State::nominal);
    EXPECT_EQ(Platform::Linux::SysfsThermal(root.path()).thermalState(), Thermal::State::nominal);
    zone(0, 0, {{"critical", 0}});
    writeTestFile(root.filePath("thermal_zone1/temp"), "busy\n");
    writeTestFile(root.filePath("thermal_zone1/trip_point_0_type"), "critical\n");
    writeTestFile(root.filePath("thermal_zone1/trip_point_0_temp"), "1\n");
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

} // namespace
