/*
 * Checks how an application is sorted into a category and what is learned about the place where
 * dictated words will go. The first tests call AppContext::category directly with tables of
 * identifiers, names, titles and desktop categories. The rest go through AppContext::capture, with
 * a simulated workspace, accessibility tree and bundle lookup that each test arranges first; one
 * of them also uses real Qt widgets. Tables run row by row against the same objects, so loops that
 * reuse the simulated field or application elements replace or clear what the row before left
 * there.
 */
#include "Dictation/AppContext.h"
#include "QtPrinters.h"
#include "SimDesktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

using enum AppCategory;
using Platform::AccessibilityRange;
using Platform::AccessibilityResult;
using Platform::AccessibilityValue;
namespace AccessibilityError = Platform::AccessibilityError;
namespace AccessibilityAttribute = Platform::AccessibilityAttribute;

// The rows fix an order of decisions as much as single answers. A title counts for browsers and
// terminals but not for Slack, whose window titled ChatGPT stays messaging. In a title, AI hints
// come before the others, so "Gemini - Gmail" is aiChat and not email.
TEST(AppCategoryDecision, TablesRulesAndOverrides) {
    struct Case {
        std::optional<QString> bundleID;
        std::optional<QString> name;
        std::optional<QString> title;
        AppCategory expected;
        const char* label;
    };
    // A hint such as 'amp' must stand as a word: in "samples" it has letters on both sides and
    // does not count, while in "amp: fix it" it does. Digits and accented letters end a word too,
    // so "goose2" and "écodex" both match, but the asterisk needs no boundary.
    const Case cases[] = {
        {"com.google.Chrome", "Google Chrome", "Weather today", other, "browser, no hint"},
        {"com.google.Chrome", "Google Chrome", "acme/tool · GitHub", code, "browser on GitHub"},
        {"org.mozilla.firefox", "Firefox", "Slack | general", messaging, "browser on Slack"},
        {"com.google.Chrome", "Google Chrome", "Gemini - Gmail", aiChat,
         "AI hints before the other hints"},
        {"com.google.Chrome", "Claude", std::nullopt, aiChat,
         "a browser without a title goes on to its name"},
        {"com.apple.Safari", "Safari", std::nullopt, other, "a browser without a title"},
        {"com.apple.Terminal", "Terminal", "samples — zsh", terminal, "'amp' only as a word"},
        {"com.apple.Terminal", "Terminal", "amp: fix it", aiChat, "'amp' as a word"},
        {"com.apple.Terminal", "Terminal", "goose2", aiChat, "a digit is a boundary"},
        {"com.apple.Terminal", "Terminal", "cursor-agent run", aiChat, "a hyphenated hint"},
        {"com.apple.Terminal", "Terminal", "écodex", aiChat, "an accented letter is a boundary"},
        {"com.apple.Terminal", "Terminal", "vim ~/notes✳", aiChat, "the asterisk anywhere"},
        {"com.jetbrains.intellij", "IntelliJ IDEA", std::nullopt, code, "development prefix"},
        {"com.jetbrains.pycharm", "Grok", std::nullopt, code, "the prefix before the name"},
        {"com.tinyspeck.slackmacgap", "Slack", "ChatGPT", messaging, "not a browser"},
        {std::nullopt, "Claude", std::nullopt, aiChat, "a name with no identifier"},
        {std::nullopt, "Pi", std::nullopt, aiChat, "a one-word name"},
        {std::nullopt, "LM Studio 0.3", std::nullopt, aiChat, "a name with a version"},
        {std::nullopt, std::nullopt, std::nullopt, other, "nothing at all"},
        {"org.xfce.mousepad", "Mousepad", "notes.txt", documents, "Linux editor"},
        {"xfce4-terminal", "Xfce Terminal", "claude", aiChat, "Linux terminal with an agent"},
        {"org.gnome.Terminal", "Terminal", "~ — bash", terminal, "Linux terminal"},
        {"UXTerm", "UXTerm", "claude", aiChat, "xterm's Unicode variant with an agent"},
        {"URxvt", "URxvt", "~ : bash", terminal, "rxvt-unicode without its desktop entry"},
        {"md.obsidian.Obsidian", "Obsidian", "Notes", documents, "a Linux package's identity"},
        {"app.zen_browser.zen", "Zen", "ChatGPT", aiChat, "a Linux browser's identity"},
        {"com.opera.Opera", "Opera", "Inbox (2) - Gmail", email, "a Linux browser's identity"},
    };
    // The empty last argument means no overrides, so the built-in tables and rules alone give the
    // answer.
    for (const auto& row : cases)
        EXPECT_EQ(AppContext::category(row.bundleID, row.name, row.title, {}), row.expected)
            << row.label;
}

// Chromium as the distributions package it (desktop ids and window classes) is a browser, judged
// by the site in its title; the Linux mail clients are email whatever their window shows.
TEST(AppCategoryDecision, LinuxChromiumAndMailClients) {
    // The title stays optional because a missing one is a case of its own: a mail client without a
    // title must still come out as email.
    struct Case {
        const char* bundleID;
        const char* name;
        std::optional<QString> title;
        AppCategory expected;
    };
    // The two halves pull in opposite directions. Chromium follows its title, so the same
    // identifier family gives aiChat, email, code, messaging or other. Thunderbird stays email
    // even with "Claude's notes" in the title, where a browser's title would be searched for
    // hints.
    const Case cases[] = {
        {"chromium", "Chromium", "ChatGPT", aiChat},
        {"chromium-browser", "Chromium", "Inbox (3) - Gmail", email},
        {"org.chromium.Chromium", "Chromium", "acme/tool · GitHub", code},
        {"Chromium", "Chromium", "Weather today", other},
        {"Chromium-browser", "Chromium", "Slack | general", messaging},
        {"thunderbird", "Thunderbird", "Inbox - Local Folders", email},
        {"org.mozilla.Thunderbird", "Thunderbird", std::nullopt, email},
        {"net.thunderbird.Thunderbird", "Thunderbird", "Write: Claude's notes", email},
        {"org.gnome.Evolution", "Evolution", "Mail", email},
        {"evolution", "Evolution", std::nullopt, email},
        {"org.gnome.Geary", "Geary", "Inbox", email},
        {"geary", "Geary", std::nullopt, email},
        {"org.kde.kmail2", "KMail", "Inbox - KMail", email},
        {"kmail", "kmail", std::nullopt, email},
    };
    for (const auto& row : cases)
        EXPECT_EQ(AppContext::category(row.bundleID, row.name, row.title, {}), row.expected)
            << row.bundleID << " " << row.title.value_or("(no title)").toStdString();
}

TEST(AppCategoryDecision, AnOverrideWinsOverEveryTable) {
    // Overrides are keyed by the application's identifier. Chrome showing ChatGPT and Ghostty
    // running claude carry titles that point to aiChat, so the expected documents and email can
    // come from the override alone.
    const Preferences::AppOverrides overrides{{"com.google.Chrome", documents},
                                              {"com.mitchellh.ghostty", email},
                                              {"com.example.grok", code}};
    EXPECT_EQ(AppContext::category("com.google.Chrome", "Google Chrome", "ChatGPT", overrides),
              documents);
    EXPECT_EQ(AppContext::category("com.mitchellh.ghostty", "Ghostty", "claude", overrides), email);
    EXPECT_EQ(AppContext::category("com.example.grok", "Grok", std::nullopt, overrides), code);
}

// Applications no table names are known by the freedesktop categories of their desktop entries;
// a table's row, a name that means an AI chat and an override still come first.
TEST(AppCategoryDecision, TheDesktopEntrysCategoriesDecideWhereNoRowNamesTheApp) {
    struct Case {
        const char* bundleID;
        std::optional<QString> name;
        std::optional<QString> title;
        QStringList categories;
        AppCategory expected;
    };
    // A category can do more than name the result. Terminator is in no table, but TerminalEmulator
    // makes it a terminal, and its title is then searched like a known terminal's: "claude" gives
    // aiChat, whereas LXTerminal with "~ : bash" stays terminal. Development outweighs TextEditor,
    // so an editor filed under both is code.
    const Case cases[] = {
        {"lxterminal", "LXTerminal", "~ : bash", {"GTK", "System", "TerminalEmulator"}, terminal},
        {"terminator", "Terminator", "claude", {"GNOME", "TerminalEmulator"}, aiChat},
        {"libreoffice-writer",
         "LibreOffice Writer",
         "Untitled 1",
         {"Office", "WordProcessor"},
         documents},
        {"featherpad", "FeatherPad", std::nullopt, {"Qt", "Utility", "TextEditor"}, documents},
        {"org.geany.Geany",
         "Geany",
         std::nullopt,
         {"GTK", "Development", "IDE", "TextEditor"},
         code},
        {"org.example.Hacker", "Hacker", std::nullopt, {"Development", "TextEditor"}, code},
        {"org.example.Post", "Post", std::nullopt, {"Network", "Email"}, email},
        {"org.example.Talk", "Talk", std::nullopt, {"Network", "InstantMessaging"}, messaging},
        {"org.example.Rooms", "Rooms", std::nullopt, {"Network", "Chat"}, messaging},
        // Every registered category that names a kind counts, not a chosen few.
        {"io.github.Hexchat", "HexChat", "#debian", {"GTK", "Network", "IRCClient"}, messaging},
        {"org.gnumeric.gnumeric",
         "Gnumeric",
         "Book1.gnumeric",
         {"Office", "Spreadsheet", "Science", "Math", "GNOME", "GTK"},
         documents},
        {"org.example.Slides", "Slides", std::nullopt, {"Office", "Presentation"}, documents},
        {"org.example.Trace", "Trace", std::nullopt, {"GTK", "Development", "Debugger"}, code},
        {"org.example.Versions",
         "Versions",
         std::nullopt,
         {"Development", "RevisionControl"},
         code},
        {"org.example.Site", "Site", std::nullopt, {"Network", "WebDevelopment"}, code},
        {"org.example.Diff", "Diff", std::nullopt, {"GTK", "Development"}, code},
        // An entry naming two kinds is the first in their order: a mail client that also chats.
        {"org.example.Suite", "Suite", std::nullopt, {"Network", "Email", "Chat"}, email},
        {"org.example.Web", "Web", "Inbox - Mail", {"Network", "WebBrowser"}, other},
        {"org.example.Viewer", "Viewer", std::nullopt, {"Office", "Viewer"}, other},
        {"org.example.Nothing", "Nothing", std::nullopt, {}, other},
        // A row wins over a category, and so does a name that means an AI chat.
        {"org.xfce.mousepad", "Mousepad", std::nullopt, {"TerminalEmulator"}, documents},
        {"xfce4-terminal", "Xfce Terminal", std::nullopt, {"TextEditor"}, terminal},
        {"org.example.claude", "Claude", std::nullopt, {"Network", "Chat"}, aiChat},
    };
    for (const auto& row : cases)
        EXPECT_EQ(
            AppContext::category(QString(row.bundleID), row.name, row.title, {}, row.categories),
            row.expected)
            << row.bundleID;
    // The same identifier and category give terminal in the table above, so email here shows that
    // the override is asked before the desktop entry.
    const Preferences::AppOverrides overrides{{"lxterminal", email}};
    EXPECT_EQ(AppContext::category(QString("lxterminal"), std::nullopt, std::nullopt, overrides,
                                   {"TerminalEmulator"}),
              email);
}

// A focused field whose caret and text a test sets.
class CaptureTest : public SimDesktop {
protected:
    // Process 42 is used throughout: the field belongs to it, and frontmost() and the application
    // elements use the same number unless a test says otherwise.
    void SetUp() override {
        SimDesktop::SetUp();
        field = ax->make(42);
        ax->systemWideElement->set(AccessibilityAttribute::focusedUIElement,
                                   AccessibilityValue(Platform::AccessibilityElementRef(field)));
    }
    // A caret is a selection of length zero. The location counts UTF-16 units, not visible
    // characters, which matters for the emoji rows below.
    void caretAt(long location) {
        field->set(AccessibilityAttribute::selectedTextRange, AccessibilityRange{location, 0});
    }
    // Answers like an element that can return part of its text. For "Hello there, world", location
    // 4 and length 8 give "o there,"; a range that runs past the end gives what there is. The text
    // is captured by value, so the answer stays valid after the caller's string is gone.
    void answersRanges(const QString& text) {
        field->parameterized[AccessibilityAttribute::stringForRange] =
            [text](const AccessibilityValue& parameter) {
                const auto range = std::get<AccessibilityRange>(parameter);
                return AccessibilityResult{0, text.mid(range.location, range.length)};
            };
    }
    // Starts without a desktop file; a test that needs one sets bundlePath afterwards.
    void frontmost(QString bundleID, QString name, pid_t pid = 42) {
        workspace->frontmost = Platform::RunningApplication{bundleID, pid, name, std::nullopt};
    }
    AppContext::Services services() { return {*workspace, *ax, *bundles}; }
    std::shared_ptr<Platform::Sim::SimAXElement> field;
};

TEST_F(CaptureTest, TheInsertionContextComesFromTheRangeOrTheValue) {
    // In the expected context, the first part is the character just before the caret, absent at
    // the start of the text, and the last part is the text leading up to it. The middle flag is
    // true in each row that could be read; a default-made context stands for a field that could
    // not.
    struct Case {
        const char* label;
        std::optional<QString> ranged;
        std::optional<QString> value;
        long caret;
        InsertionContext expected;
    };
    const QString text = QStringLiteral("Hello there, world");
    // The two emoji rows separate characters from units. "ab 👍🏽 🎉x" is 11 units but 7 characters,
    // so all of it is kept. "0123456789 👍🏽" is 15 units and 12 characters, and its last 8 are
    // "456789 👍🏽", with the thumb and its skin tone kept together as one. Cutting by units would
    // shorten both.
    const Case cases[] = {
        {"the range's last 8 units", text, std::nullopt, 12, {",", true, "o there,"}},
        {"a short text before the caret", text, std::nullopt, 3, {"l", true, "Hel"}},
        {"caret at the start", text, text, 0, {std::nullopt, true, ""}},
        {"no range answer: the value", std::nullopt, text, 5, {"o", true, "Hello"}},
        {"an empty range answer: the value", QString(), text, 18, {"d", true, "e, world"}},
        {"a value shorter than the caret", std::nullopt, QStringLiteral("Hi"), 5, {}},
        {"nothing readable", std::nullopt, std::nullopt, 5, {}},
        {"up to 8 characters from the value, not 8 units",
         std::nullopt,
         QStringLiteral("ab 👍🏽 🎉x"),
         11,
         {"x", true, QStringLiteral("ab 👍🏽 🎉x")}},
        {"the value's last 8 characters",
         std::nullopt,
         QStringLiteral("0123456789 👍🏽"),
         15,
         {QStringLiteral("👍🏽"), true, QStringLiteral("456789 👍🏽")}},
    };
    for (const auto& row : cases) {
        // The field is shared by the rows. An answer left from the row before would be read in
        // place of the missing one this row is about.
        field->parameterized.clear();
        field->attributes.remove(AccessibilityAttribute::value);
        // An empty QString still installs an answer, one with no text in it, while nullopt
        // installs none. These are separate rows, and both must lead on to the value.
        if (row.ranged)
            answersRanges(*row.ranged);
        if (row.value)
            field->set(AccessibilityAttribute::value, *row.value);
        caretAt(row.caret);
        EXPECT_EQ(AppContext::capture(services(), {}).insertion, row.expected) << row.label;
    }
}

// The range answer stays in place throughout, and one thing is broken at a time: the selection
// fails, the selection has the wrong type, the service is not trusted, and no element has focus.
// Each must give the unread context by itself.
TEST_F(CaptureTest, UnreadableFieldsGiveTheUnreadContext) {
    answersRanges("abc");
    field->fail(AccessibilityAttribute::selectedTextRange, AccessibilityError::cannotComplete);
    EXPECT_EQ(AppContext::capture(services(), {}).insertion, InsertionContext());
    field->set(AccessibilityAttribute::selectedTextRange, QStringLiteral("not a range"));
    EXPECT_EQ(AppContext::capture(services(), {}).insertion, InsertionContext());
    // Puts a readable caret back, so the next result is due to the lost trust and not to the wrong
    // type set above.
    caretAt(2);
    ax->trusted = false;
    EXPECT_EQ(AppContext::capture(services(), {}).insertion, InsertionContext());
    ax->trusted = true;
    ax->systemWideElement->fail(AccessibilityAttribute::focusedUIElement,
                                AccessibilityError::noValue);
    EXPECT_EQ(AppContext::capture(services(), {}).insertion, InsertionContext());
}

// A focused sheet or cell that answers that it holds no text (it is not being edited) takes the
// words in place of what it shows: nothing stands before them. Any other element without text (an
// editor that paints its own, as Emacs does) and one that holds text but tells no caret in it are
// not read.
TEST_F(CaptureTest, OnlyASheetOrCellWithoutTextHasNothingBeforeTheWords) {
    struct Case {
        const char* role;
        int error;
        InsertionContext expected;
    };
    // The error code decides as well as the role. A table that does not support a selection is
    // taken as having nothing before the words, but a table that supports one and has no value for
    // it is unread, as is a panel with either kind of gap in its text.
    const Case cases[] = {
        {"AXTable", AccessibilityError::attributeUnsupported, {std::nullopt, true, ""}},
        {"AXCell", AccessibilityError::attributeUnsupported, {std::nullopt, true, ""}},
        {"panel", AccessibilityError::attributeUnsupported, {}},
        {"AXTable", AccessibilityError::noValue, {}},
    };
    // Text is on offer in each row, so a result without "abc" shows that the failed selection
    // settled the matter.
    answersRanges("abc");
    for (const auto& row : cases) {
        field->set(AccessibilityAttribute::role, QString(row.role));
        field->fail(AccessibilityAttribute::selectedTextRange, row.error);
        EXPECT_EQ(AppContext::capture(services(), {}).insertion, row.expected)
            << row.role << " " << row.error;
    }
}

TEST_F(CaptureTest, TheFrontmostApplicationItsWindowTitleAndCategory) {
    frontmost("com.apple.Terminal", "Terminal");
    auto window = ax->make(42);
    window->set(AccessibilityAttribute::title, QStringLiteral("codex — ~/Dev"));
    ax->app(42)->set(AccessibilityAttribute::focusedWindow,
                     AccessibilityValue(Platform::AccessibilityElementRef(window)));
    // The field has been given no text and no range answer. A caret at 0 still yields a readable,
    // empty context, since nothing can stand before it.
    caretAt(0);
    const DictationTarget target = AppContext::capture(services(), {});
    EXPECT_EQ(target.bundleID, QStringLiteral("com.apple.Terminal"));
    EXPECT_EQ(target.pid, 42);
    EXPECT_EQ(target.appName, "Terminal");
    EXPECT_EQ(target.windowTitle, QStringLiteral("codex — ~/Dev"));
    EXPECT_EQ(target.category, aiChat);
    EXPECT_EQ(target.insertion, (InsertionContext{std::nullopt, true, ""}));

    // Without trust the title cannot be read and the window server offers none here, so the
    // terminal is no longer seen to run codex and falls back to its own row.
    ax->trusted = false;
    const DictationTarget untrusted = AppContext::capture(services(), {});
    EXPECT_EQ(untrusted.windowTitle, std::nullopt);
    EXPECT_EQ(untrusted.category, terminal);
}

// The desktop file the application in front was found by lists its categories.
TEST_F(CaptureTest, AnApplicationNoRowNamesIsKnownByItsDesktopEntry) {
    // The first capture has the right identifier but no path and gives other; adding the path
    // alone changes the answer to terminal. The categories are thus found by the desktop file and
    // not by the identifier.
    const QString desktopFile = "/usr/share/applications/lxterminal.desktop";
    bundles->categoriesByFile[desktopFile] = {"GTK", "System", "TerminalEmulator"};
    frontmost("lxterminal", "LXTerminal");
    EXPECT_EQ(AppContext::capture(services(), {}).category, other) << "no desktop file";
    workspace->frontmost->bundlePath = desktopFile;
    EXPECT_EQ(AppContext::capture(services(), {}).category, terminal);
}

// Browsers started while assistive technologies were off and terminals that draw their own
// window show no window to the accessibility service; the window server still has its title.
TEST_F(CaptureTest, AWindowOffTheAccessibilityServiceIsKnownByItsWindowServerTitle) {
    // An accessibleTitle left empty means the application shows no window to the accessibility
    // service, while serverTitle is what the window server reports for the window in front.
    struct Case {
        const char* label;
        QString bundleID;
        std::optional<QString> accessibleTitle;
        bool trusted;
        QString serverTitle;
        QString expectedTitle;
        AppCategory expected;
        pid_t pid = 42; // 0: the window names no process
    };
    // The fifth row is the one where both sources have a title: the service's "vim notes.txt"
    // wins, so kitty stays terminal although the server says "claude". Rows with process 0 show
    // that the server's title is used even when there is no process to ask about.
    const Case cases[] = {
        {"kitty running an agent", "kitty", {}, true, "claude", "claude", aiChat},
        {"Alacritty running an agent", "Alacritty", {}, true, "claude", "claude", aiChat},
        {"a browser's mail tab",
         "Chromium",
         {},
         true,
         "Inbox (3) - Gmail",
         "Inbox (3) - Gmail",
         email},
        {"the bus not answering",
         "google-chrome",
         {},
         false,
         "Inbox (3) - Gmail",
         "Inbox (3) - Gmail",
         email},
        {"the service's own title first", "kitty", "vim notes.txt", true, "claude", "vim notes.txt",
         terminal},
        {"a mail tab in a window that names no process",
         "Chromium",
         {},
         true,
         "Inbox (3) - Gmail",
         "Inbox (3) - Gmail",
         email,
         0},
        {"an agent in a terminal that names no process",
         "kitty",
         {},
         true,
         "claude",
         "claude",
         aiChat,
         0},
    };
    for (const auto& row : cases) {
        frontmost(row.bundleID, row.bundleID, row.pid);
        // Drops the application elements of the row before, whose focused window would otherwise
        // give its title to this row.
        ax->applications.clear();
        if (row.accessibleTitle) {
            auto window = ax->make(42);
            window->set(AccessibilityAttribute::title, *row.accessibleTitle);
            ax->app(42)->set(AccessibilityAttribute::focusedWindow,
                             AccessibilityValue(Platform::AccessibilityElementRef(window)));
        }
        ax->trusted = row.trusted;
        workspace->frontWindowTitle = row.serverTitle;
        const DictationTarget target = AppContext::capture(services(), {});
        EXPECT_EQ(target.windowTitle, row.expectedTitle) << row.label;
        EXPECT_EQ(target.category, row.expected) << row.label;
    }
}

// The focused field is reached from the system-wide element and not through an application, so its
// text is read even when nothing is in front and the name falls back to "Unknown app".
TEST_F(CaptureTest, NoFrontmostApplicationStillReadsTheField) {
    answersRanges("ab");
    caretAt(2);
    const DictationTarget target = AppContext::capture(services(), {});
    EXPECT_EQ(target.appName, "Unknown app");
    EXPECT_EQ(target.bundleID, std::nullopt);
    EXPECT_EQ(target.pid, std::nullopt);
    EXPECT_EQ(target.category, other);
    EXPECT_EQ(target.insertion, (InsertionContext{"b", true, "ab"}));
}

TEST_F(CaptureTest, TheTitleIsNotReadFromThisProcessOrAWrongType) {
    // Both sources are given a title for this process, so the missing title shows that neither of
    // them is used when the application in front is the one asking.
    frontmost("dev.example.self", "", pid_t(QCoreApplication::applicationPid()));
    auto window = ax->make();
    window->set(AccessibilityAttribute::title, QStringLiteral("Settings"));
    ax->app(pid_t(QCoreApplication::applicationPid()))
        ->set(AccessibilityAttribute::focusedWindow,
              AccessibilityValue(Platform::AccessibilityElementRef(window)));
    workspace->frontWindowTitle = QStringLiteral("Tavrin");
    DictationTarget target = AppContext::capture(services(), {});
    EXPECT_EQ(target.windowTitle, std::nullopt);
    EXPECT_EQ(target.appName, "Unknown app") << "an empty name";
    // Without this the second half would receive the window server's title, and the wrongly typed
    // window would go unnoticed.
    workspace->frontWindowTitle.reset();

    frontmost("dev.example.other", "Other");
    // A string where an element belongs must count as no window, giving no title rather than a
    // failed conversion.
    ax->app(42)->set(AccessibilityAttribute::focusedWindow,
                     QStringLiteral("a string, not an element"));
    EXPECT_EQ(AppContext::capture(services(), {}).windowTitle, std::nullopt);
}

// The accessibility reads leave this process out, so a field of its own that has the keys (the
// set-up's practice box) is read in place: a second dictation there follows the first with a
// space, as it does in any other application.
TEST_F(CaptureTest, AFieldOfThisProcessIsReadInPlace) {
    frontmost("tavrin", "Tavrin", pid_t(QCoreApplication::applicationPid()));
    // With the simulated focus failing, any text in the results can come only from the widgets
    // below.
    ax->systemWideElement->fail(AccessibilityAttribute::focusedUIElement,
                                AccessibilityError::noValue);
    QWidget window;
    auto* box = new QPlainTextEdit("First sentence.");
    auto* button = new QPushButton("Continue");
    // The layout hands both widgets to the window as children, so they are deleted with it and
    // need no owner of their own.
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    // A widget has the keys only while its window is active, so the rows cannot start before the
    // window system has granted that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Case {
        const char* label;
        QWidget* focus;
        int caret;
        InsertionContext expected;
    };
    // The text is 15 characters long, so a caret at 15 is at its end and the last 8 are
    // "entence.". In the button row the box has the same caret, and the unread result shows that
    // focus decides.
    const Case cases[] = {
        {"after the first sentence", box, 15, {".", true, "entence."}},
        {"inside a word", box, 3, {"r", true, "Fir"}},
        {"at the start", box, 0, {std::nullopt, true, ""}},
        {"a button has the keys", button, 15, {}},
    };
    for (const auto& row : cases) {
        // textCursor() returns a copy; moving it has no effect on the box until it is set back.
        QTextCursor caret = box->textCursor();
        caret.setPosition(row.caret);
        box->setTextCursor(caret);
        row.focus->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(AppContext::capture(services(), {}).insertion, row.expected) << row.label;
    }
    // Hiding the window takes the keys from its widgets, though the box still exists and holds its
    // text.
    window.hide();
    EXPECT_EQ(AppContext::capture(services(), {}).insertion, InsertionContext())
        << "no window has the keys";
}

} // namespace
