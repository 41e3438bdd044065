/*
 * Sends a fixed table of applications through AppContext::category and turns each disagreement
 * into a line of text. run() passes the table to failures(), then hands every returned line to a
 * ModeReport, whose finish() gives the exit status. failures() takes its cases as an argument and
 * prints nothing, so it works on another list as well.
 */
#include "Modes/CategoryTest.h"

#include "Dictation/AppContext.h"
#include "Modes/ModeReport.h"

namespace CategoryTest {

namespace {
const QString ghostty = QStringLiteral("com.mitchellh.ghostty");
} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Rows with the same bundle ID differ in their title: Ghostty with "claude" must give
// aiChat, while "vim example.txt" must stay terminal.
const std::vector<Case>& cases() {
    using enum AppCategory;
    static const std::vector<Case> table{
        {ghostty, "Ghostty", "✳ Fix the build", aiChat, "Claude Code in Ghostty"},
        {ghostty, "Ghostty", "claude", aiChat, "claude tab"},
        {"com.apple.Terminal", "Terminal", "codex — ~/Dev", aiChat, "Codex in Terminal"},
        {ghostty, "Ghostty", "~/Dev/corvane — zsh", terminal, "plain shell"},
        {ghostty, "Ghostty", "vim example.txt", terminal, "editor in a terminal"},
        {"com.google.Chrome", "Google Chrome", "ChatGPT", aiChat, "ChatGPT in Chrome"},
        {"com.apple.Safari", "Safari", "Grok / X", aiChat, "Grok in Safari"},
        {"com.google.Chrome", "Google Chrome", "Inbox (4) - Gmail", email, "Gmail still email"},
        {"com.anthropic.claudefordesktop", "Claude", std::nullopt, aiChat, "Claude app"},
        {"com.meta.endo", "Muse", std::nullopt, aiChat, "Muse app"},
        {"com.example.grok", "Grok", std::nullopt, aiChat, "Grok app by name"},
        {"com.spotify.client", "Spotify", std::nullopt, other, "Spotify"},
        {"com.example.spice", "Spice Notes", std::nullopt, other, "no false match inside words"},
    };
    return table;
}

QStringList failures(const std::vector<Case>& cases) {
    QStringList lines;
    for (const Case& row : cases) {
        const AppCategory found = AppContext::category(row.bundleID, row.appName, row.title, {});
        if (found != row.expected)
            lines << "FAIL " + row.label + ": " + QString::fromUtf8(rawValue(found)) +
                         " instead of " + QString::fromUtf8(rawValue(row.expected));
    }
    return lines;
}

int run() {
    ModeReport report("CATEGORYTEST");
    for (const QString& line : failures(cases()))
        report.fail(line);
    return report.finish();
}

} // namespace CategoryTest
