/*
 * Remembers the icon, menu and visibility it is given so that a test can read them back; nothing
 * is drawn.
 */
#pragma once

#include "Platform/StatusTray.h"

namespace Platform::Sim {

// A status item that only remembers what it was given.
class SimStatusTray : public StatusTray {
public:
    bool shown = false;
    int iconChanges = 0;
    const QIcon* shownIcon = nullptr;
    QMenu* attachedMenu = nullptr;
    bool takesKeys = true;

    void show() override { shown = true; }
    void setIcon(const QIcon& icon) override {
        ++iconChanges;
        // Keeps the address, not a copy, so the caller's icon must stay alive as long as `icon()`
        // may be used.
        shownIcon = &icon;
    }
    const QIcon* icon() const override { return shownIcon; }
    void setMenu(QMenu* menu) override { attachedMenu = menu; }
    QMenu* menu() const override { return attachedMenu; }
    bool menuTakesKeys() const override { return takesKeys; }
};

} // namespace Platform::Sim
