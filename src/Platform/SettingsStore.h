#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace Platform {

// One settings store: a persistent key-value domain. Values are bool, qint64, double,
// QString, QByteArray (data), QDateTime (date), QVariantList or QVariantMap of those. Every write
// is persisted at once. The typed readers coerce like the platform does: absent or unconvertible
// values give the fallback.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual QVariant object(const QString& key) const = 0; // invalid when absent
    virtual void set(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;
    // Empties the whole suite (the platform's "remove persistent domain").
    virtual void removeAll() = 0;
    // Whether changes can reach the suite's storage; a suite that cannot keep them still
    // answers from memory.
    virtual bool isWritable() const { return true; }
    // Why changes held in memory have not all reached the suite's storage: the system's words
    // for the last write that failed ("No space left on device"). Nothing while it holds them.
    virtual std::optional<QString> unsaved() const { return std::nullopt; }
    // Writes once more what a failed write left in memory alone; whether the storage now holds
    // every change.
    virtual bool saveAgain() { return true; }
    // `observer` runs, on the thread that wrote, each time `unsaved()` comes to say something
    // else: a write failed after one that did not, one got through after failures, or a failure
    // has other words. One observer at a time; an empty one ends the watch.
    virtual void watchSaving(std::function<void()>) {}

    bool has(const QString& key) const { return object(key).isValid(); }
    bool boolean(const QString& key, bool fallback = false) const;
    double number(const QString& key, double fallback = 0) const;
    qint64 integer(const QString& key, qint64 fallback = 0) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    // Only a stored date: text that looks like one stays text.
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;
};

// The application's own suite (the bundle identifier's domain).
std::shared_ptr<SettingsStore> standardDefaults();
// A named suite; the same name gives the same suite within the process. Nothing when the name
// cannot name a suite (empty, or one that would escape the settings folder).
std::shared_ptr<SettingsStore> settingsStore(const QString& name);

// From now on the application's own suite is read from its file once and every change to it
// stays in memory: a command-line mode leaves the user's settings, vocabulary and counters as it
// found them. Named scratch suites are unaffected.
void keepStandardDefaultsInMemory();

// Replaces where suites live: the sim backend keeps them in memory, the Linux backend in one
// JSON file per suite. Tests reset the registry between cases.
void resetDefaultsRegistry();

} // namespace Platform
