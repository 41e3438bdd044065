/*
 * Keeps the main-menu service in one shared slot: setMenuBar moves an implementation in, and
 * menuBar hands out a reference to it.
 */
#include "Platform/MenuBar.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<MenuBar>& slot() {
    static Runtime::ServiceSlot<MenuBar> instance;
    return instance;
}

const bool needed = Runtime::needService<MenuBar>("MenuBar");
} // namespace

MenuBar& menuBar() {
    return slot().get();
}

void setMenuBar(std::unique_ptr<MenuBar> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
