#pragma once

#include "Platform/StatusTray.h"

#include <QSystemTrayIcon>

namespace Platform::Linux {

// The status item as a tray icon: a StatusNotifierItem where the tray host speaks that
// protocol, the XEmbed system tray otherwise. A click with either button opens the menu, as a
// menu-bar item does.
class QtStatusTray : public StatusTray {
public:
    QtStatusTray();

    void show() override;
    void setIcon(const QIcon& icon) override;
    const QIcon* icon() const override { return shownIcon; }
    void setMenu(QMenu* menu) override;
    QMenu* menu() const override;

    QSystemTrayIcon& trayIcon() { return tray; }

private:
    QSystemTrayIcon tray;
    const QIcon* shownIcon = nullptr;
};

} // namespace Platform::Linux
