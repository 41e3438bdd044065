#pragma once

#include <QMenuBar>
#include <memory>

namespace Platform {

// The application's main menu: the menu bar the system shows while the application is active.
class MenuBar {
public:
    virtual ~MenuBar() = default;

    virtual void setMainMenu(std::unique_ptr<QMenuBar> menu) = 0;
    virtual QMenuBar* mainMenu() const = 0;
};

MenuBar& menuBar();
void setMenuBar(std::unique_ptr<MenuBar> replacement);

} // namespace Platform
