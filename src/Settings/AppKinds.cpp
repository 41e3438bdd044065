/*
 * Holds the fixed wording and symbols with which the settings present each kind of application and
 * each writing style.
 */
#include "Settings/AppKinds.h"

#include <array>

namespace AppKinds {

const Naming& naming(AppCategory category) {
    // The rows are found by position, so they must stand in the order in which AppCategory
    // declares its values. A new category needs its row at the same place and a larger array size,
    // as the index below is not checked.
    static const std::array<Naming, 7> names{{
        {"Messages & chat", "message.fill", "Chat", "Slack, Discord, Signal, Telegram"},
        {"Email", "envelope.fill", "Email", "Thunderbird, Evolution, Geary, Gmail in a browser"},
        {"Notes & documents", "doc.text.fill", "Docs",
         "Obsidian, gedit, Kate, Mousepad, Google Docs"},
        {"Code editors", "chevron.left.forwardslash.chevron.right", "Code",
         "VS Code, Cursor, Zed, Sublime Text"},
        {"Terminal", "terminal.fill", "Terminal", "GNOME Terminal, Konsole, Ghostty, kitty"},
        {"AI chats", "sparkles", "AI",
         "ChatGPT, Claude, Gemini, Grok, Muse, Perplexity, and Claude Code or Codex in a "
         "terminal"},
        {"Everything else", "square.grid.2x2.fill", "Other apps", "Any app not listed above"},
    }};
    return names[std::size_t(category)];
}

QString title(WritingStyle style) {
    switch (style) {
    case WritingStyle::formal:
        return "Formal";
    case WritingStyle::casual:
        return "Casual";
    case WritingStyle::veryCasual:
        return "Very casual";
    case WritingStyle::prompt:
        return "Prompt";
    case WritingStyle::verbatim:
        return "Verbatim";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn about a style left without a title.
    return "Formal";
}

} // namespace AppKinds
