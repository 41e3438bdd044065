#include "FileModes.h"
#include "Runtime/Paths.h"
#include "Runtime/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using namespace Runtime;

void writeOpenFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{}");
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

void openFolder(const QString& folder) {
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                      QFileDevice::ExeOther);
}

// What an older version left readable by everyone is closed at the start.
TEST(PrivateFiles, MendClosesTheFoldersAndTheSettingsAndLogFiles) {
    const QString settings = Paths::settingsFolder() + "/settings.json";
    const QString log = Paths::stateFolder() + "/Tavrin.log";
    for (const QString& folder :
         {Paths::settingsFolder(), Paths::stateFolder(), Paths::dataFolder()})
        openFolder(folder);
    writeOpenFile(settings);
    writeOpenFile(log);

    PrivateFiles::mend();

    struct Expected {
        QString path;
        int mode;
    };
    const Expected expected[] = {{Paths::settingsFolder(), 0700},
                                 {Paths::stateFolder(), 0700},
                                 {Paths::dataFolder(), 0700},
                                 {settings, 0600},
                                 {log, 0600}};
    for (const auto& e : expected)
        EXPECT_EQ(fileMode(e.path), e.mode) << e.path.toStdString();
}

TEST(PrivateFiles, MendLeavesMissingFoldersMissing) {
    const QString data = Paths::dataFolder();
    QDir(data).removeRecursively();
    PrivateFiles::mend();
    EXPECT_FALSE(QFile::exists(data));
}

} // namespace
