/*
 * Works out where a dictation will land: it reads the front application, decides its kind and
 * looks at the text before the caret. identify() and capture() both go through identity(), which
 * gathers name, window title and desktop categories and hands them to category(). There the first
 * source that answers settles the kind: the user's override, the identifier tables, the
 * application's name, then the desktop entry's categories. Whatever can't be read stays an empty
 * optional or a default. The lookup tables and compiled word patterns are function-local statics,
 * built on first use and kept.
 */
#include "Dictation/AppContext.h"

#include "Platform/Accessibility.h"
#include "Platform/BundleInfo.h"
#include "Platform/Workspace.h"
#include "Runtime/Regex.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <utility>
#include <vector>

using namespace Platform;

namespace AppContext {

namespace {

const QString unknownApp = QStringLiteral("Unknown app");
// An identifier that begins with this counts as code, so the products under it need no rows of
// their own in the table.
const QString developmentPrefix = QStringLiteral("com.jetbrains.");
// How far back from the caret the text is read; with the caret at 20, positions 12 to 20 are asked
// for.
constexpr long recentLength = 8;

// Bundle identifiers by kind, with the Linux identities (desktop-file ids and window classes)
// of the same applications and of the common Linux terminals and editors.
const QHash<QString, AppCategory>& builtIn() {
    // Built on the first call and shared by later lookups. Keys match with exact case, which is
    // why some identities are listed in several spellings.
    static const QHash<QString, AppCategory> table = [] {
        // Written by kind for reading, then turned round below into one entry per identifier, so
        // that a lookup is a single hash probe.
        const std::vector<std::pair<AppCategory, QStringList>> rows{
            {AppCategory::messaging,
             {"com.apple.MobileSMS", "com.tinyspeck.slackmacgap", "com.hnc.Discord",
              "net.whatsapp.WhatsApp", "desktop.WhatsApp", "ru.keepcoder.Telegram",
              "org.telegram.desktop", "org.whispersystems.signal-desktop", "com.facebook.archon",
              "com.microsoft.teams2", "com.microsoft.teams", "com.apple.iChat",
              // Linux
              "slack", "Slack", "com.slack.Slack", "discord", "com.discordapp.Discord",
              "signal-desktop", "Signal", "org.signal.Signal", "TelegramDesktop"}},
            {AppCategory::email,
             {"com.apple.mail", "com.microsoft.Outlook", "com.readdle.smartemail-Mac",
              "com.superhuman.electron", "com.mimestream.Mimestream", "it.bloop.airmail2",
              "com.freron.MailMate",
              // Linux
              "thunderbird", "Thunderbird", "org.mozilla.Thunderbird",
              "net.thunderbird.Thunderbird", "org.gnome.Evolution", "evolution", "Evolution",
              "org.gnome.Geary", "geary", "Geary", "org.kde.kmail2", "kmail", "KMail"}},
            {AppCategory::documents,
             {"com.apple.Notes", "md.obsidian", "com.apple.iWork.Pages", "com.microsoft.Word",
              "notion.id", "com.apple.TextEdit", "com.bear-writer.Bear", "com.craft.craft",
              // Linux
              "obsidian", "md.obsidian.Obsidian", "org.gnome.gedit", "gedit", "Gedit",
              "org.kde.kate", "kate", "org.xfce.mousepad", "mousepad", "Mousepad"}},
            {AppCategory::terminal,
             {"com.mitchellh.ghostty", "com.apple.Terminal", "com.googlecode.iterm2",
              "dev.warp.Warp-Stable", "net.kovidgoyal.kitty", "io.alacritty",
              "com.github.wez.wezterm", "co.zeit.hyper", "org.tabby",
              // Linux
              "ghostty", "org.gnome.Terminal", "gnome-terminal", "Gnome-terminal",
              "org.kde.konsole", "konsole", "xfce4-terminal", "Xfce4-terminal", "org.xfce.terminal",
              "xterm", "XTerm", "debian-xterm", "uxterm", "UXTerm", "debian-uxterm", "kitty",
              "Alacritty", "org.wezfurlong.wezterm", "com.gexperts.Tilix", "tilix", "Tilix",
              "dev.warp.Warp", "hyper", "Hyper", "tabby", "Tabby", "rxvt-unicode", "URxvt", "urxvt",
              "rxvt", "Rxvt"}},
            {AppCategory::code,
             {"com.microsoft.VSCode", "com.todesktop.230313mzl4w4u92", "dev.zed.Zed",
              "com.apple.dt.Xcode", "com.sublimetext.4",
              // Linux
              "code", "Code", "com.visualstudio.code", "cursor", "Cursor", "dev.zed.Zed-Preview",
              "zed", "sublime_text", "Sublime_text", "com.sublimetext.three"}},
            {AppCategory::aiChat,
             {"com.openai.chat", "com.openai.codex", "com.anthropic.claudefordesktop",
              "com.google.GeminiMacOS", "ai.perplexity.mac", "com.meta.endo", "com.x.grok",
              "ai.x.grok", "com.microsoft.copilot-mac"}},
        };
        QHash<QString, AppCategory> byIdentifier;
        // insert() overwrites, so an identifier listed under two kinds would take the kind of the
        // later row.
        for (const auto& [category, identifiers] : rows)
            for (const QString& identifier : identifiers)
                byIdentifier.insert(identifier, category);
        return byIdentifier;
    }();
    return table;
}

// Applications whose kind depends on the page they show: identifierCategory() judges them by
// window title instead of the built-in table. Being a set, it takes a repeated entry without harm.
const QSet<QString>& browsers() {
    static const QSet<QString> set{
        "com.apple.Safari", "com.google.Chrome", "company.thebrowser.Browser",
        "org.mozilla.firefox", "com.brave.Browser", "com.microsoft.edgemac", "com.vivaldi.Vivaldi",
        "com.operasoftware.Opera", "app.zen-browser.zen", "com.kagi.kagimacOS",
        // Linux
        "google-chrome", "Google-chrome", "firefox", "firefox-esr", "Firefox", "firefox_firefox",
        "brave-browser", "Brave-browser", "com.brave.Browser", "microsoft-edge", "Microsoft-edge",
        "com.microsoft.Edge", "vivaldi-stable", "Vivaldi-stable", "opera", "Opera",
        "com.opera.Opera", "zen", "zen-browser", "app.zen_browser.zen", "chromium", "Chromium",
        "chromium-browser", "Chromium-browser", "org.chromium.Chromium", "chromium_chromium"};
    return set;
}

// In lower case, because they are compared with a title already lower-cased. They are tried before
// titleHints(), so a page titled "claude - github" counts as AI chat and not as code.
const QStringList aiTitleHints{"chatgpt", "claude",     "gemini",   "grok",    "perplexity",
                               "copilot", "deepseek",   "le chat",  "mistral", "poe",
                               "meta ai", "notebooklm", "ai studio"};

// The order matters: the first hint found in the title wins, so "inbox - slack" is email, because
// "inbox" stands before "slack".
const std::vector<std::pair<QString, AppCategory>>& titleHints() {
    static const std::vector<std::pair<QString, AppCategory>> hints{
        {"gmail", AppCategory::email},        {"inbox", AppCategory::email},
        {"outlook", AppCategory::email},      {"proton mail", AppCategory::email},
        {"superhuman", AppCategory::email},   {"slack", AppCategory::messaging},
        {"discord", AppCategory::messaging},  {"messenger", AppCategory::messaging},
        {"whatsapp", AppCategory::messaging}, {"google docs", AppCategory::documents},
        {"notion", AppCategory::documents},   {"google keep", AppCategory::documents},
        {"github", AppCategory::code},        {"codepen", AppCategory::code},
        {"replit", AppCategory::code}};
    return hints;
}

// Looked for as whole words in a terminal's title, except the entry written as a code point: it is
// a symbol, so hasWord() finds it anywhere.
const QStringList agentTitleHints{
    "claude", QStringLiteral("\u2733"), "codex", "gemini", "aider", "opencode", "grok",
    "amp",    "cursor-agent",           "goose"};

// Matched as whole words against the application's lower-cased name, which matters most for the
// short ones: "pi" fits "pi desktop" but not "pixel editor".
const QStringList aiAppNames{"chatgpt",  "claude",  "gemini",    "grok", "perplexity", "copilot",
                             "deepseek", "le chat", "mistral",   "poe",  "muse",       "pi",
                             "codex",    "msty",    "lm studio", "jan"};

// Whole-word containment in lower-cased text; a word with other characters than letters,
// blanks and hyphens is looked for anywhere.
bool hasWord(const QString& text, const QString& word) {
    // A single character outside these, a digit included, turns the whole search into a plain
    // substring search.
    const bool plain = std::all_of(word.cbegin(), word.cend(),
                                   [](QChar c) { return c.isLetter() || c == u' ' || c == u'-'; });
    if (!plain)
        return text.contains(word);
    // Each word is compiled once and kept. The map has no lock, so this relies on its callers
    // staying on one thread.
    static QHash<QString, Regex> patterns;
    auto pattern = patterns.constFind(word);
    // On either side must be an end of the text or something other than a to z: "amp" is found in
    // "amp: build" and "amp2", but not in "example". An upper-case letter would pass as a
    // boundary, hence the need for lower-cased text.
    if (pattern == patterns.constEnd())
        pattern = patterns.insert(word, Regex("(^|[^a-z])" + Regex::escaped(word) + "($|[^a-z])"));
    return pattern->contains(text);
}

// Judges a browser by its lower-cased page title, with plain substring matches. It gives a kind
// even when no hint fits, and that ends the search in category(): for a browser with a title,
// neither the name nor the desktop entry is consulted.
std::optional<AppCategory> browserCategory(const QString& title) {
    for (const QString& hint : aiTitleHints)
        if (title.contains(hint))
            return AppCategory::aiChat;
    for (const auto& [hint, category] : titleHints())
        if (title.contains(hint))
            return category;
    return AppCategory::other;
}

// A terminal runs a coding agent when its title names one.
AppCategory terminalCategory(const QString& title) {
    // An empty title holds none of the hints, so a terminal whose title can't be read stays a
    // terminal.
    for (const QString& hint : agentTitleHints)
        if (hasWord(title, hint))
            return AppCategory::aiChat;
    return AppCategory::terminal;
}

// Tries the browsers, the built-in table and the development prefix in turn. An empty result means
// that the identity settles nothing and category() goes on to the name.
std::optional<AppCategory> identifierCategory(const QString& bundleID, const QString& title) {
    // Without a title the page is unknown. The browser then falls through the table below as well,
    // and its name or desktop entry decides.
    if (browsers().contains(bundleID) && !title.isEmpty())
        return browserCategory(title);
    const auto found = builtIn().constFind(bundleID);
    // Terminal is the one built-in kind that the title can still change.
    if (found != builtIn().constEnd())
        return *found == AppCategory::terminal ? terminalCategory(title) : *found;
    if (bundleID.startsWith(developmentPrefix))
        return AppCategory::code;
    return std::nullopt;
}

// The registered freedesktop categories (main and additional) that name a kind, in the order
// that settles an entry listing several: a text editor filed under development edits code, a
// mail client that also chats is a mail client.
const std::vector<std::pair<AppCategory, QStringList>>& kindsByDesktopCategory() {
    static const std::vector<std::pair<AppCategory, QStringList>> kinds{
        {AppCategory::terminal, {"TerminalEmulator"}},
        {AppCategory::code,
         {"Development", "Building", "Debugger", "IDE", "GUIDesigner", "Profiling",
          "RevisionControl", "WebDevelopment"}},
        {AppCategory::email, {"Email"}},
        {AppCategory::messaging, {"Chat", "InstantMessaging", "IRCClient"}},
        {AppCategory::documents, {"WordProcessor", "Spreadsheet", "Presentation", "TextEditor"}},
    };
    return kinds;
}

// The kind the freedesktop categories of a desktop entry give.
std::optional<AppCategory> desktopCategory(const QStringList& categories, const QString& title) {
    // The outer loop runs over the kinds, so this table's order decides and not the order in the
    // desktop entry: "TextEditor" followed by "TerminalEmulator" gives a terminal, or AI chat when
    // the title names an agent.
    for (const auto& [kind, names] : kindsByDesktopCategory())
        for (const QString& name : names)
            if (categories.contains(name))
                return kind == AppCategory::terminal ? terminalCategory(title) : kind;
    return std::nullopt;
}

// Asks the application for its focused window, then that window for its title. An empty result at
// either step sends focusedWindowTitle() on to the window server.
std::optional<QString> accessibleWindowTitle(Accessibility& accessibility, pid_t pid) {
    if (!accessibility.isProcessTrusted())
        return std::nullopt;
    const AccessibilityElementRef app = accessibility.application(pid);
    const auto window = app->copyAttributeValue(AccessibilityAttribute::focusedWindow)
                            .as<AccessibilityElementRef>();
    // The attribute can be absent or hold a null reference; both are ruled out before the next
    // line dereferences it.
    if (!window || !*window)
        return std::nullopt;
    return (*window)->copyAttributeValue(AccessibilityAttribute::title).as<QString>();
}

// The title the accessibility service gives first, where it is asked; applications off the
// service (a browser started while assistive technologies were off, terminals that draw their own
// window) still title their window for the window server, also when the window names no process.
std::optional<QString> focusedWindowTitle(const Services& services, std::optional<pid_t> pid,
                                          bool askService) {
    // A window of this process gets no title, so its kind is decided without one.
    if (isThisProcess(pid))
        return std::nullopt;
    // This read can last until the messaging time-out when the application is busy, so identify()
    // passes false and only capture() takes the wait.
    if (pid && askService)
        if (auto title = accessibleWindowTitle(services.accessibility, *pid))
            return title;
    return services.workspace.frontmostWindowTitle();
}

// The accessibility reads leave this process out (its widgets answer on the main thread, which
// would wait on itself), so a field of its own is asked in place, through the interface a screen
// reader would read it by.
InsertionContext ownInsertionContext() {
    // There may be no focused object, no accessible interface for it, or no text in it. Each step
    // passes the null on, and the result is then the unread context.
    QObject* focused = QGuiApplication::focusObject();
    QAccessibleInterface* widget =
        focused ? QAccessible::queryAccessibleInterface(focused) : nullptr;
    QAccessibleTextInterface* text = widget ? widget->textInterface() : nullptr;
    if (!text)
        return {};
    const int caret = text->cursorPosition();
    // Nothing before the caret is a known answer and is kept apart from the default context
    // returned above, which says that nothing could be read.
    if (caret <= 0)
        return {std::nullopt, true, {}};
    // The start is held at 0 for a caret near the beginning: caret 3 reads 0 to 3.
    return InsertionContext::after(text->text(std::max(0, caret - int(recentLength)), caret));
}

// The common part of identify() and capture(); askService only decides where the title is looked
// for first. With no application in front, category() runs on empty input and gives other.
DictationTarget identity(const Services& services, const Preferences::AppOverrides& overrides,
                         bool askService) {
    DictationTarget target;
    target.appName = unknownApp;
    std::optional<QString> name;
    QStringList categories;
    if (const auto front = services.workspace.frontmostApplication()) {
        target.bundleID = front->bundleIdentifier;
        // A process identifier of 0 or below names no process. pid then stays absent, and
        // stillInFront() later compares the window alone.
        if (front->processIdentifier > 0)
            target.pid = front->processIdentifier;
        target.windowTitle = focusedWindowTitle(services, target.pid, askService);
        target.windowNumber = services.workspace.frontmostWindowNumber();
        // Kept apart from appName, so that the placeholder for a missing name is never matched
        // against the AI names.
        name = front->localizedName;
        if (name && !name->isEmpty())
            target.appName = *name;
        categories = desktopCategories(services.bundleInfo, *front);
    }
    target.category = category(target.bundleID, name, target.windowTitle, overrides, categories);
    // Done for both callers, since capture() makes no read of its own for a field of this process.
    if (isThisProcess(target.pid))
        target.insertion = ownInsertionContext();
    return target;
}

// A role that can't be read is an empty optional, which equals neither string, so the answer is
// then false.
bool replacedByPaste(AccessibilityElement& element) {
    const auto role = element.copyAttributeValue(AccessibilityAttribute::role).as<QString>();
    return role == "AXTable" || role == "AXCell";
}

} // namespace

AppCategory category(const std::optional<QString>& bundleID, const std::optional<QString>& appName,
                     const std::optional<QString>& title,
                     const Preferences::AppOverrides& overrides,
                     const QStringList& desktopCategories) {
    // The hint tables are in lower case, so the title is folded once here for all lookups below.
    // An absent title is judged like an empty one.
    const QString lowerTitle = title.value_or(QString()).toLower();
    if (bundleID) {
        // The user's choice is looked up by exact identifier and ends the search, so that not even
        // an agent's name in a terminal title changes it.
        if (const auto chosen = overrides.find(*bundleID); chosen != overrides.end())
            return chosen->second;
        if (const auto found = identifierCategory(*bundleID, lowerTitle))
            return *found;
    }
    // Reached only when the identity settled nothing. An unlisted application named "Jan 2"
    // becomes AI chat here, because "jan" stands in it as a whole word.
    if (appName) {
        const QString name = appName->toLower();
        for (const QString& entry : aiAppNames)
            if (name == entry || hasWord(name, entry))
                return AppCategory::aiChat;
    }
    return desktopCategory(desktopCategories, lowerTitle).value_or(AppCategory::other);
}

QStringList desktopCategories(BundleInfo& bundleInfo, const RunningApplication& app) {
    return app.bundlePath ? bundleInfo.categories(*app.bundlePath) : QStringList();
}

// With no title, a listed terminal stays a terminal and a browser is judged by its desktop entry
// alone.
AppCategory installedCategory(const QString& bundleID) {
    const auto desktopFile = workspace().urlForApplication(bundleID);
    return category(bundleID, std::nullopt, std::nullopt, {},
                    desktopFile ? bundleInfo().categories(*desktopFile) : QStringList());
}

// Compares only what the target recorded: an absent pid or window number is passed over, so a
// target with neither counts as still in front.
bool stillInFront(Workspace& workspace, const DictationTarget& target) {
    if (target.pid) {
        const auto front = workspace.frontmostApplication();
        if (!front || front->processIdentifier != *target.pid)
            return false;
    }
    // Tells apart two windows of one process, so moving to another window of the same application
    // also counts as leaving.
    return !target.windowNumber || workspace.frontmostWindowNumber() == target.windowNumber;
}

// Goes from the focused element to its selection and then to the text before it. It uses none of
// the shared tables or patterns above, whose unguarded map would tie it to the main thread.
InsertionContext fieldContext(Accessibility& accessibility) {
    if (!accessibility.isProcessTrusted())
        return {};
    const auto focused =
        accessibility.systemWide()->copyAttributeValue(AccessibilityAttribute::focusedUIElement);
    const auto element = focused.as<AccessibilityElementRef>();
    if (!focused.ok() || !element || !*element)
        return {};
    const AccessibilityResult selected =
        (*element)->copyAttributeValue(AccessibilityAttribute::selectedTextRange);
    // A sheet, or its cell, that holds no text while it is not being edited takes the words in
    // place of what it shows: nothing stands before them, and what was put there before is gone.
    // Any other element without text (an editor that paints its own text) tells nothing.
    if (selected.error == AccessibilityError::attributeUnsupported)
        return replacedByPaste(**element) ? InsertionContext{std::nullopt, true, {}}
                                          : InsertionContext{};
    // Any other failure leaves the range empty and ends in the unread context instead of a guess.
    const auto range = selected.ok() ? selected.as<AccessibilityRange>() : std::nullopt;
    if (!range)
        return {};
    // With text selected this is where the selection begins, so the selected text isn't taken for
    // what stands before the caret.
    const long caret = range->location;
    if (caret <= 0)
        return {std::nullopt, true, {}};
    // Keeps the range from starting below 0: caret 3 gives start 0 and length 3, caret 20 gives
    // start 12 and length 8.
    const long n = std::min(caret, recentLength);
    const auto piece = (*element)
                           ->copyParameterizedAttributeValue(AccessibilityAttribute::stringForRange,
                                                             AccessibilityRange{caret - n, n})
                           .as<QString>();
    // When the element can't give a range, or gives an empty one, its whole value is read below
    // instead.
    if (piece && !piece->isEmpty())
        return InsertionContext::after(*piece);
    const auto value = (*element)->copyAttributeValue(AccessibilityAttribute::value).as<QString>();
    // A value shorter than the caret position doesn't belong to it: for caret 12 and a value of 5
    // characters, left() would return all 5 as if they stood right before the caret.
    if (!value || value->size() < caret)
        return {};
    return InsertionContext::after(value->left(caret));
}

// An unknown pid counts as another process, so capture() then reads the field through the
// accessibility service.
bool isThisProcess(std::optional<pid_t> pid) {
    return pid && *pid == pid_t(QCoreApplication::applicationPid());
}

DictationTarget identify(const Services& services, const Preferences::AppOverrides& overrides) {
    return identity(services, overrides, false);
}

DictationTarget capture(const Services& services, const Preferences::AppOverrides& overrides) {
    DictationTarget target = identity(services, overrides, true);
    // For this process identity() has already filled in the insertion, and a second read would
    // overwrite it.
    if (!isThisProcess(target.pid))
        target.insertion = fieldContext(services.accessibility);
    return target;
}

} // namespace AppContext
