/*
 * Asks the X server for its idle time afresh on each call and gives it in seconds, with infinity
 * as the answer wherever the time cannot be had.
 */
#include "Platform/Linux/XScreenSaverIdle.h"

#include "Platform/Linux/XConnection.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <limits>

namespace Platform::Linux {

XScreenSaverIdle::XScreenSaverIdle() : x(XConnection::shared()) {}

double XScreenSaverIdle::secondsSinceLastEvent() {
    constexpr double unknown = std::numeric_limits<double>::infinity();
    if (!x)
        return unknown;
    int event = 0;
    int error = 0;
    if (!XScreenSaverQueryExtension(x->display(), &event, &error))
        return unknown;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return unknown;
    double seconds = unknown;
    // The server counts in milliseconds, so an idle of 1500 gives 1.5; a failed query leaves
    // infinity.
    if (XScreenSaverQueryInfo(x->display(), x->root(), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

} // namespace Platform::Linux
