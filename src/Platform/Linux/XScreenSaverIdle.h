#pragma once

#include "Platform/InputIdle.h"
#include "Runtime/Visibility.h"

namespace Platform::Linux {

class XConnection;

// The X server's idle time from the screen-saver extension. XTest input resets it as real
// input does. Without a display or the extension nothing is known, which reads as no input
// for as long as can be told.
class TAVRIN_EXPORT XScreenSaverIdle : public InputIdle {
public:
    XScreenSaverIdle();
    double secondsSinceLastEvent() override;

private:
    XConnection* x = nullptr;
};

} // namespace Platform::Linux
