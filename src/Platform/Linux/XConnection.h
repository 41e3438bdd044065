#pragma once

#include "Runtime/Visibility.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;
struct _XDisplay;
union _XEvent;

namespace Platform::Linux {

// The one X connection of the key, hot-key and workspace services, opened from $DISPLAY on first
// use. Its events are read on the main thread and handed to every listener, an extension's event
// with its data fetched (`xcookie.data`). A connection to the X server that breaks, this one or
// Qt's, ends the process through Runtime::ProcessEnd.
class TAVRIN_EXPORT XConnection {
public:
    using Listener = std::function<void(_XEvent&)>;

    // Nothing when no X server can be reached.
    static XConnection* shared();
    // Whether the X server $DISPLAY names takes a client now; the connection is closed again.
    static bool reachable();

    _XDisplay* display() const { return connection; }
    unsigned long root() const;
    int addListener(Listener listener);
    void removeListener(int id);
    // Reads and hands out every event already queued.
    void dispatchPending();

    // Runs `request` and answers the X error it caused, 0 when none (synchronous).
    int checked(const std::function<void()>& request);
    // Runs `requests`, each sending one X request, in one round trip; answers whether the server
    // refused each.
    std::vector<bool> refused(const std::vector<std::function<void()>>& requests);

private:
    explicit XConnection(_XDisplay* display);
    _XDisplay* connection;
    std::unique_ptr<QSocketNotifier> notifier;
    std::map<int, Listener> listeners;
    int nextId = 1;
};

} // namespace Platform::Linux
