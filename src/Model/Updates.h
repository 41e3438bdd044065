#pragma once

#include "Platform/SettingsStore.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// One release as the bundle's "ReleaseNotes.json" describes it.
struct ReleaseNote {
    struct Item {
        std::optional<QString> title;
        QString text;
        // The title (empty when absent), "|" and the text.
        QString id() const;
        bool operator==(const Item&) const = default;
    };
    struct Section {
        QString title;
        std::vector<Item> items;
        bool operator==(const Section&) const = default;
    };

    QString version;
    QString date;
    QString notes;
    std::optional<QString> title;
    std::optional<QString> image;
    std::optional<std::vector<Section>> sections;

    // The title when there is one (even empty), else "Tavrin " and the version.
    QString headline() const;
    bool operator==(const ReleaseNote&) const = default;

    // The bundle's notes, newest first, read on first use and kept; empty when the file is
    // missing, unreadable or not entirely in the expected shape.
    static const std::vector<ReleaseNote>& all();
    // Every element or nothing: one element out of shape empties the list.
    static std::vector<ReleaseNote> decode(const QByteArray& json);
    // Where the notes are read from: the bundle's resource, else "Resources/ReleaseNotes.json"
    // below the current folder; nothing when neither exists.
    static std::optional<QString> location();
};

// Which version runs, which one the user was just updated to, and which one an update offers.
// One per process, on the main thread.
class Updates : public QObject {
    Q_OBJECT

public:
    explicit Updates(std::shared_ptr<Platform::SettingsStore> defaults, QObject* parent = nullptr);

    // Over the standard suite, made on first use.
    static Updates& shared();
    // The running version; "dev" when the application has none.
    static QString current();

    // Once per launch: the running version when this launch is the first after a change of
    // version, else nothing.
    std::optional<QString> noteLaunch();

    const std::optional<QString>& available() const { return availableVersion; }
    void setAvailable(const std::optional<QString>& version);
    const std::optional<QString>& justUpdated() const { return justUpdatedVersion; }
    void setJustUpdated(const std::optional<QString>& version);
    bool renamedFromCorvane() const { return renamed; }
    Platform::SettingsStore& defaults() const { return *store; }

signals:
    void availableChanged();
    void justUpdatedChanged();

private:
    std::shared_ptr<Platform::SettingsStore> store;
    std::optional<QString> availableVersion;
    std::optional<QString> justUpdatedVersion;
    bool renamed = false;
};
