#include "Platform/Screens.h"

#include "Platform/Services.h"
#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Screens>& slot() {
    return Runtime::backendSlot<Screens>();
}
} // namespace

Screens& screens() {
    return slot().get();
}

void setScreens(std::unique_ptr<Screens> replacement) {
    slot().set(std::move(replacement));
}

std::unique_ptr<Window> windowFor(QWidget* widget) {
    return backendCalls().windowFor(widget);
}

} // namespace Platform
