#pragma once

#include <cstdint>
#include <deque>

namespace Platform::Linux {

// The keystrokes this process has just posted through XTest, oldest first. Every XTest client's
// keys arrive from the same virtual keyboard, so a key from it is ours only when it matches the
// oldest keystroke still waiting; a keystroke whose event never came is forgotten after a while.
class OwnKeystrokes {
public:
    // How long a posted keystroke waits for its event, in seconds.
    static constexpr double lifetime = 2.0;

    void posted(unsigned keycode, bool press, std::int64_t tag, double now);
    // The tag of our keystroke when the key event is ours (and forgets it), else 0.
    std::int64_t claim(unsigned keycode, bool press, bool fromXTest, double now);
    bool empty() const { return waiting.empty(); }

private:
    struct Keystroke {
        unsigned keycode = 0;
        bool press = false;
        std::int64_t tag = 0;
        double at = 0;
    };
    std::deque<Keystroke> waiting;
};

} // namespace Platform::Linux
