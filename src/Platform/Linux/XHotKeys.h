#pragma once

#include "Platform/HotKeys.h"

#include <map>

namespace Platform::Linux {

class XConnection;

// Hot keys as passive key grabs on the root window, one for each state of Num Lock and Caps
// Lock. A grab another client holds is refused by the server, which reads as the combination
// being taken.
class XHotKeys : public HotKeys {
public:
    XHotKeys();
    ~XHotKeys() override;

    std::int32_t installHandler(Handler installed) override;
    std::int32_t registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, EventHotKeyID id,
                                HotKeyRef& ref) override;
    std::int32_t unregisterHotKey(HotKeyRef ref) override;

private:
    struct Grab {
        unsigned keycode = 0;
        unsigned mask = 0;
        EventHotKeyID id;
        bool down = false;
    };
    void grab(unsigned keycode, unsigned mask, bool on);
    void onKey(unsigned keycode, unsigned state, bool press);

    XConnection* x = nullptr;
    Handler handler;
    int listener = 0;
    std::map<HotKeyRef, Grab> grabs;
    HotKeyRef next = 1;
};

} // namespace Platform::Linux
