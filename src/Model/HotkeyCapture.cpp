/*
 * Decides what a key press means while a talk key is being recorded. A Qt event is reduced to a
 * virtual key code and modifier bits, and press() turns those into an outcome. No state is kept
 * between presses. refusal() holds the banned combinations and serves both press() and
 * recordable(), so a change to the list affects recording and stored keys alike.
 */
#include "Model/HotkeyCapture.h"

#include "Model/PCKeyNames.h"
#include "Platform/KeyCodes.h"
#include "Platform/NativeKeys.h"

#include <QKeyEvent>
#include <algorithm>
#include <array>

namespace {

namespace KeyCode = Platform::KeyCode;

// Relies on the modifier key codes forming one unbroken range.
bool isModifierKey(std::uint16_t keyCode) {
    return keyCode >= KeyCode::firstModifier && keyCode <= KeyCode::lastModifier;
}

constexpr std::uint64_t comboModifiers =
    Hotkey::shift | Hotkey::control | Hotkey::option | Hotkey::command;

// Entries match only with exactly these modifiers: Ctrl+Shift+V needs its own entry beside Ctrl+V,
// and Ctrl+Alt+V is not refused.
const std::array<Hotkey, 6> reserved{
    Hotkey{Hotkey::Kind::combo, KeyCode::v, Hotkey::control},
    Hotkey{Hotkey::Kind::combo, KeyCode::v, Hotkey::control | Hotkey::shift},
    Hotkey{Hotkey::Kind::combo, KeyCode::v, Hotkey::command},
    Hotkey{Hotkey::Kind::combo, KeyCode::q, Hotkey::command},
    Hotkey{Hotkey::Kind::combo, KeyCode::tab, Hotkey::command},
    Hotkey{Hotkey::Kind::combo, KeyCode::q, Hotkey::control}};
const Hotkey optionTab{Hotkey::Kind::combo, KeyCode::tab, Hotkey::option};

} // namespace

namespace HotkeyCapture {

// Other Qt flags, such as the keypad's, are dropped. Ctrl with Shift gives 0x60000.
std::uint64_t modifiers(Qt::KeyboardModifiers held) {
    std::uint64_t bits = 0;
    if (held & Qt::ControlModifier)
        bits |= Hotkey::control;
    if (held & Qt::AltModifier)
        bits |= Hotkey::option;
    if (held & Qt::ShiftModifier)
        bits |= Hotkey::shift;
    if (held & Qt::MetaModifier)
        bits |= Hotkey::command;
    return bits;
}

QString refusal(const Hotkey& hotkey) {
    if (hotkey.kind != Hotkey::Kind::combo)
        return {};
    // Equality rather than a bit test: Shift+A is refused, while Ctrl+Shift+A passes.
    const bool shiftOnly = hotkey.modifiers == Hotkey::shift;
    const bool taken = std::find(reserved.begin(), reserved.end(), hotkey) != reserved.end() ||
                       hotkey == optionTab;
    if (!shiftOnly && !taken)
        return {};
    return PCKeyNames::display(hotkey) +
           " is used for typing or switching apps. Press another key.";
}

bool recordable(const Hotkey& hotkey) {
    // Caps Lock locks rather than being held, so it is the one modifier key never taken alone.
    if (hotkey.kind == Hotkey::Kind::modifier)
        return isModifierKey(hotkey.keyCode) && hotkey.keyCode != KeyCode::capsLock &&
               hotkey.modifiers == 0;
    // A stored value may carry bits that modifiers() never produces; any such bit disqualifies it.
    const bool onlyComboModifiers = (hotkey.modifiers & ~comboModifiers) == 0;
    return !isModifierKey(hotkey.keyCode) && hotkey.keyCode != KeyCode::escape &&
           hotkey.modifiers != 0 && onlyComboModifiers && refusal(hotkey).isEmpty();
}

Outcome press(std::uint16_t keyCode, std::uint64_t held) {
    // The default outcome is waiting, so pressing Ctrl on the way to Ctrl+Space does not end the
    // recording.
    if (isModifierKey(keyCode))
        return {};
    // Has to precede the test for no modifiers below, which would otherwise refuse a plain Esc
    // instead of cancelling.
    if (keyCode == KeyCode::escape && held == 0)
        return {Outcome::Kind::cancelled, {}, {}};
    const Hotkey hotkey{Hotkey::Kind::combo, keyCode, held};
    if (held == 0)
        return {Outcome::Kind::refused, hotkey,
                "Hold Ctrl, Alt or Super while you press " + PCKeyNames::key(keyCode) + "."};
    if (auto reason = refusal(hotkey); !reason.isEmpty())
        return {Outcome::Kind::refused, hotkey, std::move(reason)};
    return {Outcome::Kind::captured, hotkey, {}};
}

Outcome press(const QKeyEvent& event) {
    const auto keyCode = Platform::keyCodeForScanCode(event.nativeScanCode());
    // A scan code without a known key leaves the recorder waiting.
    if (!keyCode)
        return {};
    return press(*keyCode, modifiers(event.modifiers()));
}

} // namespace HotkeyCapture
