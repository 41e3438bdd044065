#pragma once

#include "Dictation/AppContext.h"
#include "Dictation/DictationController.h"
#include "Dictation/GameGuard.h"
#include "Dictation/HotkeyManager.h"
#include "Dictation/Paster.h"
#include "Dictation/Transcriber.h"

// The services of the backends the start chose, in the shapes the program's parts take them: a
// part is handed what it works with as it is made, and never looks a service up as it runs.
namespace ProgramServices {

HotkeyManager::Services talkKey();
AppContext::Services target();
Transcriber::Services speech();
Paster::Services paste();
// The controller's services of the desktop and the speech package; what else it works with is
// left to the controller's own choice.
DictationController::Services dictation();
GameGuard::Services gameGuard();

} // namespace ProgramServices
