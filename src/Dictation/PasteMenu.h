#pragma once

#include "Platform/Accessibility.h"
#include "Platform/KeyEvents.h"

#include <QString>
#include <optional>
#include <sys/types.h>

// The Paste item of the application in front, found through its menus on the accessibility
// service within a small budget. The search and the press wait on another application: they may
// run on any thread, and ask nothing but the accessibility service.
namespace PasteMenu {

// The search's budget, the longest wait per message, and the least time worth asking in.
inline constexpr double searchBudget = 0.3;
inline constexpr double messageTimeout = 0.1;
inline constexpr double leastTimeLeft = 0.01;

// The application's Paste item, found but not pressed.
struct Item {
    Platform::AccessibilityElementRef element;
    // The paste keys it shows, where they are keys this program presses; nothing where it shows
    // none or others (Emacs's shows C-y).
    std::optional<Platform::PasteShortcut> keys;
    // Whether it can be pressed; nothing where that could not be read, with the reason.
    std::optional<bool> enabled;
    QString unreadable;
};

// What a search found: the item, or why there is none.
struct Search {
    std::optional<Item> item;
    QString reason;
    // The system named no application with the keyboard, and no error either.
    bool noKeyboardAnswer = false;
    // Whether the answer holds until the application's menus change: an item found, or every
    // menu read without one. A search cut short, or one that found no menus to read, is worth
    // making again.
    bool settled = false;
};

// Looks for the Paste item of the application whose process is `front`: an item named Paste
// whatever keys it shows, or one that shows Ctrl+V whatever its name in the user's language.
Search find(Platform::Accessibility& accessibility, pid_t front);

// What a press of the item came to.
struct Press {
    enum class Kind { pressed, slow, failed };
    Kind kind;
    QString reason;
};
Press press(const Item& item);
// Reads again, within one message's time, whether a found item can be pressed; where that cannot
// be read, what was read before stands.
void recheck(Item& item);

// Whether a menu item's command character and modifiers make it the Paste item (Command-V).
bool isPasteShortcut(const std::optional<QString>& key, const std::optional<long>& modifiers);
// The messaging time-out the search gives its next message with `secondsLeft` before its
// deadline; nothing when the search must end.
std::optional<float> searchTimeout(double secondsLeft);

} // namespace PasteMenu
