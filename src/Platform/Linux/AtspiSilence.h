#pragma once

#include <atspi/atspi.h>

// Applications that let a call run out of time. They are left out of the questions asked of
// every application in turn (which one has the keyboard) until they answer a ping, so that one
// hung application does not cost each dictation a time-out. On the library's thread only.
namespace Platform::Linux::AtspiSilence {

// Notes that the application of `accessible` did not answer in time, and pings it.
void noteSilent(AtspiAccessible* accessible);

// Whether the application of `accessible` has not answered since.
bool isSilent(AtspiAccessible* accessible);

} // namespace Platform::Linux::AtspiSilence
