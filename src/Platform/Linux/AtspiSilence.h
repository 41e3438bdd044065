#pragma once

#include <atspi/atspi.h>

// Applications that let a call run out of time. They are left out of the questions asked of
// every application in turn (which one has the keyboard) until they answer a ping, so that one
// hung application does not cost each dictation a time-out. A reader that waits longer than the
// call that ran out still asks: an application busy for a fifth of a second, too long for the
// words on the screen, still tells what stands before the caret. On the library's thread only.
namespace Platform::Linux::AtspiSilence {

// Notes that the application of `accessible` let a call of `timeout` seconds run out, and pings
// it.
void noteSilent(AtspiAccessible* accessible, float timeout);

// Whether the application of `accessible` has let a call of `timeout` seconds or more run out and
// not answered since.
bool isSilent(AtspiAccessible* accessible, float timeout);

} // namespace Platform::Linux::AtspiSilence
