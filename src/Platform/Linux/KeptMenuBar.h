#pragma once

#include "Platform/MenuBar.h"

namespace Platform::Linux {

// Linux desktops have no global menu bar for an application without windows, so the main menu
// is kept (its actions stay reachable) but never shown.
class KeptMenuBar : public MenuBar {
public:
    void setMainMenu(std::unique_ptr<QMenuBar> menu) override { current = std::move(menu); }
    QMenuBar* mainMenu() const override { return current.get(); }

private:
    std::unique_ptr<QMenuBar> current;
};

} // namespace Platform::Linux
