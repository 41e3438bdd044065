#pragma once

#include "Model/Hotkey.h"

#include <QString>
#include <Qt>
#include <cstdint>

class QKeyEvent;

// Turns a key press in one of our windows into a talk-key combination: the key with the
// modifiers held. Keys that would break typing or the delivery of text are refused with a
// line that says why.
namespace HotkeyCapture {

struct Outcome {
    enum class Kind {
        waiting,   // a modifier alone, or a key we cannot name: keep listening
        cancelled, // Esc with no modifier
        refused,   // `reason` says why
        captured   // `hotkey` is the new combination
    };
    Kind kind = Kind::waiting;
    Hotkey hotkey;
    QString reason;
};

// The platform's modifier bits of Qt's modifiers (Meta is the Super key).
std::uint64_t modifiers(Qt::KeyboardModifiers held);
// Why a combination cannot be a talk key, or empty when it can: Shift alone types capitals,
// the paste keys are what Tavrin posts, and a few switch or quit applications.
QString refusal(const Hotkey& hotkey);
// Whether the recorder could have made `hotkey` the talk key: one of the modifier keys it takes
// held alone, or a key that is neither a modifier nor Esc with Ctrl, Alt, Shift or Super and no
// refusal. A stored key is held to the same rules.
bool recordable(const Hotkey& hotkey);
// The outcome of pressing the key at virtual key code `keyCode` with `held` modifier bits.
Outcome press(std::uint16_t keyCode, std::uint64_t held);
// The same for a Qt key press; the key is found by its position (the native scan code).
Outcome press(const QKeyEvent& event);

} // namespace HotkeyCapture
