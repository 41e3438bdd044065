#include "FileModes.h"
#include "Runtime/Paths.h"
#include "Runtime/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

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

// A file in the state folder that is not the user's own, a second name of a file of the user's
// kept elsewhere or a file of another user, keeps its mode: closing it would change a file the
// product does not own.
TEST(PrivateFiles, MendLeavesFilesThatAreNotTheUsersOwnAsTheyAre) {
    const bool root = ::geteuid() == 0; // only root makes a file of another user
    QDir().mkpath(Paths::stateFolder());
    const QTemporaryDir elsewhere;
    const QString notes = elsewhere.filePath("notes.txt");
    const QString secondName = Paths::stateFolder() + "/Tavrin.log";
    const QString theirs = Paths::stateFolder() + "/theirs.json";
    QFile::remove(secondName);
    writeOpenFile(notes);
    ASSERT_EQ(
        ::link(QFile::encodeName(notes).constData(), QFile::encodeName(secondName).constData()), 0);
    if (root) {
        writeOpenFile(theirs);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    }

    PrivateFiles::mend();

    EXPECT_EQ(fileMode(notes), 0644);
    if (root) {
        EXPECT_EQ(fileMode(theirs), 0644);
    }
    QFile::remove(secondName);
    QFile::remove(theirs);
}

TEST(PrivateFiles, MendLeavesMissingFoldersMissing) {
    const QString data = Paths::dataFolder();
    QDir(data).removeRecursively();
    PrivateFiles::mend();
    EXPECT_FALSE(QFile::exists(data));
}

} // namespace
