#pragma once

#include "Platform/UserDefaults.h"

#include <QVariantMap>
#include <mutex>

namespace Platform::Linux {

// A suite kept as one JSON file, rewritten atomically (temporary file and rename) on every
// change. Data values are kept as {"$data": base64}, dates as {"$date": ISO 8601 in UTC with
// milliseconds}, so that both read back as what was stored, never as text.
class JsonFileDefaults : public UserDefaults {
public:
    explicit JsonFileDefaults(QString path);

    static QString pathFor(const QString& suiteName);

    QVariant object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void removeAll() override;

private:
    void load();
    void save();

    mutable std::mutex lock;
    QString path;
    QVariantMap values;
    // False while an unreadable file that could not be set aside holds the path.
    bool writable = true;
};

} // namespace Platform::Linux
