#pragma once

#include <QIcon>
#include <memory>

class QMenu;

namespace Platform {

// The application's item in the system status area: an icon that opens a menu.
class StatusTray {
public:
    virtual ~StatusTray() = default;

    // Puts the item into the status area.
    virtual void show() = 0;
    // The image is kept by address, so a caller can tell whether the very same object is shown.
    virtual void setIcon(const QIcon& icon) = 0;
    virtual const QIcon* icon() const = 0;
    // The menu is not owned; it must outlive the item's use of it.
    virtual void setMenu(QMenu* menu) = 0;
    virtual QMenu* menu() const = 0;
    // Whether the key shortcuts of the menu's items work while it is open; where they do not,
    // showing them would promise keys that do nothing.
    virtual bool menuTakesKeys() const = 0;
};

StatusTray& statusTray();
void setStatusTray(std::unique_ptr<StatusTray> replacement);

} // namespace Platform
