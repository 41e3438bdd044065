/*
 * Holds the general clipboard and the primary selection in two separate slots, and implements how
 * a ClipboardItem keeps its type order apart from its data.
 */
#include "Platform/Clipboard.h"

#include "Platform/BackendCalls.h"
#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Clipboard>& slot() {
    static Runtime::ServiceSlot<Clipboard> instance;
    return instance;
}

const bool needed = Runtime::needService<Clipboard>("Clipboard");

// Both clipboards have the same type, so this slot gets its own factory, taken from the
// BackendCalls table.
Runtime::ServiceSlot<Clipboard>& selectionSlot() {
    static Runtime::ServiceSlot<Clipboard> instance(
        [] { return backendCalls().makePrimarySelection(); });
    return instance;
}
} // namespace

Clipboard& clipboard() {
    return slot().get();
}

void setClipboard(std::unique_ptr<Clipboard> replacement) {
    slot().set(std::move(replacement));
}

Clipboard& primarySelection() {
    return selectionSlot().get();
}

void setPrimarySelection(std::unique_ptr<Clipboard> replacement) {
    selectionSlot().set(std::move(replacement));
}

} // namespace Platform

namespace Platform {

// Answers nothing for a type that is listed but unreadable, while readable data of zero length
// still comes back as a value.
std::optional<QByteArray> ClipboardItem::dataForType(const QString& type) const {
    const auto found = data.constFind(type);
    if (found == data.constEnd())
        return std::nullopt;
    return *found;
}

void ClipboardItem::setData(const QString& type, const QByteArray& bytes) {
    if (!order.contains(type))
        order.append(type);
    data.insert(type, bytes);
}

void ClipboardItem::addUnreadableType(const QString& type) {
    if (!order.contains(type))
        order.append(type);
    // Drops data set earlier, so the type stays in the order but dataForType answers nothing.
    data.remove(type);
}

} // namespace Platform
