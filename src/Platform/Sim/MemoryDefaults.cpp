/*
 * Holds settings in a map in memory and logs the key of each set() and remove(). Every method
 * takes the same lock, so single calls from several threads do not interleave.
 */
#include "Platform/Sim/MemoryDefaults.h"

namespace Platform::Sim {

QVariant MemoryDefaults::object(const QString& key) const {
    std::lock_guard guard(lock);
    return values.value(key);
}

void MemoryDefaults::set(const QString& key, const QVariant& value) {
    std::lock_guard guard(lock);
    values.insert(key, value);
    written << key;
}

void MemoryDefaults::remove(const QString& key) {
    std::lock_guard guard(lock);
    values.remove(key);
    written << key;
}

QStringList MemoryDefaults::keys() const {
    std::lock_guard guard(lock);
    return values.keys();
}

// Leaves `written` alone: emptying the suite neither logs its keys nor forgets earlier writes.
void MemoryDefaults::removeAll() {
    std::lock_guard guard(lock);
    values.clear();
}

QStringList MemoryDefaults::writtenKeys() const {
    std::lock_guard guard(lock);
    return written;
}

} // namespace Platform::Sim
