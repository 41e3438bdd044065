#include "Platform/Screens.h"

#include "Runtime/Backend.h"

namespace Platform {

template <> std::unique_ptr<Screens> makeService();

namespace {
ServiceSlot<Screens>& slot() {
    return backendSlot<Screens>();
}
} // namespace

Screens& screens() {
    return slot().get();
}

void setScreens(std::unique_ptr<Screens> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
