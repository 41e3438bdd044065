#include "Platform/Linux/QtStatusTray.h"

#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QKeyEvent>
#include <QMenu>

namespace Platform::Linux {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// A menu opened as a popup of its own gets the keys, but Qt runs an item's shortcut only where
// a window it belongs to is active, which a tray menu never has: the keys are matched here.
class MenuKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || event->type() != QEvent::KeyPress)
            return false;
        const auto* press = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(press->keyCombination().toCombined() & ~int(Qt::KeypadModifier));
        for (QAction* item : menu->actions())
            if (item->isVisible() && item->isEnabled() && !item->shortcut().isEmpty() &&
                item->shortcut() == pressed) {
                menu->hide();
                item->trigger();
                return true;
            }
        return false;
    }
};

// Whether a StatusNotifierItem host runs on the session bus, as Qt asks before it gives the
// tray icon to one.
bool statusNotifierHostRegistered() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcherService))
        return false;
    QDBusInterface watcher(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                           bus);
    return watcher.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace

QtStatusTray::QtStatusTray()
    : hostDrawsMenu(statusNotifierHostRegistered()), menuKeys(std::make_unique<MenuKeys>()) {
    tray.setToolTip("Tavrin");
    // The context menu opens by itself on a right click; a left click opens it too.
    QObject::connect(&tray, &QSystemTrayIcon::activated, &tray,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger && tray.contextMenu())
                             tray.contextMenu()->popup(QCursor::pos());
                     });
}

void QtStatusTray::show() {
    tray.show();
}

void QtStatusTray::setIcon(const QIcon& icon) {
    shownIcon = &icon;
    tray.setIcon(icon);
}

void QtStatusTray::setMenu(QMenu* menu) {
    if (auto* old = tray.contextMenu())
        old->removeEventFilter(menuKeys.get());
    tray.setContextMenu(menu);
    if (menu)
        menu->installEventFilter(menuKeys.get());
}

QMenu* QtStatusTray::menu() const {
    return tray.contextMenu();
}

} // namespace Platform::Linux
