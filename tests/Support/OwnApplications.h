#pragma once

#include "TestFiles.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// The system's applications for one test only: XDG_DATA_DIRS names a temporary folder whose
// "applications" folder holds the desktop files the test installs, and XDG_CURRENT_DESKTOP names
// the desktop; both are put back afterwards.
class OwnApplications {
public:
    explicit OwnApplications(const QByteArray& desktop = "XFCE")
        : dirs(qgetenv("XDG_DATA_DIRS")), dirsSet(qEnvironmentVariableIsSet("XDG_DATA_DIRS")),
          current(qgetenv("XDG_CURRENT_DESKTOP")),
          currentSet(qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP")) {
        qputenv("XDG_DATA_DIRS", data.path().toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", desktop);
    }
    ~OwnApplications() {
        putBack("XDG_DATA_DIRS", dirs, dirsSet);
        putBack("XDG_CURRENT_DESKTOP", current, currentSet);
    }
    OwnApplications(const OwnApplications&) = delete;
    OwnApplications& operator=(const OwnApplications&) = delete;

    // Installs the desktop file of `id`; answers its path.
    QString install(const QString& id, const QByteArray& contents) const {
        const QString path = folder() + "/" + id + ".desktop";
        writeTestFile(path, contents);
        return path;
    }
    QString folder() const { return data.filePath("applications"); }

private:
    static void putBack(const char* name, const QByteArray& value, bool set) {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    QTemporaryDir data;
    QByteArray dirs;
    bool dirsSet;
    QByteArray current;
    bool currentSet;
};
