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

// The objects of the application `app` (its root object) that last took the keyboard, the latest
// first: a menu the user or a delivery opened takes it only until it closes, without a word of
// the keyboard going back. None when it sent no focus event since the listener was registered.
std::vector<AtspiRefs::Object> lastFocused(AtspiAccessible* app);

// Notes `field`, which a walk of the application `app` found with the keyboard, as if it had
// said so: an application focused before the listener was registered says nothing until the
// keyboard moves, and each ask would walk its tree again (GTK also clears the field's focused
// state when a delivery presses its Paste item, so that a walk no longer finds it marked). Its
// place among the applications stays as it was.
void noteFound(AtspiAccessible* app, const AtspiRefs::Object& field);

// Orders applications (their root objects) by when one of their objects last took the keyboard,
// the latest first; those that never said stay in their order after them.
void byRecentFocus(std::vector<AtspiRefs::Object>& apps);

} // namespace Platform::Linux::AtspiFocus
