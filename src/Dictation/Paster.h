#pragma once

#include "Dictation/AppContext.h"
#include "Platform/KeyEvents.h"
#include "Runtime/Task.h"
#include "Text/TextProcessor.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Puts a dictation's text into the application in front as if the user had pasted it: the text
// goes to the clipboard (and the primary selection, for an application that pastes only that),
// then that application's own Paste menu item is pressed through Accessibility, or the paste keys
// it shows (else those of its kind) are posted when that cannot be done. Main thread only; the menu
// search runs beside it, so that this process answers the application's requests for the text
// meanwhile.
namespace Paster {

// The tag written into the user-data field of the program's own paste keystrokes, so the
// talk-key watcher never mistakes them for the user's keys.
inline constexpr std::int64_t ownEventTag = 0x54415652; // 'TAVR'

// The menu search's budget, the longest wait per message, and the least time worth asking in.
inline constexpr double menuSearchBudget = 0.3;
inline constexpr double messageTimeout = 0.1;
inline constexpr double leastTimeLeft = 0.01;
// How long the pasted text stays on the clipboard before the user's is put back, and how long
// after the paste the application in front has to read it: one that has not by then took none.
inline constexpr double restoreDelay = 1.5;
inline constexpr double restoreReadLimit = 5.0;
// How often a text not read by then is looked at again: an application that was only busy reads
// it once it answers.
inline constexpr double latePoll = 0.1;
// Before its paste keys, an application that watches the clipboard asks the new owner what it
// holds and pastes nothing until it knows: the keys wait for that question, at most this long
// after the text went onto the clipboard, since most applications never ask it. The question is
// looked for this often.
inline constexpr double askLimit = 0.25;
inline constexpr double askPoll = 0.01;
// The pause between a paste and a trailing key, so the key lands after the text.
inline constexpr double trailingKeyDelay = 0.12;
// A trailing key also waits, up to this long after the paste, until the application in front has
// read the text: on X11 the text travels only when it asks, and a Return before that would send
// the line without it.
inline constexpr double pasteReadLimit = 1.0;
inline constexpr double pasteReadPoll = 0.02;
// One paste can be read more than once (a terminal reads the text to check it, then again to
// paste it): the key waits until the reads have stopped for this long.
inline constexpr double pasteReadSettle = 0.05;

enum class Delivery {
    // The paste went out (the menu was pressed, or the keys were posted).
    sent,
    // The keystroke could not be posted: the text is left on the clipboard for the user.
    failed,
    // Without Accessibility trust nothing was pasted; the text is on the clipboard.
    untrusted,
    // The paste went out, but the application in front had not read the text by
    // `restoreReadLimit`: nothing took it so far, and it stays on the clipboard for the user.
    // The user's copy is kept: it comes back once the application reads the text after all.
    notTaken,
    // The application's Paste item could not be pressed (it is greyed out, or a key follows) and
    // shows no keys this program presses: nothing was sent on a guess, and the text is on the
    // clipboard for the user. The user's copy is kept for the next paste to give back.
    wayUnknown,
};

// Delivers `text` to the application in front, putting the previous clipboard back afterwards
// when `restoreClipboard` is on; with `thenKey` a key press follows, so the Paste item is not
// pressed, only looked for to learn its keys.
// Ends once the application in front has asked for the text, or has let the time for that pass.
Task<Delivery> deliver(QString text, bool restoreClipboard, bool thenKey);
// As the application quits: puts the user's clipboard back now if it is still kept (a paste's
// put-back is waiting, or its text was never read), so that it is what the clipboard keeps after
// the quit. A paste not read yet is served first, until it has been read or a trailing key would
// stop waiting for it.
void restoreNow();
// Logs that a trailing key was not pressed because its application had left the front.
void logKeySkipped(TextProcessor::TrailingKey key);
// Puts `text` on the clipboard for the user to paste, marked as nothing for clipboard histories
// to keep; on the primary selection too where the application in front pastes from that.
void leaveOnClipboard(const QString& text);
// How the application in front pastes: an application whose only paste key reads the primary
// selection by that key, a terminal by its own shortcut, any other by the standard one.
Platform::PasteShortcut pasteShortcutForFront();
// The keys of a paste shortcut as a person reads them ("Ctrl+V").
QString pasteKeys(Platform::PasteShortcut shortcut);
// Presses Return or Tab in the application in front, after a short pause when a paste was just
// delivered; not at all when `target` is given and no longer in front. Returns at once.
void press(TextProcessor::TrailingKey key, bool afterPaste,
           const std::optional<DictationTarget>& target = std::nullopt);

// The tagged keyboard events of one Command-V (normally four).
std::vector<Platform::KeyEvent> commandVEvents(const Platform::EventSource* source);
// Whether a menu item's command character and modifiers make it the Paste item (Command-V).
bool isPasteShortcut(const std::optional<QString>& key, const std::optional<long>& modifiers);
// The messaging time-out the menu search gives its next message with `secondsLeft` before its
// deadline; nothing when the search must end.
std::optional<float> searchTimeout(double secondsLeft);
// Whether the last paste's keys went out and the application in front has yet to read its text.
bool awaitingRead();
// Calls `then` if the application reads the text of the last paste after all, once it does: the
// paste `deliver` answered `notTaken` for.
void whenTakenLate(std::function<void()> then);

// Whether the last delivery's menu press timed out in the target application.
bool lastPasteWasSlow();

} // namespace Paster
