/*
 * Keeps the Screens service in one function-local slot that screens() reads and setScreens()
 * fills, while windowFor() asks the backend calls for a window, so no backend header is needed
 * here.
 */
#include "Platform/Screens.h"

#include "Platform/BackendCalls.h"
#include "Runtime/Backend.h"

namespace Platform {

namespace {
Runtime::ServiceSlot<Screens>& slot() {
    static Runtime::ServiceSlot<Screens> instance;
    return instance;
}

const bool needed = Runtime::needService<Screens>("Screens");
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
