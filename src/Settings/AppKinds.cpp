#include "Settings/AppKinds.h"

#include <array>

namespace AppKinds {

const Naming& naming(AppCategory category) {
    static const std::array<Naming, 7> names{{
        {"Messages & chat", "message.fill", "Chat", "Messages, Slack, Discord, WhatsApp"},
        {"Email", "envelope.fill", "Email", "Mail, Outlook, Spark, Gmail in a browser"},
        {"Notes & documents", "doc.text.fill", "Docs", "Notes, Obsidian, Pages, Word, Google Docs"},
        {"Code editors", "chevron.left.forwardslash.chevron.right", "Code",
         "VS Code, Cursor, Xcode, Zed"},
        {"Terminal", "terminal.fill", "Terminal", "Ghostty, Terminal, iTerm, Warp, kitty"},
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
    return "Formal";
}

} // namespace AppKinds
