#pragma once

#include "Platform/SettingsStore.h"
#include "Runtime/Visibility.h"

#include <QVariantMap>
#include <mutex>

namespace Platform::Sim {

// A suite that lives as long as the process. Counts its writes so tests can tell whether
// something was written back.
class TAVRIN_EXPORT MemorySettingsStore : public SettingsStore {
public:
    QVariant object(const QString& key) const override;
    void set(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
    QStringList keys() const override;
    void removeAll() override;

    QStringList writtenKeys() const;

private:
    mutable std::mutex lock;
    QVariantMap values;
    QStringList written;
};

} // namespace Platform::Sim
