#pragma once

#include "Platform/SettingsStore.h"
#include "Runtime/Visibility.h"

#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace Platform::Linux {

// A suite kept as one JSON file, readable by the user alone, rewritten atomically (temporary
// file and rename) on every change. A write that fails leaves the file as it was, and `unsaved()`
// says why until a later one (of a change or `saveAgain()`) writes everything held. Data values
// are kept as {"$data": base64}, dates as {"$date": ISO 8601 in UTC with milliseconds}, so that
// both read back as what was stored, never as text. The file is read only when it is a regular
// file of at most `sizeLimit` bytes; any other file at the path is unreadable.
class TAVRIN_EXPORT JsonSettingsStore : public SettingsStore {
public:
    // Whether changes reach the file, or the file is only read once and every change stays in
    // memory, leaving the file as it was found.
    enum class Keeping { inFile, inMemory };

    explicit JsonSettingsStore(QString path, Keeping keeping = Keeping::inFile);

    static QString pathFor(const QString& suiteName);
    static constexpr qint64 sizeLimit = qint64(16) << 20;

    // The application's own settings, "settings.json" in the settings folder. Earlier versions
    // kept them under the application's identity (`formerSuiteName`.json): kept in the file, a
    // suite takes that file over, with one line in the log; with both present the one that can
    // be read is used, the newer when both can, and the other is kept beside it under a name of
    // its own. Kept in memory, the suite reads the file that would be used and moves nothing.
    static std::shared_ptr<JsonSettingsStore> openStandard(const QString& formerSuiteName,
                                                           Keeping keeping);

    QVariant object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void removeAll() override;
    // False when the settings folder cannot be made or written, or an unreadable file holds
    // the path.
    bool isWritable() const override;
    std::optional<QString> unsaved() const override;
    bool saveAgain() override;
    void watchSaving(std::function<void()> observer) override;

private:
    void load();
    void setAsideUnreadable(const QString& problem);
    // Writes the file; whether that changed what `unsaved()` says. Called with the lock held.
    bool save();
    // Tells the observer, outside the lock, when `turned`.
    void tell(bool turned, std::unique_lock<std::mutex>& held);
    // The error when the file could not be written whole.
    std::optional<QString> write(const QByteArray& bytes) const;

    mutable std::mutex lock;
    QString path;
    Keeping keeping;
    QVariantMap values;
    // False while an unreadable file that could not be set aside holds the path.
    bool writable = true;
    // Why the last save failed; a run of failures is logged once.
    std::optional<QString> failure;
    std::function<void()> observer;
};

} // namespace Platform::Linux
