// The one place that knows the backends: every service the interfaces hand out is made here, for
// the backend this process uses. It is a library of its own that only the top of the program
// links, with the backends', so nothing below the top can call a backend but through a service.

#include "Platform/Services.h"

#include "Platform/Accessibility.h"
#include "Platform/BackendCalls.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/AtspiThread.h"
#include "Platform/Linux/DesktopFileBundleInfo.h"
#include "Platform/Linux/DesktopPrivacyAccess.h"
#include "Platform/Linux/DmiSystemControl.h"
#include "Platform/Linux/EwmhWorkspace.h"
#include "Platform/Linux/HunspellSpellChecker.h"
#include "Platform/Linux/JsonSettingsStore.h"
#include "Platform/Linux/KeptMenuBar.h"
#include "Platform/Linux/LinuxApplication.h"
#include "Platform/Linux/LogindClamshell.h"
#include "Platform/Linux/NoSoftwareUpdates.h"
#include "Platform/Linux/ProcFsProcesses.h"
#include "Platform/Linux/PulseAudioComponents.h"
#include "Platform/Linux/PulseAudioHardware.h"
#include "Platform/Linux/PulseCaptureAccess.h"
#include "Platform/Linux/PulseSoundPlayer.h"
#include "Platform/Linux/QtClipboard.h"
#include "Platform/Linux/QtScreens.h"
#include "Platform/Linux/QtStatusTray.h"
#include "Platform/Linux/ScreenColormap.h"
#include "Platform/Linux/SysfsThermal.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/Linux/VirtualKeyCodes.h"
#include "Platform/Linux/XConnection.h"
#include "Platform/Linux/XHotKeys.h"
#include "Platform/Linux/XKeyEvents.h"
#include "Platform/Linux/XKeyboardLayout.h"
#include "Platform/Linux/XOverlayPanel.h"
#include "Platform/Linux/XScreenSaverIdle.h"
#include "Platform/Linux/XdgAutostart.h"
#include "Platform/Screens.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Platform/SettingsStore.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimAccessibility.h"
#include "Platform/Sim/SimApplication.h"
#include "Platform/Sim/SimAudioAccess.h"
#include "Platform/Sim/SimAudioComponents.h"
#include "Platform/Sim/SimAudioHardware.h"
#include "Platform/Sim/SimBundleInfo.h"
#include "Platform/Sim/SimClipboard.h"
#include "Platform/Sim/SimHotKeys.h"
#include "Platform/Sim/SimInputIdle.h"
#include "Platform/Sim/SimKeyEvents.h"
#include "Platform/Sim/SimKeyboardLayout.h"
#include "Platform/Sim/SimLoginItems.h"
#include "Platform/Sim/SimMenuBar.h"
#include "Platform/Sim/SimOverlay.h"
#include "Platform/Sim/SimPrivacyAccess.h"
#include "Platform/Sim/SimProcesses.h"
#include "Platform/Sim/SimScreens.h"
#include "Platform/Sim/SimSoftwareUpdates.h"
#include "Platform/Sim/SimSoundPlayer.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Platform/Sim/SimStatusTray.h"
#include "Platform/Sim/SimSystemControl.h"
#include "Platform/Sim/SimThermal.h"
#include "Platform/Sim/SimWorkspace.h"
#include "Runtime/Backend.h"

namespace Platform {

namespace {

// A clipboard apart from the Clipboard service. In simulation each call gives a new, empty-handed
// one that shares nothing with earlier ones, so the caller has to hold on to it. On Linux it works
// on Qt's Selection mode, the X11 selection that marking text fills and a middle click pastes.
std::unique_ptr<Clipboard> makePrimarySelection() {
    if (Runtime::simulated())
        return std::make_unique<Sim::SimClipboard>();
    return std::make_unique<Linux::QtClipboard>(QClipboard::Selection);
}

// Opens a store for one suite each time it is called and remembers none; settingsStore() holds the
// registry that makes a name give the same store again. The name is turned into a path here
// without a check, so callers must have passed it through the registry's name test first.
std::shared_ptr<SettingsStore> openSettingsSuite(const QString& name, bool standard,
                                                 bool inMemory) {
    using Linux::JsonSettingsStore;
    // Simulation comes first and ignores both flags: its store writes no file, so `inMemory` has
    // nothing to change.
    if (Runtime::simulated())
        return std::make_shared<Sim::MemorySettingsStore>();
    const auto keeping =
        inMemory ? JsonSettingsStore::Keeping::inMemory : JsonSettingsStore::Keeping::inFile;
    // The application's own suite is opened through openStandard(), the others straight from the
    // path for their name. `keeping` goes along both ways, though settingsStore() asks for memory
    // only for the standard suite.
    if (standard)
        return JsonSettingsStore::openStandard(name, keeping);
    return std::make_shared<JsonSettingsStore>(JsonSettingsStore::pathFor(name), keeping);
}

// Has no simulated branch: the translation is the same whichever backend the process uses. The
// wrapper lets callers reach it through BackendCalls without including a Linux header.
std::optional<std::uint16_t> keyCodeForXKeycode(std::uint32_t xKeycode) {
    return Linux::keyCodeForX(xKeycode);
}

// Fills a table of plain function pointers through which code below the top reaches the backends
// without linking them. The designated initialisers must stay in the order in which BackendCalls
// declares its members, or the code does not compile. `windowFor` points straight at the Linux
// function, with no test for simulation in this file.
std::unique_ptr<BackendCalls> makeBackendCalls() {
    return std::make_unique<BackendCalls>(
        BackendCalls{.openSettingsSuite = &openSettingsSuite,
                     .makePrimarySelection = &makePrimarySelection,
                     .keyCodeForXKeycode = &keyCodeForXKeycode,
                     .windowFor = &Linux::widgetWindow});
}

} // namespace

// Each line names the interface, then its simulated implementation, then the Linux one; keep that
// order when adding a service. Processes.cpp and Screens.cpp declare with needService() that they
// need theirs, so an interface that does so must have its line here.
void installServices() {
    Runtime::offerService<Accessibility, Sim::SimAccessibility, Linux::AtspiAccessibility>();
    Runtime::offerService<Application, Sim::SimApplication, Linux::LinuxApplication>();
    Runtime::offerService<AudioHardware, Sim::SimAudioHardware, Linux::PulseAudioHardware>();
    Runtime::offerService<AudioComponents, Sim::SimAudioComponents, Linux::PulseAudioComponents>();
    Runtime::offerService<BundleInfo, Sim::SimBundleInfo, Linux::DesktopFileBundleInfo>();
    Runtime::offerService<CaptureAccess, Sim::SimCaptureAccess, Linux::PulseCaptureAccess>();
    Runtime::offerService<Clamshell, Sim::SimClamshell, Linux::LogindClamshell>();
    Runtime::offerService<Clipboard, Sim::SimClipboard, Linux::QtClipboard>();
    Runtime::offerService<HotKeys, Sim::SimHotKeys, Linux::XHotKeys>();
    Runtime::offerService<InputIdle, Sim::SimInputIdle, Linux::XScreenSaverIdle>();
    Runtime::offerService<KeyEvents, Sim::SimKeyEvents, Linux::XKeyEvents>();
    Runtime::offerService<KeyboardLayout, Sim::SimKeyboardLayout, Linux::XKeyboardLayout>();
    // The scripted model takes the simulated place here, so in simulation the answers come from
    // its table, and a prompt without a rule fails until a default reply is set.
    Runtime::offerService<LanguageModel, ScriptedLanguageModel, Linux::UnavailableLanguageModel>();
    Runtime::offerService<LoginItems, Sim::SimLoginItems, Linux::XdgAutostart>();
    Runtime::offerService<MenuBar, Sim::SimMenuBar, Linux::KeptMenuBar>();
    Runtime::offerService<Overlays, Sim::SimOverlays, Linux::XOverlays>();
    Runtime::offerService<PrivacyAccess, Sim::SimPrivacyAccess, Linux::DesktopPrivacyAccess>();
    Runtime::offerService<Processes, Sim::SimProcesses, Linux::ProcFsProcesses>();
    Runtime::offerService<Screens, Sim::SimScreens, Linux::QtScreens>();
    Runtime::offerService<SoftwareUpdates, Sim::SimSoftwareUpdates, Linux::NoSoftwareUpdates>();
    Runtime::offerService<SoundPlayer, Sim::SimSoundPlayer, Linux::PulseSoundPlayer>();
    Runtime::offerService<SpellChecker, Sim::SimSpellChecker, Linux::HunspellSpellChecker>();
    Runtime::offerService<StatusTray, Sim::SimStatusTray, Linux::QtStatusTray>();
    Runtime::offerService<SystemControl, Sim::SimSystemControl, Linux::DmiSystemControl>();
    Runtime::offerService<Thermal, Sim::SimThermal, Linux::SysfsThermal>();
    Runtime::offerService<Workspace, Sim::SimWorkspace, Linux::EwmhWorkspace>();
    // Offered through a maker of its own, as there is no pair of implementations to choose from.
    // The functions that differ between backends ask Runtime::simulated() each time they are
    // called.
    Runtime::services().offer<BackendCalls>(&makeBackendCalls);
}

// Goes round the registry: settingsStore() does not know this store, and two calls give two stores
// that share nothing. It is the in-memory store on either backend.
std::shared_ptr<SettingsStore> scratchDefaults() {
    return std::make_shared<Sim::MemorySettingsStore>();
}

// Acts on the Linux backend without asking whether the process is simulated, as prepareWindows()
// and displayAnswers() do too; a caller that wants them only for real runs must decide that
// itself.
void reserveMainContextForAccessibility() {
    Linux::AtspiThread::claimMainContext();
}

// The application object is passed on by reference, so it has to exist by now, unlike for the two
// functions around this one, which are meant to run before it does.
void prepareWindows(QCoreApplication& application) {
    Linux::ScreenColormap::install(application);
}

// Keeps no answer here: each call asks the connection class again.
bool displayAnswers() {
    return Linux::XConnection::reachable();
}

} // namespace Platform
