// The one place that knows the backends: every service the interfaces hand out is made here,
// for the backend this process uses.

#include "Platform/Services.h"

#include "Platform/Accessibility.h"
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

template <> std::unique_ptr<Accessibility> makeService() {
    return forBackend<Accessibility, Sim::SimAccessibility, Linux::AtspiAccessibility>();
}

template <> std::unique_ptr<Application> makeService() {
    return forBackend<Application, Sim::SimApplication, Linux::LinuxApplication>();
}

template <> std::unique_ptr<AudioHardware> makeService() {
    return forBackend<AudioHardware, Sim::SimAudioHardware, Linux::PulseAudioHardware>();
}

template <> std::unique_ptr<AudioComponents> makeService() {
    return forBackend<AudioComponents, Sim::SimAudioComponents, Linux::PulseAudioComponents>();
}

template <> std::unique_ptr<BundleInfo> makeService() {
    return forBackend<BundleInfo, Sim::SimBundleInfo, Linux::DesktopFileBundleInfo>();
}

template <> std::unique_ptr<CaptureAccess> makeService() {
    return forBackend<CaptureAccess, Sim::SimCaptureAccess, Linux::PulseCaptureAccess>();
}

template <> std::unique_ptr<Clamshell> makeService() {
    return forBackend<Clamshell, Sim::SimClamshell, Linux::LogindClamshell>();
}

template <> std::unique_ptr<Clipboard> makeService() {
    return forBackend<Clipboard, Sim::SimClipboard, Linux::QtClipboard>();
}

template <> std::unique_ptr<HotKeys> makeService() {
    return forBackend<HotKeys, Sim::SimHotKeys, Linux::XHotKeys>();
}

template <> std::unique_ptr<InputIdle> makeService() {
    return forBackend<InputIdle, Sim::SimInputIdle, Linux::XScreenSaverIdle>();
}

template <> std::unique_ptr<KeyEvents> makeService() {
    return forBackend<KeyEvents, Sim::SimKeyEvents, Linux::XKeyEvents>();
}

template <> std::unique_ptr<KeyboardLayout> makeService() {
    return forBackend<KeyboardLayout, Sim::SimKeyboardLayout, Linux::XKeyboardLayout>();
}

template <> std::unique_ptr<LanguageModel> makeService() {
    return forBackend<LanguageModel, ScriptedLanguageModel, Linux::UnavailableLanguageModel>();
}

template <> std::unique_ptr<LoginItems> makeService() {
    return forBackend<LoginItems, Sim::SimLoginItems, Linux::XdgAutostart>();
}

template <> std::unique_ptr<MenuBar> makeService() {
    return forBackend<MenuBar, Sim::SimMenuBar, Linux::KeptMenuBar>();
}

template <> std::unique_ptr<Overlays> makeService() {
    return forBackend<Overlays, Sim::SimOverlays, Linux::XOverlays>();
}

template <> std::unique_ptr<PrivacyAccess> makeService() {
    return forBackend<PrivacyAccess, Sim::SimPrivacyAccess, Linux::DesktopPrivacyAccess>();
}

template <> std::unique_ptr<Processes> makeService() {
    return forBackend<Processes, Sim::SimProcesses, Linux::ProcFsProcesses>();
}

template <> std::unique_ptr<Screens> makeService() {
    return forBackend<Screens, Sim::SimScreens, Linux::QtScreens>();
}

template <> std::unique_ptr<SoftwareUpdates> makeService() {
    return forBackend<SoftwareUpdates, Sim::SimSoftwareUpdates, Linux::NoSoftwareUpdates>();
}

template <> std::unique_ptr<SoundPlayer> makeService() {
    return forBackend<SoundPlayer, Sim::SimSoundPlayer, Linux::PulseSoundPlayer>();
}

template <> std::unique_ptr<SpellChecker> makeService() {
    return forBackend<SpellChecker, Sim::SimSpellChecker, Linux::HunspellSpellChecker>();
}

template <> std::unique_ptr<StatusTray> makeService() {
    return forBackend<StatusTray, Sim::SimStatusTray, Linux::QtStatusTray>();
}

template <> std::unique_ptr<SystemControl> makeService() {
    return forBackend<SystemControl, Sim::SimSystemControl, Linux::DmiSystemControl>();
}

template <> std::unique_ptr<Thermal> makeService() {
    return forBackend<Thermal, Sim::SimThermal, Linux::SysfsThermal>();
}

template <> std::unique_ptr<Workspace> makeService() {
    return forBackend<Workspace, Sim::SimWorkspace, Linux::EwmhWorkspace>();
}

std::shared_ptr<SettingsStore> openSettingsSuite(const QString& name, bool standard,
                                                 bool inMemory) {
    using Linux::JsonSettingsStore;
    if (simulated())
        return std::make_shared<Sim::MemorySettingsStore>();
    const auto keeping =
        inMemory ? JsonSettingsStore::Keeping::inMemory : JsonSettingsStore::Keeping::inFile;
    if (standard)
        return JsonSettingsStore::openStandard(name, keeping);
    return std::make_shared<JsonSettingsStore>(JsonSettingsStore::pathFor(name), keeping);
}

std::shared_ptr<SettingsStore> scratchDefaults() {
    return std::make_shared<Sim::MemorySettingsStore>();
}

std::optional<std::uint16_t> keyCodeForXKeycode(std::uint32_t xKeycode) {
    return Linux::keyCodeForX(xKeycode);
}

void reserveMainContextForAccessibility() {
    Linux::AtspiThread::claimMainContext();
}

void prepareWindows(QCoreApplication& application) {
    Linux::ScreenColormap::install(application);
}

} // namespace Platform
