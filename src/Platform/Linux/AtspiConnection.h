#pragma once

#include <functional>

struct _AtspiAccessible;

// The accessibility library's connection to the accessibility bus, made again when the bus comes
// back after a restart. On the library's own thread only (AtspiThread).
namespace Platform::Linux::AtspiConnection {

// Whether the library is connected to the bus: connects on first use, and again when the bus it
// had went away and `busAnswers` says a new one is there; at most one try a second.
bool connected(const std::function<bool()>& busAnswers);

// Counts the connections made: a connection made anew has another number.
long generation();

// Notes the application an object of the library belongs to, so that it can be made usable again
// after a reconnection.
void remember(_AtspiAccessible* accessible);

} // namespace Platform::Linux::AtspiConnection
