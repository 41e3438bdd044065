#include "Dictation/Paster.h"
#include "Platform/KeyCodes.h"
#include "QtPrinters.h"
#include "Runtime/SimSerialQueue.h"
#include "SimDesktop.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

namespace KeyCode = Platform::KeyCode;

using Platform::AccessibilityElementRef;
using Platform::AccessibilityValue;
using Platform::ClipboardItem;
using Platform::EventType;
using Platform::PasteShortcut;
using Platform::Sim::SimAXElement;
using TrailingKey = TextProcessor::TrailingKey;
namespace AccessibilityError = Platform::AccessibilityError;
namespace AccessibilityAttribute = Platform::AccessibilityAttribute;
namespace ClipboardType = Platform::ClipboardType;

constexpr pid_t editorPid = 42;

// An editor in front whose menu bar holds the system menu, its own menu, File and Edit; Edit
// has Copy and an enabled Paste bound to Command-V. The user's clipboard holds "before".
class PasterTest : public SimDesktop {
public:
    void SetUp() override {
        SimDesktop::SetUp();
        workspace->frontmost =
            Platform::RunningApplication{"com.example.editor", editorPid, "Editor", std::nullopt};
        app = ax->app(editorPid);
        ax->systemWideElement->set(AccessibilityAttribute::focusedApplication,
                                   AccessibilityValue(AccessibilityElementRef(app)));
        bar = ax->make(editorPid);
        app->set(AccessibilityAttribute::menuBar, AccessibilityValue(AccessibilityElementRef(bar)));
        menus.clear();
        for (const char* title : {"Apple", "Editor", "File", "Edit"})
            menus.push_back(addMenu(title));
        copy = addItem(menus[3], "C", 0);
        paste = addItem(menus[3], "V", 0);
        ClipboardItem previous;
        previous.setData(ClipboardType::string, "before");
        previous.setData("public.rtf", "{\\rtf before}");
        board->items = {previous};
    }

    // A menu-bar entry with its menu below it.
    std::shared_ptr<SimAXElement> addMenu(const char*) {
        auto title = ax->make(editorPid);
        auto menu = ax->make(editorPid);
        title->set(AccessibilityAttribute::children, QList<AccessibilityElementRef>{menu});
        menu->set(AccessibilityAttribute::children, QList<AccessibilityElementRef>{});
        QList<AccessibilityElementRef> entries =
            bar->attributes.value(AccessibilityAttribute::children)
                .as<QList<AccessibilityElementRef>>()
                .value_or(QList<AccessibilityElementRef>());
        entries.append(title);
        bar->set(AccessibilityAttribute::children, entries);
        return menu;
    }
    std::shared_ptr<SimAXElement> addItem(const std::shared_ptr<SimAXElement>& menu,
                                          const char* key, double modifiers) {
        auto item = ax->make(editorPid);
        item->set(AccessibilityAttribute::menuItemCmdChar, QString(key));
        item->set(AccessibilityAttribute::menuItemCmdModifiers, modifiers);
        item->set(AccessibilityAttribute::enabled, true);
        item->actions[AccessibilityAttribute::press] = AccessibilityError::success;
        auto items = menu->attributes.value(AccessibilityAttribute::children)
                         .as<QList<AccessibilityElementRef>>()
                         .value();
        items.append(item);
        menu->set(AccessibilityAttribute::children, items);
        return item;
    }

    // Paster keeps the user's copy past a test's end when no paste has given it back: the quit
    // that ends the program ends it.
    void TearDown() override {
        Paster::restoreNow();
        SimDesktop::TearDown();
    }

    // Runs a delivery to its end, the clock moving only as far as the delivery waits.
    Paster::Delivery deliver(const QString& text, bool restoreClipboard, bool thenKey) {
        auto done = std::make_shared<std::optional<Paster::Delivery>>();
        spawn(Paster::deliver(text, restoreClipboard, thenKey),
              [done](Outcome<Paster::Delivery> outcome) { *done = outcome.take(); });
        clock->runUntilIdle();
        while (!*done)
            clock->advance(0.001);
        return **done;
    }

    // The description of the last delivery's log line, or "failed" for the failure line.
    QString lastDelivery() {
        static const QRegularExpression sent("^paste sent #\\d+ \\((.*)\\)$");
        static const QRegularExpression failed("^paste #\\d+ failed: .*");
        const QStringList lines = logged();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (const auto match = sent.match(*line); match.hasMatch())
                return match.captured(1);
            if (failed.match(*line).hasMatch())
                return "failed";
        }
        return {};
    }
    QString clipboardText() { return board->stringForType(ClipboardType::string).value_or(""); }
    // Runs the virtual clock on to `when`.
    void runTo(double when) { clock->advance(when - clock->now()); }
    // What `read` answers goes from `before` to `after` at `at` on the virtual clock.
    template <typename T, typename Read>
    void expectChangeAt(double at, Read read, const T& before, const T& after, const char* name) {
        runTo(at - 0.005);
        EXPECT_EQ(read(), before) << name << ": too early";
        runTo(at + 0.005);
        EXPECT_EQ(read(), after) << name << ": too late";
    }
    // The application in front reads the pasted text at these times after `start`.
    void readsAt(double start, const std::vector<double>& times) {
        for (const double at : times) {
            runTo(start + at);
            board->lastRead = clock->now();
        }
    }
    std::vector<std::pair<EventType, std::uint16_t>> postedKeys() {
        std::vector<std::pair<EventType, std::uint16_t>> found;
        for (const auto& event : keys->posted)
            found.emplace_back(event.type, event.keyCode);
        return found;
    }
    const std::vector<std::pair<EventType, std::uint16_t>> commandV{
        {EventType::flagsChanged, KeyCode::leftCommand},
        {EventType::keyDown, KeyCode::v},
        {EventType::keyUp, KeyCode::v},
        {EventType::flagsChanged, KeyCode::leftCommand}};

    std::shared_ptr<SimAXElement> app, bar, copy, paste;
    std::vector<std::shared_ptr<SimAXElement>> menus;
};

TEST_F(PasterTest, ThePasteItemIsPressedAndTheClipboardComesBack) {
    const auto saved = board->items;
    EXPECT_EQ(deliver("dictated", true, false), Paster::Delivery::sent);
    EXPECT_EQ(paste->performed, std::vector<QString>{AccessibilityAttribute::press});
    EXPECT_TRUE(keys->posted.empty());
    EXPECT_EQ(lastDelivery(), "menu");
    EXPECT_EQ(clipboardText(), "dictated");
    EXPECT_EQ(board->items.first().dataForType(ClipboardType::transient), QByteArray());
    EXPECT_EQ(paste->timeoutsSet.back(), 0.1f) << "the press gets 0.1 s";
    EXPECT_EQ(ax->systemWideElement->currentTimeout(), 0.0f) << "the default is put back";
    clock->advance(1.4);
    EXPECT_EQ(clipboardText(), "dictated");
    clock->advance(0.2);
    EXPECT_EQ(board->items, saved);
    EXPECT_FALSE(Paster::lastPasteWasSlow());
}

TEST_F(PasterTest, EveryMenuSkipFallsBackToTheKeys) {
    struct Case {
        const char* label;
        std::function<void(PasterTest&)> arrange;
        bool thenKey;
        QString expected; // a description, or its beginning when it ends in "…"
    };
    const Case cases[] = {
        {"a key follows", [](PasterTest&) {}, true, "keys: a key follows"},
        {"Tavrin in front",
         [](PasterTest& t) {
             t.workspace->frontmost->processIdentifier = pid_t(QCoreApplication::applicationPid());
         },
         false, "keys: Tavrin is in front"},
        {"no app in front", [](PasterTest& t) { t.workspace->frontmost.reset(); }, false,
         "keys: no app in front"},
        {"greyed out", [](PasterTest& t) { t.paste->set(AccessibilityAttribute::enabled, false); },
         false, "keys: Paste is greyed out"},
        {"enabled unreadable",
         [](PasterTest& t) {
             t.paste->fail(AccessibilityAttribute::enabled, AccessibilityError::noValue);
         },
         false, "keys: couldn't read whether Paste is on"},
        {"enabled read error",
         [](PasterTest& t) {
             t.paste->fail(AccessibilityAttribute::enabled, AccessibilityError::failure);
         },
         false, "keys: couldn't read whether Paste is on, error -25200"},
        {"press refused",
         [](PasterTest& t) {
             t.paste->actions[AccessibilityAttribute::press] =
                 AccessibilityError::actionUnsupported;
         },
         false, "keys: press failed (-25206)"},
        {"only Command-Shift-V",
         [](PasterTest& t) { t.paste->set(AccessibilityAttribute::menuItemCmdModifiers, 1.0); },
         false, "keys: no Paste item, 4 menus, 0 ms"},
        {"another app has the keyboard",
         [](PasterTest& t) {
             t.ax->systemWideElement->set(
                 AccessibilityAttribute::focusedApplication,
                 AccessibilityValue(AccessibilityElementRef(t.ax->app(7))));
         },
         false, "keys: another app's window has the keyboard"},
        {"focused app without a process",
         [](PasterTest& t) {
             t.ax->systemWideElement->set(
                 AccessibilityAttribute::focusedApplication,
                 AccessibilityValue(AccessibilityElementRef(t.ax->make())));
         },
         false, "keys: couldn't tell which app has the keyboard"},
        {"focused app unreadable",
         [](PasterTest& t) {
             t.ax->systemWideElement->fail(AccessibilityAttribute::focusedApplication,
                                           AccessibilityError::cannotComplete);
         },
         false, "keys: couldn't read which app has the keyboard, timed out, 0 ms"},
        {"no menu bar",
         [](PasterTest& t) { t.app->attributes.remove(AccessibilityAttribute::menuBar); }, false,
         "keys: no app menus, 0 ms"},
        {"menu bar unreadable",
         [](PasterTest& t) {
             t.app->fail(AccessibilityAttribute::menuBar, AccessibilityError::invalidUIElement);
         },
         false, "keys: couldn't read the app's menus, error -25202, 0 ms"},
        {"a menu unreadable",
         [](PasterTest& t) {
             t.paste->set(AccessibilityAttribute::menuItemCmdChar, QStringLiteral("X"));
             t.menus[1]->fail(AccessibilityAttribute::children, AccessibilityError::failure);
         },
         false,
         "keys: no Paste item found, some menus couldn't be read, error -25200, 4 menus, 0 "
         "ms"},
        {"an app that exposes nothing",
         [](PasterTest& t) {
             t.ax->systemWideElement->attributes.remove(AccessibilityAttribute::focusedApplication);
             t.app->attributes.clear();
         },
         false, "keys: no app menus, 0 ms, the app in front gave no keyboard answer"},
    };
    for (const auto& row : cases) {
        TearDown();
        SetUp();
        row.arrange(*this);
        EXPECT_EQ(deliver("dictated", false, row.thenKey), Paster::Delivery::sent) << row.label;
        EXPECT_EQ(lastDelivery(), row.expected) << row.label;
        EXPECT_EQ(postedKeys(), commandV) << row.label;
        EXPECT_TRUE(paste->performed.empty() || QString(row.label) == "press refused") << row.label;
        for (const auto& event : keys->posted)
            EXPECT_EQ(event.sourceUserData, Paster::ownEventTag) << row.label;
    }
}

// The application's own Paste item is its way to paste, whatever keys it shows: pressed where it
// can be, else its keys are posted as it shows them. One that shows no keys this program presses
// (Emacs's Paste shows C-y, and Ctrl+V scrolls its buffer) leaves the way in doubt: no key goes
// out on a guess, and the text stays on the clipboard for the user, the user's copy not put back
// over it. An item named otherwise that does not show Ctrl+V is no Paste item.
TEST_F(PasterTest, ThePasteItemSaysHowTheApplicationPastes) {
    using Paster::Delivery;
    struct Case {
        const char* label;
        const char* name;
        std::optional<QString> key; // the key the Paste item shows, with Ctrl
        double shift;               // 1 with Shift beside Ctrl
        bool enabled;
        bool thenKey;
        Delivery expected;
        std::optional<PasteShortcut> keys; // the keys posted, if any
        QString line;                      // the description logged, or the line's reason
    };
    const Case cases[] = {
        {"no keys shown, pressed", "Paste", std::nullopt, 0, true, false, Delivery::sent,
         std::nullopt, "menu"},
        {"Ctrl+Y shown, pressed", "Paste", "Y", 0, true, false, Delivery::sent, std::nullopt,
         "menu"},
        {"no keys shown, greyed out", "Paste", std::nullopt, 0, false, false, Delivery::wayUnknown,
         std::nullopt, "Paste is greyed out"},
        {"Ctrl+Y shown, greyed out", "Paste", "Y", 0, false, false, Delivery::wayUnknown,
         std::nullopt, "Paste is greyed out"},
        {"no keys shown, a key follows", "Paste", std::nullopt, 0, true, true, Delivery::wayUnknown,
         std::nullopt, "a key follows"},
        {"a terminal's Ctrl+Shift+V, greyed out", "Paste", "V", 1, false, false, Delivery::sent,
         PasteShortcut::terminal, "keys: Paste is greyed out"},
        {"a terminal's Ctrl+Shift+V, a key follows", "Paste", "V", 1, true, true, Delivery::sent,
         PasteShortcut::terminal, "keys: a key follows"},
        {"Ctrl+V under a name in the user's language, a key follows", "Einf\u00fcgen", "V", 0, true,
         true, Delivery::sent, PasteShortcut::standard, "keys: a key follows"},
        {"another item with Ctrl+Shift+V", "Paste Special", "V", 1, true, false, Delivery::sent,
         PasteShortcut::standard, "keys: no Paste item, 4 menus, 0 ms"},
    };
    for (const auto& row : cases) {
        TearDown();
        SetUp();
        paste->set(AccessibilityAttribute::title, QString(row.name));
        paste->attributes.remove(AccessibilityAttribute::menuItemCmdChar);
        paste->attributes.remove(AccessibilityAttribute::menuItemCmdModifiers);
        if (row.key) {
            paste->set(AccessibilityAttribute::menuItemCmdChar, *row.key);
            paste->set(AccessibilityAttribute::menuItemCmdModifiers, row.shift);
        }
        paste->set(AccessibilityAttribute::enabled, row.enabled);
        const double start = clock->now();

        EXPECT_EQ(deliver("dictated", true, row.thenKey), row.expected) << row.label;
        const bool pressed = row.keys == std::nullopt && row.expected == Delivery::sent;
        EXPECT_EQ(paste->performed.size(), pressed ? 1u : 0u) << row.label;
        EXPECT_EQ(postedKeys(), row.keys ? commandV : decltype(commandV){}) << row.label;
        if (row.keys) {
            EXPECT_EQ(keys->shortcuts.back(), *row.keys) << row.label;
        }
        runTo(start + Paster::restoreReadLimit + 2);
        if (row.expected == Delivery::sent) {
            EXPECT_EQ(lastDelivery(), row.line) << row.label;
            EXPECT_EQ(clipboardText(), "before") << row.label;
        } else {
            const QRegularExpression line(
                "^paste #\\d+ not sent: " + QRegularExpression::escape(row.line) +
                ", and the app's Paste item shows no keys Tavrin "
                "presses; text left on the clipboard$");
            EXPECT_TRUE(line.match(logged().last()).hasMatch())
                << row.label << ": " << logged().last().toStdString();
            EXPECT_EQ(clipboardText(), "dictated") << row.label;
        }
    }
}

TEST_F(PasterTest, TheMenuPressWithoutAKeyboardAnswerIsSaidSo) {
    ax->systemWideElement->attributes.remove(AccessibilityAttribute::focusedApplication);
    deliver("dictated", false, false);
    EXPECT_EQ(lastDelivery(), "menu, the app in front gave no keyboard answer");
}

TEST_F(PasterTest, MenusAreSearchedThirdFirstAndNeverTheSystemMenu) {
    paste->set(AccessibilityAttribute::menuItemCmdChar, QStringLiteral("X"));
    for (const char* title : {"View", "Window"})
        menus.push_back(addMenu(title));
    deliver("dictated", false, false);
    const QList<AccessibilityElementRef> titles =
        bar->attributes.value(AccessibilityAttribute::children)
            .as<QList<AccessibilityElementRef>>()
            .value();
    std::vector<int> readOrder;
    for (const auto& [reader, attribute] : ax->readLog)
        for (int index = 0; index < titles.size(); ++index)
            if (titles[index].get() == reader)
                readOrder.push_back(index);
    EXPECT_EQ(readOrder, (std::vector<int>{3, 1, 2, 4, 5}));
    EXPECT_EQ(lastDelivery(), "keys: no Paste item, 6 menus, 0 ms");
}

TEST_F(PasterTest, ThreeMenusAreSearchedAtOneAndTwoOnly) {
    bar->set(AccessibilityAttribute::children,
             bar->attributes.value(AccessibilityAttribute::children)
                 .as<QList<AccessibilityElementRef>>()
                 .value()
                 .mid(0, 3));
    auto third = addItem(menus[2], "V", 0);
    auto* system =
        static_cast<SimAXElement*>(bar->attributes.value(AccessibilityAttribute::children)
                                       .as<QList<AccessibilityElementRef>>()
                                       ->at(0)
                                       .get());
    deliver("dictated", false, false);
    EXPECT_EQ(third->performed.size(), 1u);
    EXPECT_TRUE(system->reads.empty());
    EXPECT_EQ(lastDelivery(), "menu");
}

TEST_F(PasterTest, TheSearchClockEndsASlowSearchAndPostsTheKeys) {
    for (auto* element : {app.get(), bar.get(), menus[3].get(), copy.get(), paste.get()})
        element->answerSeconds = 0.0625;
    auto title = bar->attributes.value(AccessibilityAttribute::children)
                     .as<QList<AccessibilityElementRef>>()
                     ->at(3);
    static_cast<SimAXElement*>(title.get())->answerSeconds = 0.0625;
    deliver("dictated", false, false);
    EXPECT_EQ(lastDelivery(), "keys: out of time at menu 3, 300 ms");
    EXPECT_EQ(copy->timeoutsSet, std::vector<float>{0.05f}) << "only the time left";
    EXPECT_EQ(ax->systemWideElement->timeoutsSet, (std::vector<float>{0.1f, 0.0f}));
    EXPECT_TRUE(paste->performed.empty());
    EXPECT_EQ(postedKeys(), commandV);
}

TEST_F(PasterTest, ASlowPressPostsNothingAndKeepsTheText) {
    paste->actions[AccessibilityAttribute::press] = AccessibilityError::cannotComplete;
    EXPECT_EQ(deliver("dictated", true, false), Paster::Delivery::sent);
    EXPECT_TRUE(Paster::lastPasteWasSlow());
    EXPECT_EQ(lastDelivery(), "menu, slow");
    EXPECT_TRUE(keys->posted.empty());
    clock->advance(3);
    EXPECT_EQ(clipboardText(), "dictated");
}

TEST_F(PasterTest, ANewerCopyBySomeoneElseStays) {
    deliver("dictated", true, false);
    clock->advance(1.0);
    board->clearContents();
    board->setString("theirs", ClipboardType::string);
    clock->advance(1.0);
    EXPECT_EQ(clipboardText(), "theirs");
}

TEST_F(PasterTest, EveryItemComesBackWithTheTypesThatCouldBeRead) {
    ClipboardItem first = board->items.first();
    first.addUnreadableType("com.example.promised");
    ClipboardItem second;
    second.setData("public.png", "PNG");
    board->items = {first, second};
    deliver("dictated", true, false);
    clock->advance(1.5);
    ASSERT_EQ(board->items.size(), 2);
    EXPECT_EQ(board->items[0].types(), (QStringList{ClipboardType::string, "public.rtf"}));
    EXPECT_EQ(board->items[0].dataForType("public.rtf"), QByteArray("{\\rtf before}"));
    EXPECT_EQ(board->items[1], second);
}

TEST_F(PasterTest, AnEmptyClipboardIsEmptyAgainAfterThePaste) {
    board->items.clear();
    deliver("dictated", true, false);
    clock->advance(1.5);
    EXPECT_TRUE(board->items.isEmpty());
}

TEST_F(PasterTest, WithoutRestoreTheTextStays) {
    deliver("dictated", false, false);
    clock->advance(3);
    EXPECT_EQ(clipboardText(), "dictated");
}

// With keys to paste, the blank that joins the words to the text before the caret is typed, not
// pasted: a field may drop a blank that starts a paste. A Paste item pastes it with the words, and
// without trust nothing is typed.
TEST_F(PasterTest, AJoiningBlankIsTypedAheadOfPastedKeys) {
    deliver(" dictated", false, false);
    EXPECT_EQ(paste->performed.size(), 1u);
    EXPECT_TRUE(keys->posted.empty());
    EXPECT_EQ(clipboardText(), " dictated");

    board->setString("before", ClipboardType::string);
    menus[3]->set(AccessibilityAttribute::children, QList<AccessibilityElementRef>{});
    deliver(" dictated", true, false);
    std::vector<std::pair<EventType, std::uint16_t>> expected{{EventType::keyDown, KeyCode::space},
                                                              {EventType::keyUp, KeyCode::space}};
    expected.insert(expected.end(), commandV.begin(), commandV.end());
    EXPECT_EQ(postedKeys(), expected);
    for (const auto& event : keys->posted)
        EXPECT_EQ(event.sourceUserData, Paster::ownEventTag);
    EXPECT_EQ(clipboardText(), "dictated");
    board->lastRead = clock->now();
    clock->advance(3);
    EXPECT_EQ(clipboardText(), "before") << "the user's copy comes back";

    keys->posted.clear();
    ax->trusted = false;
    deliver(" dictated", false, false);
    EXPECT_TRUE(keys->posted.empty());
    EXPECT_EQ(clipboardText(), " dictated");
}

TEST_F(PasterTest, WithoutTrustOnlyTheClipboardChanges) {
    ax->trusted = false;
    const QStringList before = logged();
    EXPECT_EQ(deliver("dictated", true, false), Paster::Delivery::untrusted);
    EXPECT_EQ(clipboardText(), "dictated");
    EXPECT_TRUE(board->items.first().dataForType(ClipboardType::transient).has_value());
    EXPECT_TRUE(keys->posted.empty());
    EXPECT_TRUE(paste->performed.empty());
    EXPECT_EQ(logged(), before);
    clock->advance(3);
    EXPECT_EQ(clipboardText(), "dictated");
}

TEST_F(PasterTest, AKeystrokeThatCannotBePostedFailsAndLeavesTheText) {
    struct Case {
        const char* label;
        std::function<void(PasterTest&)> arrange;
    };
    const Case cases[] = {
        {"posting refused",
         [](PasterTest& t) {
             t.keys->postFails = true;
         }},
        {"an event cannot be made",
         [](PasterTest& t) {
             t.keys->unbuildable.insert(KeyCode::v);
         }},
    };
    for (const auto& row : cases) {
        TearDown();
        SetUp();
        row.arrange(*this);
        EXPECT_EQ(deliver("dictated", true, true), Paster::Delivery::failed) << row.label;
        const QString line = logged().last();
        EXPECT_TRUE(
            QRegularExpression("^paste #\\d+ failed: couldn't build Ctrl\\+V, text left on the "
                               "clipboard \\(menu skipped: a key follows\\)$")
                .match(line)
                .hasMatch())
            << line.toStdString();
        clock->advance(3);
        EXPECT_EQ(clipboardText(), "dictated") << row.label << ": the restore wiped the text";
    }
}

// Without a Paste item to say how it pastes, a terminal pastes with its own shortcut whether a
// row names it or only its desktop entry's categories say what it is; a default xterm has no
// paste key but Shift+Insert, and the rxvt family pastes as xterm does, although its desktop
// entry files it as a terminal.
TEST_F(PasterTest, EachApplicationGetsItsOwnPasteKeys) {
    app->attributes.remove(AccessibilityAttribute::menuBar);
    const QString lxterminal = "/usr/share/applications/lxterminal.desktop";
    bundles->categoriesByFile[lxterminal] = {"GTK", "System", "TerminalEmulator"};
    const QString rxvt = "/usr/share/applications/rxvt-unicode.desktop";
    bundles->categoriesByFile[rxvt] = {"Utility", "TerminalEmulator"};
    struct Case {
        QString bundleID;
        std::optional<QString> bundlePath;
        PasteShortcut expected;
        QString keys;
    };
    const Case cases[] = {
        {"org.xfce.mousepad", std::nullopt, PasteShortcut::standard, "Ctrl+V"},
        {"com.apple.Terminal", std::nullopt, PasteShortcut::terminal, "Ctrl+Shift+V"},
        {"lxterminal", lxterminal, PasteShortcut::terminal, "Ctrl+Shift+V"},
        {"debian-xterm", std::nullopt, PasteShortcut::primarySelection, "Shift+Insert"},
        {"XTerm", std::nullopt, PasteShortcut::primarySelection, "Shift+Insert"},
        {"UXTerm", std::nullopt, PasteShortcut::primarySelection, "Shift+Insert"},
        {"rxvt-unicode", rxvt, PasteShortcut::primarySelection, "Shift+Insert"},
        {"URxvt", std::nullopt, PasteShortcut::primarySelection, "Shift+Insert"},
    };
    for (const auto& row : cases) {
        workspace->frontmost->bundleIdentifier = row.bundleID;
        workspace->frontmost->bundlePath = row.bundlePath;
        deliver("ls", false, true);
        EXPECT_EQ(keys->shortcuts.back(), row.expected) << row.bundleID.toStdString();
        EXPECT_EQ(Paster::pasteKeys(Paster::pasteShortcutForFront()), row.keys)
            << row.bundleID.toStdString();
    }
    workspace->frontmost.reset();
    EXPECT_EQ(Paster::pasteShortcutForFront(), PasteShortcut::standard);
}

// An xterm pastes the primary selection: it is filled beside the clipboard and put back as the
// clipboard is, once the xterm has read it, to what the user had selected or to nothing.
TEST_F(PasterTest, AnXtermGetsThePrimarySelectionFilledAndPutBack) {
    workspace->frontmost->bundleIdentifier = "debian-xterm";
    app->attributes.remove(AccessibilityAttribute::menuBar); // an xterm shows none on the bus
    struct Case {
        const char* name;
        std::optional<QString> selected; // the user's selection before the paste
        std::vector<double> readsAt;     // seconds after the paste
        double restoredAt;
        bool selectsMeanwhile = false;
    };
    const Case cases[] = {
        {"a selection, read at once", "selected before", {0.03}, 1.5},
        {"nothing selected", std::nullopt, {0.03}, 1.5},
        {"read late", "selected before", {2.305}, 2.36},
        {"never read", "selected before", {}, 5.0},
        {"the user selects something meanwhile", "selected before", {0.03}, 1.5, true},
    };
    for (const auto& row : cases) {
        selection->clearContents();
        if (row.selected)
            selection->setString(*row.selected, ClipboardType::string);
        const auto savedSelection = selection->items;
        board->clearContents();
        board->setString("before", ClipboardType::string);
        ASSERT_EQ(deliver("dictated", true, true), Paster::Delivery::sent) << row.name;
        EXPECT_EQ(selection->stringForType(ClipboardType::string), "dictated") << row.name;
        EXPECT_EQ(clipboardText(), "dictated") << row.name;
        // The xterm reads the selection; the clipboard, which it never asks for, is not waited on.
        selection->lastRead.reset();
        board->lastRead.reset();
        const double start = clock->now();
        for (const double at : row.readsAt) {
            runTo(start + at);
            selection->lastRead = clock->now();
        }
        if (row.selectsMeanwhile) {
            selection->clearContents();
            selection->setString("selected meanwhile", ClipboardType::string);
        }
        expectChangeAt(
            start + row.restoredAt, [&] { return clipboardText(); }, QString("dictated"),
            QString("before"), row.name);
        if (row.selectsMeanwhile)
            EXPECT_EQ(selection->stringForType(ClipboardType::string), "selected meanwhile");
        else
            EXPECT_EQ(selection->items, savedSelection) << row.name;
    }
    EXPECT_EQ(keys->shortcuts,
              std::vector<PasteShortcut>(std::size(cases), PasteShortcut::primarySelection));
    board->lastRead = selection->lastRead = Platform::readLongAgo;
}

// A quit puts the primary selection back with the clipboard, after the xterm has had until a
// trailing key's limit to read it; the Return after a paste waits for that read too.
TEST_F(PasterTest, AnXtermsSelectionIsWaitedForByAReturnAndPutBackAtAQuit) {
    workspace->frontmost->bundleIdentifier = "XTerm";
    app->attributes.remove(AccessibilityAttribute::menuBar); // an xterm shows none on the bus
    selection->setString("selected before", ClipboardType::string);
    deliver("ls", true, true);
    selection->lastRead.reset();
    Paster::press(TrailingKey::enter, true);
    const double start = clock->now();
    runTo(start + 0.3);
    EXPECT_EQ(keys->posted.size(), 4u) << "the Return went out before the xterm read the text";
    selection->lastRead = clock->now();
    runTo(start + 0.365);
    EXPECT_EQ(keys->posted.size(), 6u);
    Paster::restoreNow();
    EXPECT_EQ(selection->stringForType(ClipboardType::string), "selected before");
    EXPECT_EQ(clipboardText(), "before");
    ASSERT_EQ(selection->serves.size(), 1u) << "the quit serves the selection's reads";
    EXPECT_NEAR(selection->serves[0], 0.635, 1e-6);
    runTo(clock->now() + 10);
    EXPECT_EQ(selection->stringForType(ClipboardType::string), "selected before")
        << "nothing changes later";
    selection->lastRead = Platform::readLongAgo;
}

TEST_F(PasterTest, TheCommandVEventsAreTaggedAndShaped) {
    const auto events = Paster::commandVEvents(nullptr);
    ASSERT_EQ(events.size(), 4u);
    const std::uint64_t down = 0x100008;
    EXPECT_EQ(events[0], (Platform::KeyEvent{EventType::flagsChanged, KeyCode::leftCommand, down,
                                             Paster::ownEventTag}));
    EXPECT_EQ(events[1],
              (Platform::KeyEvent{EventType::keyDown, KeyCode::v, down, Paster::ownEventTag}));
    EXPECT_EQ(events[2],
              (Platform::KeyEvent{EventType::keyUp, KeyCode::v, down, Paster::ownEventTag}));
    EXPECT_EQ(events[3], (Platform::KeyEvent{EventType::flagsChanged, KeyCode::leftCommand, 0,
                                             Paster::ownEventTag}));
    keys->unbuildable.insert(KeyCode::leftCommand);
    EXPECT_EQ(Paster::commandVEvents(nullptr).size(), 2u)
        << "events that cannot be made are left out";
}

TEST_F(PasterTest, ATrailingKeyWaitsForThePasteOnly) {
    struct Case {
        TrailingKey key;
        bool afterPaste;
        std::uint16_t keyCode;
        double wait;
    };
    for (const Case& row : {Case{TrailingKey::tab, true, KeyCode::tab, 0.12},
                            Case{TrailingKey::enter, false, KeyCode::returnKey, 0}}) {
        keys->posted.clear();
        keys->sessionFlags = Platform::EventFlag::shift;
        Paster::press(row.key, row.afterPaste);
        if (row.wait > 0) {
            clock->advance(row.wait - 0.01);
            EXPECT_TRUE(keys->posted.empty());
        }
        clock->advance(0.01);
        clock->runUntilIdle();
        ASSERT_EQ(keys->posted.size(), 2u);
        EXPECT_EQ(keys->posted[0], (Platform::KeyEvent{EventType::keyDown, row.keyCode, 0, 0}));
        EXPECT_EQ(keys->posted[1], (Platform::KeyEvent{EventType::keyUp, row.keyCode, 0, 0}));
    }
}

// On X11 the pasted text travels only when the application in front asks for it: a Return
// before that would send the line without the text.
TEST_F(PasterTest, AReturnAfterAPasteWaitsUntilTheTextIsRead) {
    struct Case {
        const char* name;
        std::vector<double> readsAt; // seconds after the paste
        double pressedAt;
    };
    const std::vector<Case> cases{
        {"read well before the pause ends", {0.03}, 0.12},
        {"read just before the pause ends: the reads settle first", {0.105}, 0.16},
        {"read late: the first look once the reads have settled", {0.305}, 0.36},
        {"read twice: the second read starts the settling again", {0.305, 0.325}, 0.38},
        {"never read: the Return goes out at the limit", {}, 1.0},
    };
    for (const Case& row : cases) {
        deliver("ls", false, true);
        keys->posted.clear();
        board->lastRead.reset();
        Paster::press(TrailingKey::enter, true);
        const double start = clock->now();
        readsAt(start, row.readsAt);
        expectChangeAt(
            start + row.pressedAt, [&] { return keys->posted.size(); }, std::size_t(0),
            std::size_t(2), row.name);
        clock->advance(2);
    }
    board->lastRead = Platform::readLongAgo;
}

// The event loop stops at a quit: a delivery still waiting for the application to read its text
// ends with the quit instead of staying suspended, and says nothing of a text not taken.
TEST_F(PasterTest, AQuitEndsADeliveryStillWaitingForItsRead) {
    workspace->frontWindow = 70;
    board->asks.emplace();
    auto done = std::make_shared<std::optional<Paster::Delivery>>();
    spawn(Paster::deliver("dictated", true, false),
          [done](Outcome<Paster::Delivery> outcome) { *done = outcome.take(); });
    runTo(clock->now() + 1);
    ASSERT_FALSE(*done) << "the delivery waits for the application to read";
    Paster::restoreNow();
    clock->runUntilIdle();
    ASSERT_TRUE(*done) << "the quit left the delivery waiting";
    EXPECT_EQ(**done, Paster::Delivery::sent);
    EXPECT_FALSE(logged().join('\n').contains("not taken"));
}

// A quit runs no timer afterwards, and the clipboard it leaves is what a clipboard manager keeps:
// a put-back still waiting happens at once, after the application pasted into has had until a
// trailing key's limit to read the text.
TEST_F(PasterTest, AQuitPutsTheClipboardBackAtOnce) {
    struct Case {
        const char* name;
        double quitAt; // seconds after the paste
        std::optional<double> lastRead;
        bool copiedMeanwhile;
        QString expected;
        std::vector<double> served;
    };
    const std::vector<Case> cases{
        {"read", 0.5, 0.0, false, "before", {0.5}},
        {"not read yet: served for the rest of the read limit",
         0.25,
         std::nullopt,
         false,
         "before",
         {0.75}},
        {"not read, past the read limit", 1.25, std::nullopt, false, "before", {}},
        {"someone copied since", 0.5, 0.0, true, "theirs", {0.5}},
    };
    for (const Case& row : cases) {
        deliver("dictated", true, true);
        board->lastRead = row.lastRead;
        board->serves.clear();
        if (row.copiedMeanwhile) {
            board->clearContents();
            board->setString("theirs", ClipboardType::string);
        }
        runTo(clock->now() + row.quitAt);
        Paster::restoreNow();
        EXPECT_EQ(clipboardText(), row.expected) << row.name;
        ASSERT_EQ(board->serves.size(), row.served.size()) << row.name;
        for (std::size_t serve = 0; serve < row.served.size(); ++serve)
            EXPECT_NEAR(board->serves[serve], row.served[serve], 1e-6) << row.name;
        runTo(clock->now() + 10);
        EXPECT_EQ(clipboardText(), row.expected) << row.name << ": nothing changes later";
        board->clearContents();
        board->setString("before", ClipboardType::string);
    }
    board->lastRead = Platform::readLongAgo;
}

// Put back before the application in front has asked for the text, the user's own clipboard
// would be pasted in its place.
TEST_F(PasterTest, TheClipboardComesBackOnceThePasteIsRead) {
    struct Case {
        const char* name;
        std::vector<double> readsAt; // seconds after the paste
        double restoredAt;
    };
    const std::vector<Case> cases{
        {"read at once", {0.03}, 1.5},
        {"read late: the first look once the reads have settled", {2.305}, 2.36},
        {"never read: back at the limit", {}, 5.0},
    };
    for (const Case& row : cases) {
        deliver("dictated", true, true);
        board->lastRead.reset();
        const double start = clock->now();
        readsAt(start, row.readsAt);
        expectChangeAt(
            start + row.restoredAt, [&] { return clipboardText(); }, QString("dictated"),
            QString("before"), row.name);
    }
    board->lastRead = Platform::readLongAgo;
}

// An application that watches the clipboard asks its new owner what it holds, and drops paste
// keys that come before it knows; most applications never ask. The keys wait for the ask of the
// application in front (window 70), at most until askLimit after the text went onto the
// clipboard; another application's ask (a clipboard manager's) is no reason to go.
TEST_F(PasterTest, ThePasteKeysWaitUntilTheApplicationInFrontHasAskedWhatTheClipboardHolds) {
    using Ask = Platform::Sim::SimClipboard::Ask;
    struct Case {
        const char* name;
        std::vector<Ask> asks; // seconds after the text went onto the clipboard
        double keysAt;
        bool ownWindow = false;
    };
    const Case cases[] = {
        {"asks for the formats", {{0.034, 70}}, 0.034},
        {"asks for the text itself", {{0.061, 70, true}}, 0.061},
        {"never asks", {}, Paster::askLimit},
        {"only another application asks", {{0.012, 99, true}}, Paster::askLimit},
        {"asks too late", {{0.4, 70}}, Paster::askLimit},
        {"this process in front: its fields read in place", {}, 0, true},
    };
    for (const Case& row : cases) {
        workspace->frontWindow = 70;
        workspace->frontmost->processIdentifier =
            row.ownWindow ? pid_t(QCoreApplication::applicationPid()) : editorPid;
        keys->posted.clear();
        const double start = clock->now();
        board->asks.emplace();
        for (const Ask& ask : row.asks)
            board->asks->push_back({start + ask.at, ask.window, ask.data});
        spawn(Paster::deliver("ls", false, true));
        if (row.keysAt > 0) {
            runTo(start + row.keysAt - 0.002);
            EXPECT_TRUE(keys->posted.empty()) << row.name << ": the keys went too early";
        }
        runTo(start + row.keysAt + Paster::askPoll + 0.002);
        EXPECT_EQ(postedKeys(), commandV) << row.name << ": the keys went too late";
        // The delivery ends once the time for the application to read the text has passed.
        runTo(clock->now() + Paster::restoreReadLimit + 1);
    }
}

// A paste the application in front never asked for went nowhere: the user's clipboard does not
// come back over the text, which waits there to be pasted by hand. An ask for the formats alone,
// one before the keys and another application's read are no sign of a paste.
TEST_F(PasterTest, TextTheApplicationInFrontNeverAskedForStaysOnTheClipboard) {
    using Ask = Platform::Sim::SimClipboard::Ask;
    using Paster::Delivery;
    // Unless something asks before them, the keys go at askLimit; the menu is pressed at once.
    const double keys = Paster::askLimit;
    struct Case {
        const char* name;
        bool menu;
        std::vector<Ask> asks; // seconds after the text went onto the clipboard
        Delivery expected;
    };
    const Case cases[] = {
        {"the text is read after the keys", false, {{keys + 0.02, 70, true}}, Delivery::sent},
        {"the text is read after the menu press", true, {{0.02, 70, true}}, Delivery::sent},
        {"read just within the limit",
         false,
         {{keys + Paster::restoreReadLimit - 0.01, 70, true}},
         Delivery::sent},
        {"nothing asks", false, {}, Delivery::notTaken},
        {"nothing asks after the menu press", true, {}, Delivery::notTaken},
        {"only the formats are asked for", false, {{keys + 0.02, 70}}, Delivery::notTaken},
        {"only another application reads it", false, {{keys + 0.02, 99, true}}, Delivery::notTaken},
        {"read only before the keys", false, {{0.3 * keys, 70, true}}, Delivery::notTaken},
        {"read after the limit",
         false,
         {{keys + Paster::restoreReadLimit + 0.05, 70, true}},
         Delivery::notTaken},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        workspace->frontWindow = 70;
        if (!row.menu)
            paste->set(AccessibilityAttribute::menuItemCmdChar, QStringLiteral("X"));
        const double start = clock->now();
        board->asks.emplace();
        for (const Ask& ask : row.asks)
            board->asks->push_back({start + ask.at, ask.window, ask.data});
        EXPECT_EQ(deliver("dictated", true, false), row.expected) << row.name;
        runTo(start + keys + Paster::restoreReadLimit + 1);
        const bool taken = row.expected == Delivery::sent;
        EXPECT_EQ(clipboardText(), taken ? "before" : "dictated") << row.name;
        EXPECT_EQ(logged()
                      .filter(QRegularExpression("^paste #\\d+ not taken: the app in front "
                                                 "didn't ask for the text within 5 s, text "
                                                 "left on the clipboard$"))
                      .size(),
                  taken ? 0 : 1)
            << row.name;
        // A text read after the limit still lands: its put-back ends before the next row.
        runTo(clock->now() + Paster::restoreDelay + Paster::restoreReadLimit);
    }
}

// An application busy for longer than the wait reads the paste once it answers again: the text
// it was left on the clipboard for has landed, and the user's copy, kept all along, comes back
// after that read as after any paste. Until then the text waits there, unless the user copies
// something else, which stays.
TEST_F(PasterTest, ATextReadLateLandsAndTheUsersCopyComesBackAfterTheRead) {
    struct Case {
        const char* name;
        std::optional<double> readAt; // seconds after the paste
        std::optional<double> userCopiesAt;
        QString kept; // what the clipboard holds long after
    };
    const Case cases[] = {
        {"read 7 s after the paste", 7.0, std::nullopt, "before"},
        {"read a minute after the paste", 60.0, std::nullopt, "before"},
        {"never read", std::nullopt, std::nullopt, "dictated"},
        {"the user copies before the limit", 7.0, 3.0, "theirs"},
        {"the user copies after the limit", 7.0, 6.0, "theirs"},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        workspace->frontWindow = 70;
        const double start = clock->now();
        board->asks.emplace();
        if (row.readAt)
            board->asks->push_back({start + *row.readAt, 70, true});
        const auto copies = [&](double at) {
            if (row.userCopiesAt && clock->now() < start + *row.userCopiesAt &&
                start + *row.userCopiesAt <= at) {
                runTo(start + *row.userCopiesAt);
                board->clearContents();
                board->setString("theirs", ClipboardType::string);
            }
            runTo(at);
        };
        auto done = std::make_shared<std::optional<Paster::Delivery>>();
        spawn(Paster::deliver("dictated", true, false),
              [done](Outcome<Paster::Delivery> outcome) { *done = outcome.take(); });
        copies(start + Paster::restoreReadLimit + 0.01);
        EXPECT_EQ(*done, Paster::Delivery::notTaken) << row.name;
        const double lands = row.readAt.value_or(120);
        copies(start + lands + Paster::restoreDelay - 0.01);
        EXPECT_EQ(clipboardText(), row.userCopiesAt ? "theirs" : "dictated")
            << row.name << ": back before the text was read";
        copies(start + lands + Paster::restoreDelay + Paster::latePoll + 0.01);
        EXPECT_EQ(clipboardText(), row.kept) << row.name;
        const bool late = row.readAt && !row.userCopiesAt;
        EXPECT_EQ(logged()
                      .filter(QRegularExpression("^paste #\\d+ landed late: the app it went "
                                                 "to read the text \\d+\\.\\d s after "
                                                 "the paste$"))
                      .size(),
                  late ? 1 : 0)
            << row.name;
    }
}

// Words of a later dictation go onto the clipboard while an earlier one's still wait there, to be
// read, to be given back, or left for the user: what comes back after the later paste is the
// user's own copy, never the earlier dictation's words; a copy the user made between the two is
// theirs, and it is what comes back.
TEST_F(PasterTest, ALaterPasteGivesBackTheUsersCopyNeverAnEarlierDictation) {
    struct Case {
        const char* name;
        std::vector<double> firstReadAt; // seconds after the first paste's keys
        double secondAt;                 // seconds after the first
        std::function<void(PasterTest&)> between;
        QString expected;
        bool firstFails = false;
    };
    const Case cases[] = {
        {"the first still waits to be read", {}, 2.0, {}, "before"},
        {"the first was not taken", {}, 6.0, {}, "before"},
        {"the first was read and waits to be given back", {0.03}, 1.0, {}, "before"},
        {"the first's keys could not be posted",
         {},
         1.0,
         [](PasterTest& t) { t.keys->postFails = false; },
         "before",
         true},
        {"a text left on the clipboard between them",
         {},
         6.0,
         [](PasterTest&) { Paster::leaveOnClipboard("left for the user"); },
         "before"},
        {"the user copied between them",
         {},
         6.0,
         [](PasterTest& t) {
             t.board->clearContents();
             t.board->setString("theirs", ClipboardType::string);
         },
         "theirs"},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        workspace->frontWindow = 70;
        board->asks.emplace();
        keys->postFails = row.firstFails;
        paste->set(AccessibilityAttribute::menuItemCmdChar, QStringLiteral("X"));
        const double first = clock->now();
        for (const double at : row.firstReadAt)
            board->asks->push_back({first + Paster::askLimit + at, 70, true});
        spawn(Paster::deliver("first", true, false));
        runTo(first + row.secondAt);
        if (row.between)
            row.between(*this);
        const double second = clock->now();
        board->asks->push_back({second + Paster::askLimit + 0.02, 70, true});
        spawn(Paster::deliver("second", true, false));
        runTo(second + Paster::askLimit + Paster::restoreDelay - 0.01);
        EXPECT_EQ(clipboardText(), "second") << row.name;
        runTo(second + Paster::askLimit + Paster::restoreDelay + 0.05);
        EXPECT_EQ(clipboardText(), row.expected) << row.name;
        runTo(clock->now() + 10);
        EXPECT_EQ(clipboardText(), row.expected) << row.name << ": nothing changes later";
    }
}

// The menu search waits on another application: it runs beside the main thread, which meanwhile
// serves the text already on the clipboard to whoever asks for it.
TEST_F(PasterTest, TheMenuSearchRunsBesideTheMainThread) {
    std::vector<Runtime::Sim::ManualSerialQueue*> held;
    Runtime::setSerialQueueFactory([&held](const QString&) {
        auto queue = std::make_unique<Runtime::Sim::ManualSerialQueue>();
        held.push_back(queue.get());
        return queue;
    });
    std::optional<Paster::Delivery> done;
    spawn(Paster::deliver("dictated", false, false),
          [&done](Outcome<Paster::Delivery> outcome) { done = outcome.take(); });
    clock->runUntilIdle();
    EXPECT_EQ(clipboardText(), "dictated");
    EXPECT_TRUE(ax->readLog.empty()) << "the search ran on the main thread";
    EXPECT_FALSE(done);
    ASSERT_EQ(held.size(), 1u);
    while (held.front()->runNext()) {
    }
    clock->runUntilIdle();
    EXPECT_EQ(paste->performed, std::vector<QString>{AccessibilityAttribute::press});
    EXPECT_EQ(done, Paster::Delivery::sent);
    Runtime::setSerialQueueFactory(nullptr);
}

} // namespace
