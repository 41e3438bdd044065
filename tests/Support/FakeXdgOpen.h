#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <optional>

// Takes the place of xdg-open while it lives: first on PATH, a script that writes down the
// address it was given and ends with `status`; with no status, a PATH on which there is no
// xdg-open at all.
class FakeXdgOpen {
public:
    explicit FakeXdgOpen(std::optional<int> status) {
        if (status) {
            QFile script(bin.filePath("xdg-open"));
            script.open(QIODevice::WriteOnly);
            script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + given().toUtf8() + "'\nexit " +
                         QByteArray::number(*status) + "\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        qputenv("PATH", status ? bin.path().toUtf8() + ":" + saved : bin.path().toUtf8());
    }
    ~FakeXdgOpen() { qputenv("PATH", saved); }
    FakeXdgOpen(const FakeXdgOpen&) = delete;
    FakeXdgOpen& operator=(const FakeXdgOpen&) = delete;

    // The address xdg-open was last asked to open; empty while it was not run.
    QString opened() const {
        QFile file(given());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString given() const { return bin.filePath("given"); }

    QTemporaryDir bin;
    QByteArray saved = qgetenv("PATH");
};
