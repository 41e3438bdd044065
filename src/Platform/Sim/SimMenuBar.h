#pragma once

#include "Platform/MenuBar.h"

namespace Platform::Sim {

// The simulated desktop's global menu bar: it holds the application's menu for tests to read.
class SimMenuBar : public MenuBar {
public:
    void setMainMenu(std::unique_ptr<QMenuBar> menu) override { current = std::move(menu); }
    QMenuBar* mainMenu() const override { return current.get(); }

private:
    std::unique_ptr<QMenuBar> current;
};

} // namespace Platform::Sim
