#include "Platform/Clipboard.h"

#include "Runtime/Backend.h"

namespace Platform {

template <> std::unique_ptr<Clipboard> makeService();

namespace {
ServiceSlot<Clipboard>& slot() {
    return backendSlot<Clipboard>();
}
} // namespace

Clipboard& clipboard() {
    return slot().get();
}

void setClipboard(std::unique_ptr<Clipboard> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform

namespace Platform {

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
    data.remove(type);
}

} // namespace Platform
