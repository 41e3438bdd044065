#include "Platform/Screens.h"

#include "Platform/Backend.h"
#include "Platform/Linux/QtScreens.h"
#include "Platform/Linux/ScreenColormap.h"
#include "Platform/Sim/SimScreens.h"

namespace Platform {

namespace {
ServiceSlot<Screens>& slot() {
    return backendSlot<Screens, Sim::SimScreens, Linux::QtScreens>();
}
} // namespace

Screens& screens() {
    return slot().get();
}

void setScreens(std::unique_ptr<Screens> replacement) {
    slot().set(std::move(replacement));
}

void prepareWindows(QCoreApplication& application) {
    Linux::ScreenColormap::install(application);
}

} // namespace Platform
