/*
 * Turns a paste shortcut into a chord, and a chord into either readable text or the series of
 * events a session would see, and holds the KeyEvents service in a slot. Text and events both walk
 * the one table of modifier families, so its order decides how modifiers are named and pressed.
 */
#include "Platform/KeyEvents.h"

#include "Platform/KeyCodes.h"
#include "Platform/KeyboardLayout.h"
#include "Platform/ModifierKeys.h"
#include "Runtime/Backend.h"

#include <QStringList>
#include <array>

namespace Platform {

namespace {
Runtime::ServiceSlot<KeyEvents>& slot() {
    static Runtime::ServiceSlot<KeyEvents> instance;
    return instance;
}

const bool needed = Runtime::needService<KeyEvents>("KeyEvents");

struct Family {
    std::uint64_t flag;
    std::uint16_t leftKey;
    const char* name;
};

// In the order a person names them.
constexpr std::array<Family, 4> families{{
    {EventFlag::control, KeyCode::leftControl, "Ctrl"},
    {EventFlag::shift, KeyCode::leftShift, "Shift"},
    {EventFlag::option, KeyCode::leftOption, "Alt"},
    {EventFlag::command, KeyCode::leftCommand, "Super"},
}};

// Insert types no character, so the layout table has no entry for it and it is named here.
QString keyName(std::uint16_t keyCode) {
    if (keyCode == KeyCode::insert)
        return QStringLiteral("Insert");
    return usLayoutCharacters(keyCode).toUpper();
}

} // namespace

KeyChord chordOf(PasteShortcut shortcut) {
    switch (shortcut) {
    case PasteShortcut::standard:
        break;
    case PasteShortcut::terminal:
        return {EventFlag::control | EventFlag::shift, KeyCode::v};
    case PasteShortcut::primarySelection:
        return {EventFlag::shift, KeyCode::insert};
    }
    // The standard shortcut breaks out of the switch to here, so a value outside the enumerators
    // also gets Ctrl+V.
    return {EventFlag::control, KeyCode::v};
}

QString chordText(const KeyChord& chord) {
    QStringList keys;
    for (const Family& family : families)
        if (chord.flags & family.flag)
            keys << QString::fromLatin1(family.name);
    keys << keyName(chord.keyCode);
    return keys.join(u'+');
}

// Ctrl+Shift+V gives six events: Ctrl down, Shift down, V down, V up, Shift up, Ctrl up.
std::vector<KeyEvent> chordEvents(const KeyChord& chord, std::int64_t tag) {
    std::vector<const Family*> held;
    for (const Family& family : families)
        if (chord.flags & family.flag)
            held.push_back(&family);
    std::vector<KeyEvent> events;
    std::uint64_t flags = 0;
    for (const Family* family : held) {
        // The bits are added before the event is made, so a modifier's press already carries its
        // own flag. Each leftKey in the table must be known to ModifierKeys::find, whose result is
        // dereferenced here.
        flags |= family->flag | ModifierKeys::find(family->leftKey)->side;
        events.push_back({EventType::flagsChanged, family->leftKey, flags, tag});
    }
    events.push_back({EventType::keyDown, chord.keyCode, flags, tag});
    events.push_back({EventType::keyUp, chord.keyCode, flags, tag});
    // Released in reverse, with the bits cleared first: each release shows only the modifiers
    // still held, and the last one carries no flags.
    for (auto family = held.rbegin(); family != held.rend(); ++family) {
        flags &= ~((*family)->flag | ModifierKeys::find((*family)->leftKey)->side);
        events.push_back({EventType::flagsChanged, (*family)->leftKey, flags, tag});
    }
    return events;
}

KeyEvents& keyEvents() {
    return slot().get();
}

void setKeyEvents(std::unique_ptr<KeyEvents> replacement) {
    slot().set(std::move(replacement));
}

} // namespace Platform
