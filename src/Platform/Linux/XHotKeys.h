#pragma once

#include "Platform/HotKeys.h"
#include "Runtime/Visibility.h"

#include <map>
#include <vector>

namespace Platform::Linux {

class XConnection;

// Hot keys as passive key grabs on the root window, one for each state of Num Lock and Caps
// Lock. A grab another client holds is refused by the server, which reads as the combination
// being taken. A key taken with any modifier is one grab for every state; where another client
// holds the key with some modifiers, it is grabbed with each of the others.
class TAVRIN_EXPORT XHotKeys : public HotKeys {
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
        // Taken with any modifier: in one grab, or else in one for each mask listed.
        bool anyModifier = false;
        std::vector<unsigned> masks;
    };
    void grab(unsigned keycode, unsigned mask, bool on);
    void release(const Grab& held);
    std::int32_t grabWithAnyModifier(unsigned keycode, Grab& taken);
    void onKey(unsigned keycode, unsigned state, bool press);

    XConnection* x = nullptr;
    Handler handler;
    int listener = 0;
    std::map<HotKeyRef, Grab> grabs;
    HotKeyRef next = 1;
};

} // namespace Platform::Linux
