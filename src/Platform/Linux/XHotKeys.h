#pragma once

#include "Platform/HotKeys.h"
#include "Runtime/Visibility.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Platform::Linux {

class XConnection;

// Hot keys as passive key grabs on the root window, one for each state of Num Lock and Caps
// Lock. A grab another client holds is refused by the server, which reads as the combination
// being taken. A key taken with any modifier is one grab for every state; where another client
// holds the key with some modifiers, it is grabbed with each of the others. A key that keeps the
// focus is grabbed from the keyboard devices instead of the core keyboard (XInput 2).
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
        // Taken with any modifier, whatever `mask` says.
        bool anyModifier = false;
        // The modifier states grabbed, AnyModifier standing for all of them in one grab.
        std::vector<unsigned> states;
        // Grabbed from every keyboard device rather than from the core keyboard.
        bool fromDevices = false;
    };
    void take(const Grab& held, bool on);
    void release(const Grab& held);
    std::int32_t grabWithAnyModifier(Grab& taken);
    void takeFromDevices(Grab& taken);
    void onKey(unsigned keycode, unsigned state, bool press);
    void onDeviceKey(int device, unsigned keycode, bool press, bool repeat);

    XConnection* x = nullptr;
    // The XInput extension's opcode; 0 without XInput 2.
    int xinputOpcode = 0;
    Handler handler;
    int listener = 0;
    std::map<HotKeyRef, Grab> grabs;
    HotKeyRef next = 1;
    // Keys a device pressed while a grab of this client held it, by device: no window heard them.
    std::set<std::pair<int, unsigned>> unheardPresses;
};

} // namespace Platform::Linux
