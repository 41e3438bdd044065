#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

// What the settings window shows of the launch-version bookkeeping: a version ready to
// install, the version this launch updated to, and the running one. `changed` follows every
// change.
class SettingsUpdates : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual std::optional<QString> available() const = 0;
    virtual std::optional<QString> justUpdated() const = 0;
    virtual QString current() const = 0;

    // A release note as the General pane lists it, newest first.
    struct Note {
        QString version;
        QString date;
        QString notes;
    };
    virtual std::vector<Note> notes() const = 0;
    // The user left the General pane: the marks of the last update end, also in the store.
    virtual void endJustUpdated() = 0;

    // The process's bookkeeping.
    static SettingsUpdates& shared();
    // Only previews set a waiting version: there is no update framework here.
    virtual void setAvailable(const std::optional<QString>& version) = 0;

signals:
    void changed();
};
