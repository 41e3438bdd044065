#include "Runtime/Resources.h"
#include "Speech/Linux/SherpaLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// The shared objects an ELF file names as needed, read by readelf.
QStringList neededBy(const QString& path) {
    QProcess readelf;
    readelf.start("readelf", {"--dynamic", "--wide", path});
    if (!readelf.waitForFinished(10000) || readelf.exitCode() != 0)
        return {};
    static const QRegularExpression needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    QStringList names;
    for (auto it = needed.globalMatch(QString::fromUtf8(readelf.readAllStandardOutput()));
         it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// The shared objects an ELF file loads from elsewhere: those it names as needed, and those its
// needed libraries of the product (libtavrin_*.so, the layers, beside it) name, in turn.
QStringList loadedBy(const QString& path) {
    QStringList loaded;
    QStringList pending{path};
    QSet<QString> own;
    while (!pending.isEmpty()) {
        const QString object = pending.takeFirst();
        for (const QString& library : neededBy(object)) {
            if (!library.startsWith("libtavrin_")) {
                if (!loaded.contains(library))
                    loaded << library;
            } else if (!own.contains(library)) {
                own.insert(library);
                pending << QFileInfo(path).path() + "/" + library;
            }
        }
    }
    return loaded;
}

// Every shared object the notices name on their "Libraries:" lines and the lines that continue
// them.
QSet<QString> librariesNamed(const QString& notices) {
    QSet<QString> names;
    bool inList = false;
    static const QRegularExpression soname(
        R"(\blib[\w.+-]*\.so(\.\d+)*|\bld-linux[\w.-]*\.so\.\d+)");
    for (const QString& line : notices.split('\n')) {
        inList = line.startsWith("Libraries:") || (inList && line.startsWith("  "));
        if (!inList)
            continue;
        for (auto it = soname.globalMatch(line); it.hasNext();)
            names << it.next().captured(0);
    }
    return names;
}

QString notices() {
    const auto path = Runtime::Resources::resourcePath("ThirdPartyNotices", "txt", {});
    QFile file(path.value_or(QString()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString program() {
    return QCoreApplication::applicationDirPath() + "/tavrin";
}

// The licence of each library the notices name: the text after an entry's "Licence:" up to the
// next blank line.
QHash<QString, QString> licenceOfEachLibrary(const QString& notices) {
    static const QRegularExpression rule("^=+$", QRegularExpression::MultilineOption);
    QHash<QString, QString> licences;
    for (const QString& entry : notices.split(rule)) {
        const auto start = entry.indexOf("\nLicence:");
        if (start < 0)
            continue;
        const auto end = entry.indexOf("\n\n", start + 1);
        const QString licence = entry.mid(start + 9, end < 0 ? -1 : end - start - 9).simplified();
        for (const QString& library : librariesNamed(entry))
            licences.insert(library, licence);
    }
    return licences;
}

TEST(ThirdPartyNotices, NameEveryLibraryTheProgramLoads) {
    const QString text = notices();
    ASSERT_FALSE(text.isEmpty()) << "no ThirdPartyNotices.txt among the resources";
    const QSet<QString> named = librariesNamed(text);

    const QString sherpa = Speech::Linux::SherpaLibrary::packagesFolder() +
                           "/sherpa-onnx-linux-x64/libsherpa-onnx-c-api.so";
    QStringList objects{program()};
    if (QFileInfo::exists(sherpa))
        objects << sherpa << QFileInfo(sherpa).path() + "/libonnxruntime.so";
    for (const QString& object : objects) {
        const QStringList needed = loadedBy(object);
        ASSERT_FALSE(needed.isEmpty()) << "readelf read nothing from " << object.toStdString();
        for (const QString& library : needed)
            EXPECT_TRUE(named.contains(library))
                << object.toStdString() << " loads " << library.toStdString()
                << ", which the notices do not name";
    }
    if (QFileInfo::exists(sherpa)) {
        EXPECT_TRUE(named.contains("libsherpa-onnx-c-api.so"));
        EXPECT_TRUE(named.contains("libonnxruntime.so"));
    }
}

// The program is the owner's to licence as they choose: no library it links asks, under its
// notices' licence, that a program linking it be given under the GNU GPL.
TEST(ThirdPartyNotices, NoLibraryTheProgramLinksBindsItToTheGpl) {
    const auto licences = licenceOfEachLibrary(notices());
    const QStringList needed = loadedBy(program());
    ASSERT_FALSE(needed.isEmpty());
    for (const QString& library : needed) {
        ASSERT_TRUE(licences.contains(library)) << library.toStdString() << " has no entry";
        const QString& licence = licences[library];
        EXPECT_FALSE(licence.startsWith("GNU General Public License") &&
                     !licence.contains("Exception"))
            << library.toStdString() << ": " << licence.toStdString();
    }
}

} // namespace
