/*
 * Takes the autostart entry through one round on the real file system: not registered, registered
 * with its file read back, then unregistered twice.
 */
#include "Platform/Linux/XdgAutostart.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TEST(XdgAutostart, RegistersTheRunningExecutableAndUnregisters) {
    Platform::Linux::XdgAutostart items;
    // Fatal on purpose: an entry path outside XDG_CONFIG_HOME ends the test before registerApp
    // runs.
    ASSERT_TRUE(Platform::Linux::XdgAutostart::entryPath().startsWith(
        qEnvironmentVariable("XDG_CONFIG_HOME")));
    EXPECT_EQ(items.status(), Platform::LoginItems::Status::notRegistered);
    EXPECT_EQ(items.registerApp(), std::nullopt);
    EXPECT_EQ(items.status(), Platform::LoginItems::Status::enabled);
    QFile entry(Platform::Linux::XdgAutostart::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The quotes keep a path with blanks in it one argument.
    EXPECT_TRUE(text.contains("Exec=\"" + QCoreApplication::applicationFilePath() + "\"\n"));
    EXPECT_EQ(items.unregisterApp(), std::nullopt);
    EXPECT_EQ(items.status(), Platform::LoginItems::Status::notRegistered);
    // Unregistering with no entry left succeeds too.
    EXPECT_EQ(items.unregisterApp(), std::nullopt);
}

} // namespace
