/*
 * Runs the talk-key decision, the paste key sequence, the Paste menu-item match and the
 * menu-search clock over fixed tables, so no key has to be pressed. run() hands one ModeReport to
 * four checks in turn; a mismatch adds a line, a match stays silent, and finish() turns what was
 * gathered into the exit status. pasteProblems() takes its events as an argument instead of
 * fetching them, so another event list can be judged by the same rules.
 */
#include "Modes/HotkeyTest.h"

#include "Dictation/HotkeyManager.h"
#include "Dictation/PasteMenu.h"
#include "Dictation/Paster.h"
#include "Modes/ModeReport.h"
#include "Platform/KeyCodes.h"

#include <QStringList>

using Platform::EventType;
namespace KeyCode = Platform::KeyCode;

namespace HotkeyTest {

namespace {

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void checkTriggers(ModeReport& report) {
    for (const auto& row : triggerCases()) {
        const auto state = HotkeyManager::triggerState(row.keyCode, row.flags);
        if (state.down != row.down || state.othersHeld != row.othersHeld)
            report.fail("  ✗ " + row.label + ": got down=" + boolText(state.down) +
                        " others=" + boolText(state.othersHeld));
    }
}

bool hasControl(const Platform::KeyEvent& event) {
    return event.flags & Platform::EventFlag::control;
}

void checkPasteEvents(ModeReport& report) {
    for (const QString& line :
         pasteProblems(Paster::pasteEvents(Platform::PasteShortcut::standard)))
        report.fail(line);
}

void checkPasteItems(ModeReport& report) {
    for (const auto& row : pasteItemCases())
        if (PasteMenu::isPasteShortcut(row.key, row.modifiers) != row.expected)
            report.fail("  ✗ " + row.label + ": " + (row.expected ? "should" : "should not") +
                        " count as the Paste item");
}

void checkClock(ModeReport& report) {
    for (const auto& row : clockCases()) {
        // The comparison is exact and made on optional floats, so a rounding difference fails a
        // row, and an empty answer is not the same as a timeout of 0.
        const auto timeout = PasteMenu::searchTimeout(row.secondsLeft);
        if (timeout != row.timeout)
            report.fail("  ✗ " + row.label + ": got " +
                        (timeout ? QString::number(*timeout) : QStringLiteral("nil")));
    }
}

} // namespace

QStringList pasteProblems(const std::vector<Platform::KeyEvent>& events) {
    struct Expected {
        EventType type;
        std::uint16_t keyCode;
        bool control;
    };
    // The control flag tells the state after the event: it is set from Ctrl down through V up and
    // clear on the last event, where Ctrl itself is released.
    const Expected expected[] = {{EventType::flagsChanged, KeyCode::leftControl, true},
                                 {EventType::keyDown, KeyCode::v, true},
                                 {EventType::keyUp, KeyCode::v, true},
                                 {EventType::flagsChanged, KeyCode::leftControl, false}};
    QStringList problems;
    // The length is tested first and the loop stops once `shaped` is false, so expected[i] is not
    // read past its four rows.
    bool shaped = events.size() == 4;
    for (std::size_t i = 0; shaped && i < events.size(); ++i)
        shaped = events[i].type == expected[i].type && events[i].keyCode == expected[i].keyCode &&
                 hasControl(events[i]) == expected[i].control;
    if (!shaped) {
        QStringList found;
        for (const auto& event : events)
            found << QStringLiteral("(%1, %2, %3)")
                         .arg(unsigned(event.type))
                         .arg(event.keyCode)
                         .arg(boolText(hasControl(event)));
        problems << "  ✗ paste is not Ctrl down, V down, V up, Ctrl up: " + found.join(", ");
    }

    // Both flags gather over the whole list, so several bad events still give one line per kind.
    // These checks run even when the shape was already wrong.
    bool looksLikeTalkKey = false;
    bool untagged = false;
    for (const auto& event : events) {
        looksLikeTalkKey |= HotkeyManager::triggerState(KeyCode::rightControl, event.flags).down;
        untagged |= event.sourceUserData != Paster::ownEventTag;
    }
    if (looksLikeTalkKey)
        problems << "  ✗ the paste's Ctrl looks like the Right Ctrl talk key";
    if (untagged)
        problems << "  ✗ a paste key is missing Tavrin's own tag, so a talk key on the same key "
                    "would see it";
    return problems;
}

const std::vector<TriggerCase>& triggerCases() {
    // triggerState() gets a key code and a flag word but no earlier events, so the two rows with
    // 0x100008 must give the same answer. A chord is the OR of its keys' flags: 0x100010 |
    // 0x100008 = 0x100018 reports the trigger down and another key held, and 0x800000 | 0x100008 =
    // 0x900008 does the same for Fn.
    static const std::vector<TriggerCase> cases{
        {"right Super alone", KeyCode::rightCommand, 0x100010, true, false},
        {"right Super released", KeyCode::rightCommand, 0x0, false, false},
        {"left Super alone is not the trigger", KeyCode::rightCommand, 0x100008, false, true},
        {"right Super released while left Super held", KeyCode::rightCommand, 0x100008, false,
         true},
        {"both Super = a chord", KeyCode::rightCommand, 0x100018, true, true},
        {"right Super + Alt = a chord", KeyCode::rightCommand, 0x180030, true, true},
        {"right Alt alone", KeyCode::rightOption, 0x80040, true, false},
        {"Fn alone", KeyCode::fn, 0x800000, true, false},
        {"Fn + Super = a chord", KeyCode::fn, 0x900008, true, true},
    };
    return cases;
}

const std::vector<PasteItemCase>& pasteItemCases() {
    // In these rows a modifier value of 0 means Ctrl alone, so a value that couldn't be read has
    // to stay empty; read as 0, it would let the item pass for Paste.
    static const std::vector<PasteItemCase> cases{
        {"V", 0, true, "Paste (Ctrl+V)"},
        {"v", std::nullopt, false, "a V item whose modifiers couldn't be read"},
        {"V", 3, false, "Paste and Match Style (Ctrl+Alt+Shift+V)"},
        {"V", 1, false, "Ctrl+Shift+V"},
        {"V", 8, false, "V with no Ctrl"},
        {"C", 0, false, "Copy (Ctrl+C)"},
        {std::nullopt, std::nullopt, false, "an item with no shortcut"},
    };
    return cases;
}

const std::vector<ClockCase>& clockCases() {
    // With 0.3 s left a step gets 0.1 s, and with 0.05 s left it gets the whole 0.05. At 0.01 the
    // answer is already empty, so the search ends slightly before its deadline.
    static const std::vector<ClockCase> cases{
        {0.3, 0.1f, "a fresh search reads with 0.1 s"},
        {0.05, 0.05f, "near the end, only what's left"},
        {0.01, std::nullopt, "10 ms left ends the search"},
        {0, std::nullopt, "no time left ends the search"},
        {-1, std::nullopt, "past the deadline ends the search"},
    };
    return cases;
}

int run() {
    ModeReport report("HOTKEYTEST");
    checkTriggers(report);
    checkPasteEvents(report);
    checkPasteItems(report);
    checkClock(report);
    // The number is that of the trigger rows, 9 here; the paste and clock checks are named without
    // a count.
    return report.finish(": " + QString::number(triggerCases().size()) +
                         " cases + paste + search clock");
}

} // namespace HotkeyTest
