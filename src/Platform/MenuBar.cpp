#include "Platform/MenuBar.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
auto& slot() {
    return Runtime::backendSlot<MenuBar>();
}
} // namespace

MenuBar& menuBar() {
    return slot().get();
}

void setMenuBar(std::unique_ptr<MenuBar> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
