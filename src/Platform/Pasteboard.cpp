/*
 * Gives access to the shared pasteboard service, and implements PasteboardItem as a list of types
 * in the order they were first added beside a map of their bytes.
 */
#include "Platform/Pasteboard.h"

#include "Platform/Backend.h"
#include "Platform/Linux/QtPasteboard.h"
#include "Platform/Sim/SimPasteboard.h"

namespace Platform {

namespace {
ServiceSlot<Pasteboard>& slot() {
    return backendSlot<Pasteboard, Sim::SimPasteboard, Linux::QtPasteboard>();
}
} // namespace

Pasteboard& pasteboard() {
    return slot().get();
}

void setPasteboard(std::unique_ptr<Pasteboard> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform

namespace Platform {

std::optional<QByteArray> PasteboardItem::dataForType(const QString& type) const {
    const auto found = data.constFind(type);
    // Only a type without an entry gives nothing; empty bytes that were set come back as empty
    // bytes.
    if (found == data.constEnd())
        return std::nullopt;
    return *found;
}

// Setting a, b and then a again leaves the order a, b, with the newer bytes for a.
void PasteboardItem::setData(const QString& type, const QByteArray& bytes) {
    if (!order.contains(type))
        order.append(type);
    data.insert(type, bytes);
}

void PasteboardItem::addUnreadableType(const QString& type) {
    if (!order.contains(type))
        order.append(type);
    // The type stays listed, but bytes set earlier go, so dataForType answers nothing for it.
    data.remove(type);
}

} // namespace Platform
