#pragma once

#include "Platform/KeyEvents.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// The decisions the talk key and the paste depend on, checked without a keyboard or another
// application ("--hotkeytest").
namespace HotkeyTest {

struct TriggerCase {
    QString label;
    std::uint16_t keyCode;
    std::uint64_t flags;
    bool down;
    bool othersHeld;
};

struct PasteItemCase {
    std::optional<QString> key;
    std::optional<long> modifiers;
    bool expected;
    QString label;
};

struct ClockCase {
    double secondsLeft;
    std::optional<float> timeout;
    QString label;
};

const std::vector<TriggerCase>& triggerCases();
const std::vector<PasteItemCase>& pasteItemCases();
const std::vector<ClockCase>& clockCases();

// What is wrong with the events of one paste, a line for each check that fails: their shape
// (Ctrl down, V down, V up, Ctrl up), a Ctrl that reads as the Right Ctrl talk key, an event
// without the program's own tag.
QStringList pasteProblems(const std::vector<Platform::KeyEvent>& events);

// Runs every check, printing a line per failure and the summary; answers the exit status.
int run();

} // namespace HotkeyTest
