#include "Platform/LoginItems.h"

#include "Platform/Backend.h"
#include "Platform/Linux/XdgAutostart.h"
#include "Platform/Sim/SimLoginItems.h"

namespace Platform {

namespace {
auto& slot() {
    return backendSlot<LoginItems, Sim::SimLoginItems, Linux::XdgAutostart>();
}
} // namespace

LoginItems& loginItems() {
    return slot().get();
}

void setLoginItems(std::unique_ptr<LoginItems> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
