/*
 * Turns keys into the press, release, interrupt and cancel callbacks by two routes. A combo is a
 * system hot key whose events arrive in carbonEvent(); a modifier alone is watched through an
 * event tap, where handleTap() keeps modifierDown and reports a press or a release only when that
 * changes. registerHotkey() drops the earlier hot key before it sets up the next, while Escape is
 * registered and released on its own and shares only the hot-key handler.
 */
#include "Dictation/HotkeyManager.h"

#include "Dictation/Paster.h"
#include "Platform/Accessibility.h"
#include "Platform/KeyCodes.h"
#include "Platform/Log.h"
#include "Platform/ModifierKeys.h"

using Platform::EventType;
namespace KeyCode = Platform::KeyCode;
using Platform::EventFlag::command;
using Platform::EventFlag::control;
using Platform::EventFlag::option;
using Platform::EventFlag::secondaryFn;
using Platform::EventFlag::shift;

namespace {

// Flags outside these five are left out when other held modifiers are looked for by family.
constexpr std::uint64_t genericMask = shift | control | option | command | secondaryFn;

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The system's hot keys outlive any one watcher, so an ending watcher takes its keys and its
// handler with it: no key may reach a watcher that is gone.
HotkeyManager::~HotkeyManager() {
    // Emptied first, so that an event delivered during the rest of the teardown calls nobody.
    onPress = nullptr;
    onRelease = nullptr;
    onInterrupt = nullptr;
    onCancel = nullptr;
    removeTap();
    unregisterEscape();
    for (const auto& ref : {comboRef, takenRef})
        if (ref)
            services.hotKeys.unregisterHotKey(*ref);
    if (handlerInstalled)
        services.hotKeys.installHandler(nullptr);
}

// Tells whether the key is down and whether another modifier is held with it. A key with a side is
// judged by its side's own flag: with both Option keys held and the right one let go, the family
// flag stays set and only the side flag shows the release. While both are held, the other side
// counts as another modifier.
HotkeyManager::TriggerState HotkeyManager::triggerState(std::uint16_t keyCode,
                                                        std::uint64_t flags) {
    const std::uint64_t generic = flags & genericMask;
    const auto* key = Platform::ModifierKeys::find(keyCode);
    if (key && key->side) {
        const bool down = flags & key->side;
        const bool otherFamily = (generic & ~key->family) != 0;
        const bool otherSide =
            (flags & Platform::ModifierKeys::bothSides(keyCode) & ~key->side) != 0;
        return {down, otherFamily || otherSide};
    }
    if (key && key->family)
        return {(generic & key->family) != 0, (generic & ~key->family) != 0};
    // A key that is no known modifier has no flag to look at, so it is taken as down.
    return {true, generic != 0};
}

// The fn flag has no counterpart here and is dropped, so a combo is registered without it and
// takesKey() does not compare it.
std::uint32_t HotkeyManager::carbonModifiers(std::uint64_t flags) {
    using namespace Platform::HotKeyModifier;
    std::uint32_t modifiers = 0;
    if (flags & command)
        modifiers |= cmdKey;
    if (flags & shift)
        modifiers |= shiftKey;
    if (flags & option)
        modifiers |= optionKey;
    if (flags & control)
        modifiers |= controlKey;
    return modifiers;
}

// Leaves Escape and the handler in place. A talk key held at this moment gets no onRelease, since
// modifierDown is cleared without a call.
void HotkeyManager::unregister() {
    for (auto* ref : {&comboRef, &takenRef})
        if (*ref) {
            services.hotKeys.unregisterHotKey(**ref);
            ref->reset();
        }
    removeTap();
    modifierDown = false;
    listening = false;
    current.reset();
}

// Repeated attempts with the same outcome write one line, unless the caller asks for each to be
// logged.
void HotkeyManager::logOutcome(const QString& line, Report report) {
    if (report == Report::always || line != lastOutcome)
        Log::info(line);
    lastOutcome = line;
}

void HotkeyManager::registerHotkey(const Hotkey& key, Report report) {
    unregister();
    // Set before installTap(), which reads the key code from it.
    current = key;
    installCarbonHandler();
    if (key.kind == Hotkey::Kind::combo) {
        Platform::HotKeys::HotKeyRef ref = 0;
        const std::int32_t status = services.hotKeys.registerHotKey(
            key.keyCode, carbonModifiers(key.modifiers), {signature, comboId}, ref);
        if (status == Platform::HotKeyStatus::audioNoError)
            comboRef = ref;
        listening = status == Platform::HotKeyStatus::audioNoError;
        logOutcome("hotkey combo " + key.display() + " registered=" + boolText(listening) +
                       " status=" + QString::number(status),
                   report);
        return;
    }
    const bool trusted = services.accessibility.isProcessTrusted();
    const bool listen = services.keys.preflightListenEventAccess();
    // Either permission is enough; with neither, no tap is tried.
    listening = (trusted || listen) && installTap();
    // Only once the tap listens: a key taken without it would be lost to the applications with
    // nothing here to hear it.
    if (listening && !services.keys.holdsAsModifier(key.keyCode))
        takeFromApps(key.keyCode);
    logOutcome("hotkey modifier " + key.display() + " tap=" + boolText(listening) +
                   " ax=" + boolText(trusted) + " listen=" + boolText(listen),
               report);
}

// One handler serves every hot key and tells them apart by id. It is installed once and stays
// through later calls of unregister().
void HotkeyManager::installCarbonHandler() {
    if (handlerInstalled)
        return;
    handlerInstalled = true;
    services.hotKeys.installHandler(
        [this](Platform::EventHotKeyID id, Platform::HotKeyEventKind kind) {
            carbonEvent(id.id, kind == Platform::HotKeyEventKind::pressed);
        });
}

bool HotkeyManager::installTap() {
    auto& keys = services.keys;
    // A key the system never reports cannot be watched; no tap pretends otherwise.
    if (current && !keys.canSeeKey(current->keyCode))
        return false;
    // flagsChanged carries the talk key's press and release; keyDown is needed to notice another
    // key struck while it is held.
    const std::uint64_t mask = Platform::eventMaskBit(EventType::keyDown) |
                               Platform::eventMaskBit(EventType::flagsChanged);
    tap = keys.createTap(mask, [this](const Platform::KeyEvent& event) {
        // The paster's own keystrokes pass through the tap too, and would otherwise count as an
        // interruption while the talk key is down.
        if (event.sourceUserData == Paster::ownEventTag)
            return;
        handleTap(event);
    });
    return tap.has_value();
}

// A key the layout makes no modifier (a Compose key) would start, at the talk key's press, what
// the application in front carries on after its release: the key is kept from the applications,
// and the tap still hears it.
void HotkeyManager::takeFromApps(std::uint16_t keyCode) {
    using namespace Platform::HotKeyModifier;
    Platform::HotKeys::HotKeyRef ref = 0;
    if (services.hotKeys.registerHotKey(keyCode, anyModifier | keepsFocus, {signature, takenKeyId},
                                        ref) == Platform::HotKeyStatus::audioNoError)
        takenRef = ref;
}

void HotkeyManager::removeTap() {
    if (!tap)
        return;
    auto& keys = services.keys;
    keys.enableTap(*tap, false);
    keys.removeTap(*tap);
    tap.reset();
}

// Does nothing while Escape is already held; after a failed registration escapeRef stays empty, so
// the next call tries again.
void HotkeyManager::registerEscape() {
    if (escapeRef)
        return;
    installCarbonHandler();
    Platform::HotKeys::HotKeyRef ref = 0;
    // The talk key is often a modifier still held: Esc with it is Tavrin's too, never the
    // application's, which keeps the keyboard's focus all the same.
    using namespace Platform::HotKeyModifier;
    if (services.hotKeys.registerHotKey(KeyCode::escape, anyModifier | keepsFocus,
                                        {signature, escapeId},
                                        ref) == Platform::HotKeyStatus::audioNoError)
        escapeRef = ref;
}

// True only while a combo is registered. Both sides go through carbonModifiers(), so flags it does
// not translate make no difference.
bool HotkeyManager::takesKey(const Platform::KeyEvent& event) const {
    return comboRef && current && event.keyCode == current->keyCode &&
           carbonModifiers(event.flags) == carbonModifiers(current->modifiers);
}

void HotkeyManager::unregisterEscape() {
    if (!escapeRef)
        return;
    services.hotKeys.unregisterHotKey(*escapeRef);
    escapeRef.reset();
}

void HotkeyManager::tapDisabled(EventType type) {
    services.keys.enableTap(*tap, true);
    Log::info(QStringLiteral("event tap re-enabled after ") +
              (type == EventType::tapDisabledByTimeout ? "timeout" : "user input"));
    if (!modifierDown || !current || current->kind != Hotkey::Kind::modifier)
        return;
    // The talk key's release may have gone by while the tap was off, so the live flags are asked.
    // If the key is up, the release is reported here; otherwise modifierDown would stay set after
    // the key was let go.
    const std::uint64_t live =
        services.keys.flagsState(Platform::EventSourceState::combinedSession);
    if (!triggerState(current->keyCode, live).down) {
        modifierDown = false;
        if (onRelease)
            onRelease();
    }
}

void HotkeyManager::handleTap(const Platform::KeyEvent& event) {
    if (!sawEvent) {
        sawEvent = true;
        Log::info("event tap: keys are arriving");
    }
    // Comes before the check of the current key, so the tap is switched on again whatever is
    // registered.
    if (event.type == EventType::tapDisabledByTimeout ||
        event.type == EventType::tapDisabledByUserInput) {
        tapDisabled(event.type);
        return;
    }
    if (!current || current->kind != Hotkey::Kind::modifier)
        return;
    const TriggerState state = triggerState(current->keyCode, event.flags);
    if (event.type == EventType::keyDown) {
        // modifierDown stays set, so each further key interrupts again and the release is still
        // reported.
        if (modifierDown && onInterrupt)
            onInterrupt();
        return;
    }
    if (event.type != EventType::flagsChanged)
        return;
    // Another modifier changed. Its press interrupts a hold; its release, with no others left,
    // does not.
    if (event.keyCode != current->keyCode) {
        if (modifierDown && state.othersHeld && onInterrupt)
            onInterrupt();
    } else if (state.down) {
        // With Shift already held, the talk key is no press, and as modifierDown stays false its
        // release goes unreported too. A second "down" during a hold is ignored.
        if (modifierDown || state.othersHeld)
            return;
        modifierDown = true;
        if (onPress)
            onPress();
    } else if (modifierDown) {
        modifierDown = false;
        if (onRelease)
            onRelease();
    }
}

// Events of the key taken by takeFromApps() match neither id and are dropped, as the tap reports
// that key. Escape acts on its press only.
void HotkeyManager::carbonEvent(std::uint32_t id, bool pressed) {
    if (id == comboId) {
        const auto& callback = pressed ? onPress : onRelease;
        if (callback)
            callback();
    } else if (id == escapeId && pressed && onCancel) {
        onCancel();
    }
}
