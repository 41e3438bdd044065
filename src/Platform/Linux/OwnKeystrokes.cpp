/*
 * Queues posted keystrokes and pairs incoming XTest events with them strictly from the front,
 * after dropping the expired ones.
 */
#include "Platform/Linux/OwnKeystrokes.h"

namespace Platform::Linux {

void OwnKeystrokes::posted(unsigned keycode, bool press, std::int64_t tag, double now) {
    waiting.push_back({keycode, press, tag, now});
}

std::int64_t OwnKeystrokes::claim(unsigned keycode, bool press, bool fromXTest, double now) {
    while (!waiting.empty() && now - waiting.front().at > lifetime)
        waiting.pop_front();
    if (!fromXTest || waiting.empty())
        return 0;
    const Keystroke oldest = waiting.front();
    // A mismatch leaves the queue as it is, so the oldest keystroke can still match a later event.
    if (oldest.keycode != keycode || oldest.press != press)
        return 0;
    waiting.pop_front();
    return oldest.tag;
}

} // namespace Platform::Linux
