#include "Platform/Linux/QtStatusTray.h"

#include <QCursor>
#include <QMenu>

namespace Platform::Linux {

QtStatusTray::QtStatusTray() {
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
    tray.setContextMenu(menu);
}

QMenu* QtStatusTray::menu() const {
    return tray.contextMenu();
}

} // namespace Platform::Linux
