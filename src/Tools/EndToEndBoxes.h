#pragma once

#include "Platform/Accessibility.h"
#include "Runtime/Task.h"
#include "Tools/EndToEnd.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <sys/types.h>

// The end-to-end test's hands and eyes inside the test applications: the safety guard, its own
// key presses, reaching an empty message box and checking it before a paste, and clearing it
// afterwards. Every refusal is a Stop. Main thread only.
namespace EndToEnd {

// What an empty chat box shows; counts as empty, compared whole after trimming.
inline const QStringList placeholders{"Do anything", "Ask anything", "Work with ChatGPT",
                                      "Ask ChatGPT"};
// The application attributes that make a chat application expose its whole tree, in order.
inline const QStringList pageAttributes{Platform::AccessibilityAttribute::manualAccessibility,
                                        Platform::AccessibilityAttribute::enhancedUserInterface};
inline constexpr char testDocumentName[] = "Tavrin end-to-end test.txt";
inline constexpr char testDocumentTitle[] = "Tavrin end-to-end test";
inline constexpr char messageBoxRole[] = "AXTextArea";

// Input later than this after the test's own stops the run.
inline constexpr double inputAllowance = 0.05;
// The element limit of the box search, and its budgets in seconds.
inline constexpr int searchLimit = 2000;
inline constexpr double searchSeconds = 5;
inline constexpr double rebuiltSearchSeconds = 1.5;

// Throws Stop (all) when the process `pid` is no longer in front or the keyboard or mouse was
// used after the later of the run's start and the test's own last input.
void checkFront(pid_t pid);
// One key press tagged as the program's own, with Ctrl when `control`; about 50 ms later the
// test's last input is now. Never Return or keypad Enter.
Task<void> key(std::uint16_t code, bool control);

bool isEmpty(const Platform::AccessibilityElementRef& element);
// The focused element of the process when it is a message box.
Platform::AccessibilityElementRef focusedBox(pid_t pid);
// The focused message box of the process, which must be empty; else Stop.
Platform::AccessibilityElementRef emptyField(pid_t pid);
// The lowest message box under `root` (the first reached among equals), searching breadth
// first for at most 2,000 elements and `seconds`.
Platform::AccessibilityElementRef findTextBox(const Platform::AccessibilityElementRef& root,
                                              double seconds);
// Whether `focused` is the application's replacement for `box`.
bool rebuiltBox(const Platform::AccessibilityElementRef& focused,
                const Platform::AccessibilityElementRef& box);
// The box to paste into: `box` or its replacement, focused and empty; else Stop.
Platform::AccessibilityElementRef sameEmptyBox(const Platform::AccessibilityElementRef& box,
                                               pid_t pid);
// The process id of the application once it is in front, looked for four times a second for
// 10 s; else Stop.
Task<pid_t> cameToFront(const App& app);
// Brings the application forward with an empty message box focused (the test document's for
// the document editor, a new chat for the others); the process id then in front.
Task<pid_t> openEmptyBox(const App& app, QString folder);
// A chat application's whole tree on (remembering what it was) or back as it was.
void showPage(const App& app, bool on);
// Puts back the values remembered for `pid`, once.
void putBackPage(pid_t pid);
// The text with list markers and line breaks gone and blanks collapsed.
QString flat(const QString& text);
// Empties the box, which must hold exactly the test's own text; else Stop.
Task<void> clear(Platform::AccessibilityElementRef box, pid_t pid, QString expected, QString pasted,
                 bool web);
// A window title as the test-document rule reads it: without the edited mark and the folder.
QString documentTitle(const QString& title);

} // namespace EndToEnd
