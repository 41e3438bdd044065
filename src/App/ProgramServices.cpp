/*
 * Bundles the services that Platform and Speech hand out into the structs the dictation parts
 * take. Each call asks the accessors afresh, so a bundle holds what they answer at that moment.
 * The functions build on each other: paste and gameGuard draw on target, and dictation combines
 * the other bundles except gameGuard's.
 */
#include "App/ProgramServices.h"

#include "Platform/Accessibility.h"
#include "Platform/BundleInfo.h"
#include "Platform/Clipboard.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyEvents.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/Processes.h"
#include "Platform/Thermal.h"
#include "Platform/Workspace.h"
#include "Speech/SpeechModels.h"
#include "Speech/SpeechRecognition.h"

namespace ProgramServices {

HotkeyManager::Services talkKey() {
    return {Platform::hotKeys(), Platform::keyEvents(), Platform::accessibility()};
}

AppContext::Services target() {
    return {Platform::workspace(), Platform::accessibility(), Platform::bundleInfo()};
}

Transcriber::Services speech() {
    return {Speech::speechRecognition(), Speech::speechModels()};
}

Paster::Services paste() {
    const AppContext::Services seen = target();
    // Filled by position, so the order must follow Paster::Services.
    return {Platform::clipboard(), Platform::primarySelection(), Platform::keyEvents(),
            seen.workspace,        seen.accessibility,           Platform::processes(),
            seen.bundleInfo};
}

DictationController::Services dictation() {
    const Paster::Services pasting = paste();
    // The typed group reuses the members of the paste bundle, so typing and pasting work through
    // the same services.
    return {.talkKey = talkKey(),
            .target = target(),
            .speech = speech(),
            .paste = pasting,
            .typed = {pasting.keys, pasting.accessibility, pasting.workspace,
                      Platform::keyboardLayout()}};
}

GameGuard::Services gameGuard() {
    const AppContext::Services seen = target();
    return {seen.workspace, Platform::thermal(), Platform::processes(), seen.bundleInfo};
}

} // namespace ProgramServices
