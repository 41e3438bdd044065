#pragma once

#include "Platform/StatusTray.h"
#include "Runtime/Visibility.h"

#include <QSystemTrayIcon>
#include <memory>

namespace Platform::Linux {

// The status item as a tray icon: a StatusNotifierItem where the tray host speaks that
// protocol, the XEmbed system tray otherwise. A click with either button opens the menu, as a
// menu-bar item does.
class TAVRIN_EXPORT QtStatusTray : public StatusTray {
public:
    QtStatusTray();

    void show() override;
    void setIcon(const QIcon& icon) override;
    const QIcon* icon() const override { return shownIcon; }
    void setMenu(QMenu* menu) override;
    QMenu* menu() const override;
    // Only on the XEmbed tray, where the menu opens as Tavrin's own window and its keys come
    // here; a StatusNotifierItem host shows a copy of the menu whose keys never reach Tavrin.
    bool menuTakesKeys() const override { return !hostDrawsMenu; }

    QSystemTrayIcon& trayIcon() { return tray; }

private:
    QSystemTrayIcon tray;
    const QIcon* shownIcon = nullptr;
    bool hostDrawsMenu;
    std::unique_ptr<QObject> menuKeys;
};

} // namespace Platform::Linux
