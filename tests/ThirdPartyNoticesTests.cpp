/*
 * Checks that the third-party notices name the shared libraries the program needs. readelf lists
 * what the program and, where installed, the speech library ask for, and those names are looked up
 * in the set read from the notices.
 */
#include "Platform/Bundle.h"
#include "Platform/Linux/SherpaLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The shared objects an ELF file names as needed, read by readelf.
QStringList neededBy(const QString& path) {
    QProcess readelf;
    readelf.start("readelf", {"--dynamic", "--wide", path});
    // A timeout after 10 seconds or a failed run gives an empty list, which the test treats as an
    // error.
    if (!readelf.waitForFinished(10000) || readelf.exitCode() != 0)
        return {};
    static const QRegularExpression needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    QStringList names;
    for (auto it = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput()));
         it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// Every shared object the notices name on their "Libraries:" lines and the lines that continue
// them.
QSet<QString> librariesNamed(const QString& notices) {
    QSet<QString> names;
    bool inList = false;
    // The second alternative is for the dynamic loader, whose name does not begin with "lib".
    static const QRegularExpression soname(
        R"(\blib[\w.+-]*\.so(\.\d+)*|\bld-linux[\w.-]*\.so\.\d+)");
    for (const QString& line : notices.split('\n')) {
        // An indented line counts only while a list is open, so the first line without the indent
        // closes it.
        inList = line.startsWith("Libraries:") || (inList && line.startsWith("  "));
        if (!inList)
            continue;
        for (auto it = soname.globalMatch(line); it.hasNext();)
            names << it.next().captured(0);
    }
    return names;
}

TEST(ThirdPartyNotices, NameEveryLibraryTheProgramLoads) {
    const auto path = Platform::Bundle::resourcePath("ThirdPartyNotices", "txt", {});
    ASSERT_TRUE(path) << "no ThirdPartyNotices.txt among the resources";
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QSet<QString> named = librariesNamed(QString::fromUtf8(file.readAll()));

    const QString program = QCoreApplication::applicationDirPath() + "/tavrin";
    const QString sherpa = Platform::Linux::SherpaLibrary::packagesFolder() +
                           "/sherpa-onnx-linux-x64/libsherpa-onnx-c-api.so";
    // The speech library is optional, so its objects join the check only where it is installed.
    QStringList objects{program};
    if (QFileInfo::exists(sherpa))
        objects << sherpa << QFileInfo(sherpa).path() + "/libonnxruntime.so";
    for (const QString& object : objects) {
        const QStringList needed = neededBy(object);
        ASSERT_FALSE(needed.isEmpty()) << "readelf read nothing from " << object.toStdString();
        for (const QString& library : needed)
            EXPECT_TRUE(named.contains(library))
                << object.toStdString() << " loads " << library.toStdString()
                << ", which the notices do not name";
    }
    // The loop looks up what each object needs, not the object's own name, so these two are
    // checked by name.
    if (QFileInfo::exists(sherpa)) {
        EXPECT_TRUE(named.contains("libsherpa-onnx-c-api.so"));
        EXPECT_TRUE(named.contains("libonnxruntime.so"));
    }
}

} // namespace
