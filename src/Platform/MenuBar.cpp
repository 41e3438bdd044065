#include "Platform/MenuBar.h"

#include "Platform/Backend.h"
#include "Platform/Linux/KeptMenuBar.h"
#include "Platform/Sim/SimMenuBar.h"

namespace Platform {

namespace {
auto& slot() {
    return backendSlot<MenuBar, Sim::SimMenuBar, Linux::KeptMenuBar>();
}
} // namespace

MenuBar& menuBar() {
    return slot().get();
}

void setMenuBar(std::unique_ptr<MenuBar> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
