/*
 * Backs the settings window's update marks with the settings store, the application's bundle and
 * one value in memory. The version just updated to is read from the store on each call, while a
 * waiting version is lost when the process ends. Both setters emit changed() after the new state
 * is in place, so a listener that reads back at once sees it.
 */
#include "Settings/SettingsUpdates.h"

#include "Platform/Application.h"
#include "Platform/Bundle.h"
#include "Platform/UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The bookkeeping as the settings store holds it: "updatedTo" names the version this launch
// updated to; a waiting version exists only in this process.
class StoredUpdates : public SettingsUpdates {
public:
    std::optional<QString> available() const override { return waiting; }
    std::optional<QString> justUpdated() const override {
        return Platform::standardDefaults()->string("updatedTo");
    }
    QString current() const override {
        return Platform::application().infoValue("CFBundleShortVersionString").value_or("dev");
    }
    std::vector<Note> notes() const override {
        const auto path = Platform::Bundle::resourcePath("ReleaseNotes", "json", {});
        // A missing path becomes an empty name here and is caught by the test below, before the
        // file is opened.
        QFile file(path.value_or(QString()));
        if (!path || !file.open(QIODevice::ReadOnly))
            return {};
        std::vector<Note> read;
        // Text that does not parse, or whose root is no array, gives an empty array and so no
        // notes. Notes keep the file's order, and a missing field becomes an empty string.
        for (const auto& item : QJsonDocument::fromJson(file.readAll()).array()) {
            const auto note = item.toObject();
            read.push_back({note.value("version").toString(), note.value("date").toString(),
                            note.value("notes").toString()});
        }
        return read;
    }
    void endJustUpdated() override {
        auto store = Platform::standardDefaults();
        // With no mark stored nothing changes, so repeated calls emit no signal.
        if (!store->has("updatedTo"))
            return;
        store->remove("updatedTo");
        emit changed();
    }
    void setAvailable(const std::optional<QString>& version) override {
        waiting = version;
        emit changed();
    }

private:
    std::optional<QString> waiting;
};

} // namespace

SettingsUpdates& SettingsUpdates::shared() {
    static StoredUpdates updates;
    return updates;
}
