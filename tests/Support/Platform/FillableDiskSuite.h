#pragma once

#include "Platform/SettingsStore.h"
#include "Runtime/Scheduler.h"

#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

// A settings suite on a disk a test fills and empties: while `full`, every write fails with the
// words a full disk gives, and the suite tells of its writes as a file suite does, on the thread
// that wrote. `stored` is what the disk holds; `tries` the scheduler's times of each try again.
class FillableDiskSuite : public Platform::SettingsStore {
public:
    QVariant object(const QString& key) const override { return values.value(key); }
    void set(const QString& key, const QVariant& value) override {
        values.insert(key, value);
        write();
    }
    void remove(const QString& key) override {
        values.remove(key);
        write();
    }
    QStringList keys() const override { return values.keys(); }
    void removeAll() override {
        values.clear();
        write();
    }
    std::optional<QString> unsaved() const override { return failure; }
    bool saveAgain() override {
        tries.push_back(Runtime::scheduler().now());
        if (failure)
            write();
        return !failure;
    }
    void watchSaving(std::function<void()> watcher) override { observer = std::move(watcher); }

    bool full = false;
    QVariantMap stored;
    std::vector<double> tries;

private:
    void write() {
        const std::optional<QString> now =
            full ? std::optional<QString>("No space left on device") : std::nullopt;
        if (!full)
            stored = values;
        const bool turned = now != failure;
        failure = now;
        if (turned && observer)
            observer();
    }

    QVariantMap values;
    std::optional<QString> failure;
    std::function<void()> observer;
};
