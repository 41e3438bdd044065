#include "Install.h"
#include "Platform/Linux/SoundSettings.h"
#include "Platform/Sim/SimApplication.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

namespace SoundSettings = Platform::Linux::SoundSettings;

// A PATH of one folder holding the named programs, put back afterwards.
class SoundSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = install<Platform::Sim::SimApplication>(Platform::setApplication);
    }
    void TearDown() override {
        qputenv("PATH", savedPath);
        Platform::setApplication(nullptr);
    }
    void onPath(const QStringList& programs) {
        bin.emplace();
        for (const QString& name : programs) {
            QFile program(bin->filePath(name));
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\n");
            program.close();
            program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("PATH", bin->path().toUtf8());
    }

    QByteArray savedPath = qgetenv("PATH");
    std::optional<QTemporaryDir> bin;
    Platform::Sim::SimApplication* app = nullptr;
};

TEST_F(SoundSettingsTest, TheFirstInstalledOfTheDesktopsSoundSettingsOpens) {
    const std::pair<QStringList, QStringList> cases[] = {
        {{"gnome-control-center", "pavucontrol", "systemsettings"},
         {"gnome-control-center", "sound"}},
        {{"systemsettings", "pavucontrol"}, {"pavucontrol", "--tab=4"}},
        {{"systemsettings"}, {"systemsettings", "kcm_pulseaudio"}},
    };
    for (const auto& [installed, started] : cases) {
        onPath(installed);
        app->processes.clear();
        EXPECT_TRUE(SoundSettings::open());
        ASSERT_EQ(app->processes.size(), 1);
        QStringList run = app->processes[0];
        EXPECT_EQ(run.takeFirst(), bin->filePath(started[0]));
        EXPECT_EQ(run, started.mid(1)) << installed.join(", ").toStdString();
    }
}

TEST_F(SoundSettingsTest, NoneInstalledOrNoneStartingOpensNothing) {
    onPath({});
    EXPECT_FALSE(SoundSettings::open());
    EXPECT_TRUE(app->processes.isEmpty());

    onPath({"pavucontrol"});
    app->processError = QString("exec failed");
    EXPECT_FALSE(SoundSettings::open());
}

} // namespace
