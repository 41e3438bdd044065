#include "App/ProgramServices.h"

#include "Platform/Accessibility.h"
#include "Platform/BundleInfo.h"
#include "Platform/Clipboard.h"
#include "Platform/HotKeys.h"
#include "Platform/KeyEvents.h"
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
    return {Platform::clipboard(), Platform::primarySelection(), Platform::keyEvents(),
            Platform::workspace(), Platform::accessibility(),    Platform::processes(),
            Platform::bundleInfo()};
}

DictationController::Services dictation() {
    return {.talkKey = talkKey(), .target = target(), .speech = speech(), .paste = paste()};
}

GameGuard::Services gameGuard() {
    return {Platform::workspace(), Platform::thermal(), Platform::processes(),
            Platform::bundleInfo()};
}

} // namespace ProgramServices
