/*
 * Asks logind over the system bus whether the lid is closed, and gives nullopt when there is no
 * connection, no usable reply or a value of another type.
 */
#include "Platform/Linux/LogindClamshell.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace Platform::Linux {

namespace {
// A login manager that does not answer this quickly is as good as absent.
constexpr int replyTimeoutMs = 500;
} // namespace

std::optional<bool> LogindClamshell::clamshellState() const {
    auto bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    auto call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                               "org.freedesktop.DBus.Properties", "Get");
    call << QString("org.freedesktop.login1.Manager") << QString("LidClosed");
    const QDBusMessage reply = bus.call(call, QDBus::Block, replyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // The property arrives wrapped in a variant. Its type is checked before toBool, which would
    // turn an invalid value into false, the same as an open lid.
    const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

} // namespace Platform::Linux
