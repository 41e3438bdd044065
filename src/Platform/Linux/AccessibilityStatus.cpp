/*
 * Reads and writes the desktop's accessibility switch, a property on the session bus, through the
 * standard D-Bus Get and Set calls. Both block the calling thread until a reply, an error or the
 * timeout.
 */
#include "Platform/Linux/AccessibilityStatus.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace Platform::Linux::AccessibilityStatus {

namespace {

constexpr char service[] = "org.a11y.Bus";
constexpr char path[] = "/org/a11y/bus";
constexpr char statusInterface[] = "org.a11y.Status";
constexpr char properties[] = "org.freedesktop.DBus.Properties";
constexpr char property[] = "IsEnabled";
// The bus answers at once or not at all.
constexpr int timeoutMs = 1000;

} // namespace

std::optional<bool> isEnabled() {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, properties, "Get");
    call << QString(statusInterface) << QString(property);
    const QDBusReply<QDBusVariant> reply =
        QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    // An error, a timeout or a reply of another type gives no value, which keeps "unknown" apart
    // from "disabled".
    if (!reply.isValid())
        return std::nullopt;
    return reply.value().variant().toBool();
}

bool setEnabled(bool enabled) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, properties, "Set");
    // Set takes its value as a D-Bus variant; without the QDBusVariant wrapper a bare boolean
    // would be sent and the signature would not match.
    call << QString(statusInterface) << QString(property)
         << QVariant::fromValue(QDBusVariant(enabled));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace Platform::Linux::AccessibilityStatus
