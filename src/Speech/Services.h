#pragma once

#include "Runtime/Visibility.h"

class QString;

namespace Speech {

// Offers the speech backends' makers of every service of this folder to the program's registry
// (`Runtime::services()`), as `Platform::installServices` does the desktop's.
TAVRIN_EXPORT void installServices();

// What the top of the program takes from the speech backends beyond a service, defined in
// Services.cpp: only the top links the library that chooses them.

// The hidden command-line mode in which this program's own binary loads a transducer apart from
// the app that asked for it, and runs it there.
TAVRIN_EXPORT QString trialLoadFlag();
// The child's side: loads the transducer in `folder`, decodes a moment of silence, then answers
// the passes the app asks for until it closes the child's input; answers the exit status.
TAVRIN_EXPORT int trialLoad(const QString& folder);

} // namespace Speech
