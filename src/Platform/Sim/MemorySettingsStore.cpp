/*
 * Implements a settings suite as a locked map, with a log of written keys beside it that outlives
 * the values.
 */
#include "Platform/Sim/MemorySettingsStore.h"

namespace Platform::Sim {

QVariant MemorySettingsStore::object(const QString& key) const {
    std::lock_guard guard(lock);
    return values.value(key);
}

void MemorySettingsStore::set(const QString& key, const QVariant& value) {
    std::lock_guard guard(lock);
    values.insert(key, value);
    // Logged even when the value is unchanged: setting one key twice gives two entries.
    written << key;
}

void MemorySettingsStore::remove(const QString& key) {
    std::lock_guard guard(lock);
    values.remove(key);
    // Removing a key that is absent is logged too.
    written << key;
}

QStringList MemorySettingsStore::keys() const {
    std::lock_guard guard(lock);
    return values.keys();
}

void MemorySettingsStore::removeAll() {
    std::lock_guard guard(lock);
    values.clear();
}

QStringList MemorySettingsStore::writtenKeys() const {
    std::lock_guard guard(lock);
    return written;
}

} // namespace Platform::Sim
