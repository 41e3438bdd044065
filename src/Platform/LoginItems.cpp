#include "Platform/LoginItems.h"

#include "Runtime/Backend.h"

namespace Platform {

namespace {
auto& slot() {
    return Runtime::backendSlot<LoginItems>();
}
} // namespace

LoginItems& loginItems() {
    return slot().get();
}

void setLoginItems(std::unique_ptr<LoginItems> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
