#pragma once

#include "Platform/Linux/AtspiRefs.h"

#include <vector>

// What the accessibility bus's focus events say of each application: the object in it that last
// took the keyboard. Toolkits mark more than that object focused (Qt marks the containers that
// hand the keyboard on), but they send the event for that object alone. Applications send events
// only once a listener is registered, so the listener is registered as the library connects; an
// application that sent none since is asked its tree instead. On the library's thread only.
namespace Platform::Linux::AtspiFocus {

// Listens on the library's connection; again on a connection made anew.
void listen();

// The object of the application `app` (its root object) that last took the keyboard; nothing
// when it sent no focus event since the listener was registered.
AtspiRefs::Object lastFocused(AtspiAccessible* app);

// Orders applications (their root objects) by when one of their objects last took the keyboard,
// the latest first; those that never said stay in their order after them.
void byRecentFocus(std::vector<AtspiRefs::Object>& apps);

} // namespace Platform::Linux::AtspiFocus
