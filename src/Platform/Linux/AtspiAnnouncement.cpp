#include "Platform/Linux/AtspiAnnouncement.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QWidget>

namespace Platform::Linux::AtspiAnnouncement {

namespace {

// The name under which Qt's bridge opens its connection to the accessibility bus, and the paths
// it gives the application and its objects there.
const QString bridgeConnection = QStringLiteral("a11y");
const QString objectPaths = QStringLiteral("/org/a11y/atspi/accessible/");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

} // namespace

void announce(QWidget& widget, const QString& words) {
    if (words.isEmpty() || !QAccessible::isActive())
        return;
    const QDBusConnection bus(bridgeConnection);
    if (!bus.isConnected())
        return;
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&widget);
    if (!shown)
        return;
    const QString path = objectPaths + QString::number(QAccessible::uniqueId(shown));
    QDBusMessage event = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("Announcement"));
    // The event's signature as the bridge sends its own: kind, two numbers, the words, and the
    // application that sends them.
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(rootPath);
    application.endStructure();
    event << QString() << 0 << 0 << QVariant::fromValue(QDBusVariant(words))
          << QVariant::fromValue(application);
    bus.send(event);
}

} // namespace Platform::Linux::AtspiAnnouncement
