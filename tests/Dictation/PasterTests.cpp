#include "Dictation/Paster.h"
#include "Platform/KeyCodes.h"
#include "Platform/Sim/SimProcesses.h"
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
        paster = std::make_unique<Paster>(
            Paster::Services{*board, *selection, *keys, *workspace, *ax, processes, *bundles});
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
        paster->restoreNow();
        // The waits a test left under way end on the virtual clock rather than being left
        // suspended when it goes.
        clock->advance(Paster::turnLimit + Paster::restoreReadLimit);
        paster.reset();
        SimDesktop::TearDown();
    }

    // Runs a delivery to its end, the clock moving only as far as the delivery waits.
    Paster::Delivery deliver(const QString& text, bool restoreClipboard) {
        auto done = std::make_shared<std::optional<Paster::Delivery>>();
        spawn(paster->deliver(text, restoreClipboard),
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
    const std::vector<std::pair<EventType, std::uint16_t>> controlV{
        {EventType::flagsChanged, KeyCode::leftControl},
        {EventType::keyDown, KeyCode::v},
        {EventType::keyUp, KeyCode::v},
        {EventType::flagsChanged, KeyCode::leftControl}};
    // The chords posted: none, or the keys of one paste shortcut.
    static std::vector<Platform::KeyChord> chords(std::optional<PasteShortcut> shortcut) {
        if (!shortcut)
            return {};
        return {Platform::chordOf(*shortcut)};
    }

    // The Paste item shows no keys, as Emacs's shows C-y: it is pressed.
    void pasteShowsNoKeys() {
        paste->set(AccessibilityAttribute::title, QStringLiteral("Paste"));
        paste->attributes.remove(AccessibilityAttribute::menuItemCmdChar);
        paste->attributes.remove(AccessibilityAttribute::menuItemCmdModifiers);
    }
    // The object with the keys: of `role`, holding `characters`.
    std::shared_ptr<SimAXElement> focus(const QString& role, std::optional<double> characters) {
        auto field = ax->make(editorPid);
        field->set(AccessibilityAttribute::role, role);
        if (characters)
            field->set(AccessibilityAttribute::numberOfCharacters, *characters);
        ax->systemWideElement->set(AccessibilityAttribute::focusedUIElement,
                                   AccessibilityValue(AccessibilityElementRef(field)));
        return field;
    }

    Platform::Sim::SimProcesses processes;
    std::unique_ptr<Paster> paster;
    std::shared_ptr<SimAXElement> app, bar, copy, paste;
    std::vector<std::shared_ptr<SimAXElement>> menus;
};

// Keys go where the focus is: the keys the application's Paste item shows are posted, and the
// item, which acts where its application chooses, is not pressed.
TEST_F(PasterTest, TheKeysThePasteItemShowsArePostedAndTheClipboardComesBack) {
    const auto saved = board->items;
    EXPECT_EQ(deliver("dictated", true), Paster::Delivery::sent);
    EXPECT_TRUE(paste->performed.empty());
    EXPECT_EQ(postedKeys(), controlV);
    EXPECT_EQ(lastDelivery(), "keys: its Paste shows Ctrl+V");
    EXPECT_EQ(clipboardText(), "dictated");
    EXPECT_EQ(board->items.first().dataForType(ClipboardType::transient), QByteArray());
    EXPECT_EQ(ax->systemWideElement->currentTimeout(), 0.0f) << "the default is put back";
    clock->advance(1.4);
    EXPECT_EQ(clipboardText(), "dictated");
    clock->advance(0.2);
    EXPECT_EQ(board->items, saved);
    EXPECT_FALSE(paster->lastPasteWasSlow());
}

TEST_F(PasterTest, EveryMenuSkipFallsBackToTheKeys) {
    struct Case {
        const char* label;
        std::function<void(PasterTest&)> arrange;
        QString expected; // a description
    };
    const Case cases[] = {
        {"Tavrin in front",
         [](PasterTest& t) {
             t.workspace->frontmost->processIdentifier = pid_t(QCoreApplication::applicationPid());
         },
         "keys: Tavrin is in front"},
        {"no app in front", [](PasterTest& t) { t.workspace->frontmost.reset(); },
         "keys: no app in front"},
        {"only Command-Shift-V",
         [](PasterTest& t) { t.paste->set(AccessibilityAttribute::menuItemCmdModifiers, 1.0); },
         "keys: no Paste item, 4 menus, 0 ms"},
        {"another app has the keyboard",
         [](PasterTest& t) {
             t.ax->systemWideElement->set(
                 AccessibilityAttribute::focusedApplication,
                 AccessibilityValue(AccessibilityElementRef(t.ax->app(7))));
         },
         "keys: another app's window has the keyboard"},
        {"focused app without a process",
         [](PasterTest& t) {
             t.ax->systemWideElement->set(
                 AccessibilityAttribute::focusedApplication,
                 AccessibilityValue(AccessibilityElementRef(t.ax->make())));
         },
         "keys: couldn't tell which app has the keyboard"},
        {"focused app unreadable",
         [](PasterTest& t) {
             t.ax->systemWideElement->fail(AccessibilityAttribute::focusedApplication,
                                           AccessibilityError::cannotComplete);
         },
         "keys: couldn't read which app has the keyboard, timed out, 0 ms"},
        {"no menu bar",
         [](PasterTest& t) { t.app->attributes.remove(AccessibilityAttribute::menuBar); },
         "keys: no app menus, 0 ms"},
        {"menu bar unreadable",
         [](PasterTest& t) {
             t.app->fail(AccessibilityAttribute::menuBar, AccessibilityError::invalidUIElement);
         },
         "keys: couldn't read the app's menus, error -25202, 0 ms"},
        {"a menu unreadable",
         [](PasterTest& t) {
             t.paste->set(AccessibilityAttribute::menuItemCmdChar, QStringLiteral("X"));
             t.menus[1]->fail(AccessibilityAttribute::children, AccessibilityError::failure);
         },
         "keys: no Paste item found, some menus couldn't be read, error -25200, 4 menus, 0 "
         "ms"},
        {"an app that exposes nothing",
         [](PasterTest& t) {
             t.ax->systemWideElement->attributes.remove(AccessibilityAttribute::focusedApplication);
             t.app->attributes.clear();
         },
         "keys: no app menus, 0 ms, the app in front gave no keyboard answer"},
    };
    for (const auto& row : cases) {
        TearDown();
        SetUp();
        row.arrange(*this);
        EXPECT_EQ(deliver("dictated", false), Paster::Delivery::sent) << row.label;
        EXPECT_EQ(lastDelivery(), row.expected) << row.label;
        EXPECT_EQ(postedKeys(), controlV) << row.label;
        EXPECT_TRUE(paste->performed.empty()) << row.label;
        for (const auto& event : keys->posted)
            EXPECT_EQ(event.sourceUserData, Paster::ownEventTag) << row.label;
    }
}

// The application's keys for Paste are its way to paste, as its Paste item shows them. An item
// that shows none this program presses (Emacs's shows C-y, and Ctrl+V scrolls its buffer) is
// pressed where it can be; where it cannot, no key goes out on a guess, and the text stays on
// the clipboard for the user, the user's copy not put back over it. An item named otherwise that
// does not show Ctrl+V is no Paste item.
TEST_F(PasterTest, ThePasteItemSaysHowTheApplicationPastes) {
    using Delivery = Paster::Delivery;
    struct Case {
        const char* label;
        const char* name;
        std::optional<QString> key; // the key the Paste item shows, with Ctrl
        double shift;               // 1 with Shift beside Ctrl
        std::function<void(SimAXElement&)> state;
        Delivery expected;
        std::optional<PasteShortcut> keys; // the keys posted, if any
        QString line;                      // the description logged, or the line's reason
    };
    const auto on = [](SimAXElement& item) {
        item.set(AccessibilityAttribute::enabled, true);
    };
    const auto off = [](SimAXElement& item) {
        item.set(AccessibilityAttribute::enabled, false);
    };
    const Case cases[] = {
        {"no keys shown, pressed", "Paste", std::nullopt, 0, on, Delivery::sent, std::nullopt,
         "menu"},
        {"Ctrl+Y shown, pressed", "Paste", "Y", 0, on, Delivery::sent, std::nullopt, "menu"},
        {"no keys shown, greyed out", "Paste", std::nullopt, 0, off, Delivery::wayUnknown,
         std::nullopt, "Paste is greyed out"},
        {"Ctrl+Y shown, greyed out", "Paste", "Y", 0, off, Delivery::wayUnknown, std::nullopt,
         "Paste is greyed out"},
        {"no keys shown, its state unreadable", "Paste", std::nullopt, 0,
         [](SimAXElement& item) {
             item.fail(AccessibilityAttribute::enabled, AccessibilityError::noValue);
         },
         Delivery::wayUnknown, std::nullopt, "couldn't read whether Paste is on"},
        {"no keys shown, its state failing", "Paste", std::nullopt, 0,
         [](SimAXElement& item) {
             item.fail(AccessibilityAttribute::enabled, AccessibilityError::failure);
         },
         Delivery::wayUnknown, std::nullopt, "couldn't read whether Paste is on, error -25200"},
        {"no keys shown, the press refused", "Paste", std::nullopt, 0,
         [](SimAXElement& item) {
             item.set(AccessibilityAttribute::enabled, true);
             item.actions[AccessibilityAttribute::press] = AccessibilityError::actionUnsupported;
         },
         Delivery::failed, std::nullopt, "failed"},
        {"Ctrl+V shown, greyed out", "Paste", "V", 0, off, Delivery::sent, PasteShortcut::standard,
         "keys: its Paste shows Ctrl+V"},
        {"a terminal's Ctrl+Shift+V", "Paste", "V", 1, on, Delivery::sent, PasteShortcut::terminal,
         "keys: its Paste shows Ctrl+Shift+V"},
        {"Ctrl+V under a name in the user's language", "Einf\u00fcgen", "V", 0, on, Delivery::sent,
         PasteShortcut::standard, "keys: its Paste shows Ctrl+V"},
        {"another item with Ctrl+Shift+V", "Paste Special", "V", 1, on, Delivery::sent,
         PasteShortcut::standard, "keys: no Paste item, 4 menus, 0 ms"},
    };
    for (const auto& row : cases) {
        TearDown();
        SetUp();
        pasteShowsNoKeys();
        paste->set(AccessibilityAttribute::title, QString(row.name));
        if (row.key) {
            paste->set(AccessibilityAttribute::menuItemCmdChar, *row.key);
            paste->set(AccessibilityAttribute::menuItemCmdModifiers, row.shift);
        }
        row.state(*paste);
        const double start = clock->now();

        EXPECT_EQ(deliver("dictated", true), row.expected) << row.label;
        const bool pressed = !row.keys && row.expected == Delivery::sent;
        EXPECT_EQ(paste->performed.size(), pressed ? 1u : 0u) << row.label;
        EXPECT_EQ(keys->chords, chords(row.keys)) << row.label;
        if (pressed) {
            EXPECT_EQ(paste->timeoutsSet.back(), 0.1f) << row.label << ": the press gets 0.1 s";
        }
        runTo(start + Paster::restoreReadLimit + 2);
        EXPECT_EQ(lastDelivery(), row.expected == Delivery::wayUnknown ? QString() : row.line)
            << row.label;
        if (row.expected == Delivery::sent) {
            EXPECT_EQ(clipboardText(), "before") << row.label;
        } else if (row.expected == Delivery::wayUnknown) {
            const QRegularExpression line(
                "^paste #\\d+ not sent: " + QRegularExpression::escape(row.line) +
                ", and the app's Paste item shows no keys Tavrin "
                "presses; text left on the clipboard$");
            EXPECT_TRUE(line.match(logged().last()).hasMatch())
                << row.label << ": " << logged().last().toStdString();
            EXPECT_EQ(clipboardText(), "dictated") << row.label;
        } else {
            EXPECT_EQ(clipboardText(), "dictated") << row.label;
        }
    }
}

// A window's Paste item acts on the view its application chooses (a word processor's fills the
// document while the keys are in its find bar): where the application shows keys for Paste, the
// keys go, and the item is never pressed. A terminal pane inside such an application pastes as
// a terminal does, whatever the window's Paste item shows.
TEST_F(PasterTest, ThePasteGoesWhereTheKeysAre) {
    struct Case {
        const char* name;
        QString role; // of the object with the keys
        PasteShortcut keysPosted;
        QString line;
    };
    const Case cases[] = {
        {"a find bar in a document window", "AXTextField", PasteShortcut::standard,
         "keys: its Paste shows Ctrl+V"},
        {"a terminal pane inside an editor", "terminal", PasteShortcut::terminal,
         "keys: a terminal"},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        focus(row.role, std::nullopt);
        EXPECT_EQ(deliver("dictated", true), Paster::Delivery::sent) << row.name;
        EXPECT_TRUE(paste->performed.empty()) << row.name;
        EXPECT_EQ(keys->chords, chords(row.keysPosted)) << row.name;
        EXPECT_EQ(lastDelivery(), row.line) << row.name;
    }
}

// An editor busy with other work answers each message late: a paste's quick look at where its
// keys are goes unanswered, while the look beside the recording, which has the time to wait,
// learns that a terminal pane has them. The pane pastes as a terminal all the same, not with the
// editor's keys (Ctrl+V, which a shell takes as quoting the user's next key); a field that has
// the keys at the paste wins over what was seen before.
TEST_F(PasterTest, ATerminalPaneSeenBesideTheRecordingPastesAsATerminalWhenTheEditorIsBusy) {
    struct Case {
        const char* name;
        double answerSeconds; // how long the editor takes to answer a message
        QString roleAtThePaste;
        PasteShortcut keysPosted;
        QString line;
    };
    const Case cases[] = {
        {"the pane read at the paste", 0, "terminal", PasteShortcut::terminal, "keys: a terminal"},
        {"the editor too busy for the paste's look", 0.2, "terminal", PasteShortcut::terminal,
         "keys: a terminal as the user spoke, unread at the paste"},
        {"the keys in a text field at the paste", 0, "AXTextField", PasteShortcut::standard,
         "keys: its Paste shows Ctrl+V"},
        {"the editor too busy for any look", 0.7, "terminal", PasteShortcut::standard,
         "keys: couldn't read which app has the keyboard, timed out, 100 ms"},
    };
    const auto queue = Runtime::makeSerialQueue(QStringLiteral("beside the recording"));
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        auto pane = focus("terminal", std::nullopt);
        for (SimAXElement* element : {ax->systemWideElement.get(), app.get(), pane.get()})
            element->answerSeconds = row.answerSeconds;
        paster->lookAhead(*queue);
        clock->runUntilIdle();
        if (row.roleAtThePaste != "terminal")
            focus(row.roleAtThePaste, std::nullopt);
        EXPECT_EQ(deliver("dictated", true), Paster::Delivery::sent) << row.name;
        EXPECT_EQ(keys->chords, chords(row.keysPosted)) << row.name;
        EXPECT_TRUE(lastDelivery().startsWith(row.line))
            << row.name << ": " << lastDelivery().toStdString();
    }
}

// A busy editor may not yet have told the look beside the recording where its keys are when the
// paste's quick look goes unanswered: the paste waits a while longer for it, and the pane still
// pastes as a terminal; where it never tells, the paste goes out all the same.
TEST_F(PasterTest, APasteWaitsForALookStillAskingABusyEditorWhereItsKeysAre) {
    struct Case {
        const char* name;
        double lookEndsAfterThePaste; // seconds after the paste's quick look; none: never
        PasteShortcut keysPosted;
    };
    const Case cases[] = {
        {"the look tells soon after", 0.2, PasteShortcut::terminal},
        {"the look tells too late", Paster::lookAheadLateWait + 0.5, PasteShortcut::standard},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        auto pane = focus("terminal", std::nullopt);
        for (SimAXElement* element : {ax->systemWideElement.get(), app.get(), pane.get()})
            element->answerSeconds = 0.2;
        Runtime::Sim::ManualSerialQueue beside;
        paster->lookAhead(beside);
        std::optional<Paster::Delivery> done;
        spawn(paster->deliver("dictated", true),
              [&done](Outcome<Paster::Delivery> outcome) { done = outcome.take(); });
        clock->advance(Paster::lookAheadWait + FocusedField::quickTimeout * 4);
        clock->advance(row.lookEndsAfterThePaste);
        while (beside.runNext())
            clock->runUntilIdle();
        while (!done)
            clock->advance(0.001);
        EXPECT_EQ(*done, Paster::Delivery::sent) << row.name;
        EXPECT_EQ(keys->chords, chords(row.keysPosted)) << row.name;
    }
}

// A terminal application pastes with the keys its Paste item shows, which go through its own
// checks; where it shows none, a toolkit's terminal on the bus takes Ctrl+Shift+V, and a terminal
// known only by its kind (off the bus: xterm, mlterm) takes Shift+Insert, with the text on both
// selections; its Paste item is never pressed.
TEST_F(PasterTest, ATerminalApplicationPastesWithTheKeysItShowsElseThoseOfItsKind) {
    struct Case {
        const char* name;
        std::optional<double> pasteModifiers; // of its Paste item; none: no menus
        std::optional<QString> role;          // of the object with the keys; none: unread
        PasteShortcut keysPosted;
        QString line;
    };
    const Case cases[] = {
        {"its Paste shows Ctrl+Shift+V", 1, "terminal", PasteShortcut::terminal,
         "keys: its Paste shows Ctrl+Shift+V"},
        {"no menus, a terminal on the bus", std::nullopt, "terminal", PasteShortcut::terminal,
         "keys: a terminal, no app menus, 0 ms"},
        {"no menus, off the bus", std::nullopt, std::nullopt, PasteShortcut::primarySelection,
         "keys: a terminal, no app menus, 0 ms"},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        workspace->frontmost->bundleIdentifier = "xfce4-terminal";
        if (row.pasteModifiers) {
            paste->set(AccessibilityAttribute::title, QStringLiteral("Paste"));
            paste->set(AccessibilityAttribute::menuItemCmdModifiers, *row.pasteModifiers);
        } else {
            app->attributes.remove(AccessibilityAttribute::menuBar);
        }
        if (row.role)
            focus(*row.role, std::nullopt);
        EXPECT_EQ(deliver("dictated", true), Paster::Delivery::sent) << row.name;
        EXPECT_TRUE(paste->performed.empty()) << row.name;
        EXPECT_EQ(keys->chords, chords(row.keysPosted)) << row.name;
        EXPECT_EQ(lastDelivery(), row.line) << row.name;
        EXPECT_EQ(selection->stringForType(ClipboardType::string), "dictated") << row.name;
    }
}

// Where the field with the keys can be read, a paste its application read but that left the
// field as it was landed somewhere else, or nowhere: it is not called landed, and the text stays
// on the clipboard for the user. Its text changed where its count or its caret moved: a rich
// editor's document counts one character for each paragraph it holds, whatever the paragraph
// holds, and words pasted over a selection as long leave the count as it was.
TEST_F(PasterTest, APasteThatLeftTheFieldAsItWasIsNotTaken) {
    using Range = Platform::AccessibilityRange;
    struct Case {
        const char* name;
        double characters;
        std::optional<Range> caret;
        std::optional<double> changesAt; // seconds after the paste, when the field takes the text
        std::function<void(SimAXElement&)> change;
        Paster::Delivery expected;
    };
    const auto grows = [](SimAXElement& field) {
        field.set(AccessibilityAttribute::numberOfCharacters, 20.0);
    };
    const auto caretTo = [](long location) {
        return [location](SimAXElement& field) {
            field.set(AccessibilityAttribute::selectedTextRange, Range{location, 0});
        };
    };
    const Case cases[] = {
        {"the field takes the text at once", 12, std::nullopt, 0.01, grows, Paster::Delivery::sent},
        {"the field takes it a moment later", 12, std::nullopt, 0.4, grows, Paster::Delivery::sent},
        {"the field never changes", 12, std::nullopt, std::nullopt, {}, Paster::Delivery::notTaken},
        {"the field changes too late", 12, std::nullopt, 1.5, grows, Paster::Delivery::notTaken},
        {"a document whose paragraph takes the text: its caret moves", 1, Range{11, 0}, 0.4,
         caretTo(24), Paster::Delivery::sent},
        {"words pasted over a selection as long: the caret moves", 12, Range{4, 8}, 0.01,
         caretTo(12), Paster::Delivery::sent},
        {"neither the count nor the caret moves",
         1,
         Range{11, 0},
         std::nullopt,
         {},
         Paster::Delivery::notTaken},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        auto field = focus("AXTextField", row.characters);
        if (row.caret)
            field->set(AccessibilityAttribute::selectedTextRange, *row.caret);
        const double start = clock->now();
        if (row.changesAt)
            clock->after(*row.changesAt, [field, change = row.change] { change(*field); });
        EXPECT_EQ(deliver("dictated", true), row.expected) << row.name;
        runTo(start + Paster::restoreReadLimit + 2);
        const bool taken = row.expected == Paster::Delivery::sent;
        EXPECT_EQ(clipboardText(), taken ? "before" : "dictated") << row.name;
        EXPECT_EQ(logged().filter("didn't change").size(), taken ? 0 : 1) << row.name;
    }
    // A field whose text can be neither counted nor placed says nothing against a paste, nor does
    // a terminal's screen, which a program that reads without echoing leaves as it was.
    for (const auto& [role, characters, caret] :
         {std::tuple<QString, std::optional<double>, std::optional<Range>>{
              "AXTextField", std::nullopt, std::nullopt},
          {"terminal", 12.0, Range{3, 0}}}) {
        TearDown();
        SetUp();
        auto field = focus(role, characters);
        if (caret)
            field->set(AccessibilityAttribute::selectedTextRange, *caret);
        EXPECT_EQ(deliver("dictated", true), Paster::Delivery::sent) << role.toStdString();
    }
}

TEST_F(PasterTest, TheMenuPressWithoutAKeyboardAnswerIsSaidSo) {
    pasteShowsNoKeys();
    ax->systemWideElement->attributes.remove(AccessibilityAttribute::focusedApplication);
    deliver("dictated", false);
    EXPECT_EQ(lastDelivery(), "menu, the app in front gave no keyboard answer");
}

TEST_F(PasterTest, MenusAreSearchedThirdFirstAndNeverTheSystemMenu) {
    paste->set(AccessibilityAttribute::menuItemCmdChar, QStringLiteral("X"));
    for (const char* title : {"View", "Window"})
        menus.push_back(addMenu(title));
    deliver("dictated", false);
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
    third->set(AccessibilityAttribute::menuItemCmdChar, QStringLiteral("Y"));
    third->set(AccessibilityAttribute::title, QStringLiteral("Paste"));
    auto* system =
        static_cast<SimAXElement*>(bar->attributes.value(AccessibilityAttribute::children)
                                       .as<QList<AccessibilityElementRef>>()
                                       ->at(0)
                                       .get());
    deliver("dictated", false);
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
    deliver("dictated", false);
    EXPECT_EQ(lastDelivery(), "keys: out of time at menu 3, 300 ms");
    EXPECT_EQ(copy->timeoutsSet, std::vector<float>{0.05f}) << "only the time left";
    EXPECT_EQ(ax->systemWideElement->timeoutsSet, (std::vector<float>{0.1f, 0.0f, 0.1f, 0.0f}))
        << "the field with the keys, then the menus";
    EXPECT_TRUE(paste->performed.empty());
    EXPECT_EQ(postedKeys(), controlV);
}

// A press the application does not answer in time may still paste later: nothing else goes out,
// and a text it never reads stays on the clipboard.
TEST_F(PasterTest, ASlowPressPostsNothingAndKeepsTheText) {
    pasteShowsNoKeys();
    paste->actions[AccessibilityAttribute::press] = AccessibilityError::cannotComplete;
    workspace->frontWindow = 70;
    board->asks.emplace();
    EXPECT_EQ(deliver("dictated", true), Paster::Delivery::notTaken);
    EXPECT_TRUE(paster->lastPasteWasSlow());
    EXPECT_EQ(lastDelivery(), "menu, slow");
    EXPECT_TRUE(keys->posted.empty());
    clock->advance(3);
    EXPECT_EQ(clipboardText(), "dictated");
}

TEST_F(PasterTest, ANewerCopyBySomeoneElseStays) {
    deliver("dictated", true);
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
    deliver("dictated", true);
    clock->advance(1.5);
    ASSERT_EQ(board->items.size(), 2);
    EXPECT_EQ(board->items[0].types(), (QStringList{ClipboardType::string, "public.rtf"}));
    EXPECT_EQ(board->items[0].dataForType("public.rtf"), QByteArray("{\\rtf before}"));
    EXPECT_EQ(board->items[1], second);
}

TEST_F(PasterTest, AnEmptyClipboardIsEmptyAgainAfterThePaste) {
    board->items.clear();
    deliver("dictated", true);
    clock->advance(1.5);
    EXPECT_TRUE(board->items.isEmpty());
}

TEST_F(PasterTest, WithoutRestoreTheTextStays) {
    deliver("dictated", false);
    clock->advance(3);
    EXPECT_EQ(clipboardText(), "dictated");
}

// The blank that joins the words to the text before the caret is text: it is pasted with them,
// where no field takes it for a key that moves or pages, and it cannot land after the words. Only
// a field that drops a blank a paste starts with and completes what is typed (a browser's address
// bar) gets it typed ahead of the words; without trust nothing is typed.
TEST_F(PasterTest, AJoiningBlankIsPastedWithTheWordsAndTypedOnlyWhereAFieldDropsIt) {
    struct Case {
        const char* name;
        QString role;
        bool completes;
        bool typed;
        PasteShortcut keys = PasteShortcut::standard;
    };
    const Case cases[] = {
        {"an editor's text", "AXTextArea", false, false},
        {"a terminal", "terminal", false, false, PasteShortcut::terminal},
        {"a field that completes what is typed", "AXTextField", true, true},
        {"a field of one line", "AXTextField", false, false},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        auto field = focus(row.role, std::nullopt);
        field->set(AccessibilityAttribute::autocompletes, row.completes);
        deliver(" dictated", true);
        auto expected = row.typed ? std::vector<Platform::KeyChord>{{0, KeyCode::space}}
                                  : std::vector<Platform::KeyChord>{};
        expected.push_back(Platform::chordOf(row.keys));
        EXPECT_EQ(keys->chords, expected) << row.name;
        for (const auto& event : keys->posted)
            EXPECT_EQ(event.sourceUserData, Paster::ownEventTag) << row.name;
        EXPECT_EQ(clipboardText(), row.typed ? "dictated" : " dictated") << row.name;
        clock->advance(3);
        EXPECT_EQ(clipboardText(), "before") << row.name << ": the user's copy comes back";
    }
    keys->posted.clear();
    ax->trusted = false;
    deliver(" dictated", false);
    EXPECT_TRUE(keys->posted.empty());
    EXPECT_EQ(clipboardText(), " dictated");
}

TEST_F(PasterTest, WithoutTrustOnlyTheClipboardChanges) {
    ax->trusted = false;
    const QStringList before = logged();
    EXPECT_EQ(deliver("dictated", true), Paster::Delivery::untrusted);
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
        EXPECT_EQ(deliver("dictated", true), Paster::Delivery::failed) << row.label;
        const QString line = logged().last();
        EXPECT_TRUE(QRegularExpression("^paste #\\d+ failed: couldn't post Ctrl\\+V, text left on "
                                       "the clipboard$")
                        .match(line)
                        .hasMatch())
            << line.toStdString();
        clock->advance(3);
        EXPECT_EQ(clipboardText(), "dictated") << row.label << ": the restore wiped the text";
    }
}

// A terminal pastes with Shift+Insert, the key every X terminal takes (a default xterm and mlterm
// take no other), whether a row names it or only its desktop entry's categories say what it is;
// Ctrl+Shift+V would reach the shell of those as a control character.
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
        {"com.apple.Terminal", std::nullopt, PasteShortcut::primarySelection, "Shift+Insert"},
        {"lxterminal", lxterminal, PasteShortcut::primarySelection, "Shift+Insert"},
        {"debian-xterm", std::nullopt, PasteShortcut::primarySelection, "Shift+Insert"},
        {"XTerm", std::nullopt, PasteShortcut::primarySelection, "Shift+Insert"},
        {"UXTerm", std::nullopt, PasteShortcut::primarySelection, "Shift+Insert"},
        {"rxvt-unicode", rxvt, PasteShortcut::primarySelection, "Shift+Insert"},
        {"URxvt", std::nullopt, PasteShortcut::primarySelection, "Shift+Insert"},
    };
    for (const auto& row : cases) {
        workspace->frontmost->bundleIdentifier = row.bundleID;
        workspace->frontmost->bundlePath = row.bundlePath;
        deliver("ls", false);
        EXPECT_EQ(keys->chords.back(), Platform::chordOf(row.expected))
            << row.bundleID.toStdString();
        EXPECT_EQ(Paster::pasteKeys(paster->pasteShortcutForFront()), row.keys)
            << row.bundleID.toStdString();
    }
    workspace->frontmost.reset();
    EXPECT_EQ(paster->pasteShortcutForFront(), PasteShortcut::standard);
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
        ASSERT_EQ(deliver("dictated", true), Paster::Delivery::sent) << row.name;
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
    EXPECT_EQ(keys->chords,
              std::vector<Platform::KeyChord>(std::size(cases),
                                              Platform::chordOf(PasteShortcut::primarySelection)));
    board->lastRead = selection->lastRead = Platform::readLongAgo;
}

// A quit puts the primary selection back with the clipboard, after the xterm has had until a
// trailing key's limit to read it; the Return after a paste waits for that read too.
TEST_F(PasterTest, AnXtermsSelectionIsWaitedForByAReturnAndPutBackAtAQuit) {
    workspace->frontmost->bundleIdentifier = "XTerm";
    app->attributes.remove(AccessibilityAttribute::menuBar); // an xterm shows none on the bus
    selection->setString("selected before", ClipboardType::string);
    deliver("ls", true);
    selection->lastRead.reset();
    paster->press(TrailingKey::enter, true);
    const double start = clock->now();
    runTo(start + 0.3);
    EXPECT_EQ(keys->posted.size(), 4u) << "the Return went out before the xterm read the text";
    selection->lastRead = clock->now();
    runTo(start + 0.3 + Paster::questionWait - 0.005);
    EXPECT_EQ(keys->posted.size(), 4u) << "the Return did not wait for a question";
    runTo(start + 0.3 + Paster::questionWait + 0.005);
    EXPECT_EQ(keys->posted.size(), 6u);
    paster->restoreNow();
    EXPECT_EQ(selection->stringForType(ClipboardType::string), "selected before");
    EXPECT_EQ(clipboardText(), "before");
    ASSERT_EQ(selection->serves.size(), 1u) << "the quit serves the selection's reads";
    EXPECT_NEAR(selection->serves[0], 1 - 0.3 - Paster::questionWait - 0.005, 1e-6);
    runTo(clock->now() + 10);
    EXPECT_EQ(selection->stringForType(ClipboardType::string), "selected before")
        << "nothing changes later";
    selection->lastRead = Platform::readLongAgo;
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
        paster->press(row.key, row.afterPaste);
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
// before that would send the line without the text, and one right after its read could answer a
// question the application asks before it pastes.
TEST_F(PasterTest, AReturnAfterAPasteWaitsUntilTheTextIsRead) {
    struct Case {
        const char* name;
        std::vector<double> readsAt; // seconds after the paste
        double pressedAt;
    };
    const double question = Paster::questionWait;
    const std::vector<Case> cases{
        {"read well before the pause ends", {0.03}, 0.03 + question},
        {"read just before the pause ends", {0.105}, 0.105 + question},
        {"read late", {0.305}, 0.305 + question},
        {"read twice: the second read starts the wait again", {0.305, 0.325}, 0.325 + question},
        {"never read: the Return goes out at the limit", {}, 1.0},
    };
    for (const Case& row : cases) {
        deliver("ls", false);
        keys->posted.clear();
        board->lastRead.reset();
        paster->press(TrailingKey::enter, true);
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
    spawn(paster->deliver("dictated", true),
          [done](Outcome<Paster::Delivery> outcome) { *done = outcome.take(); });
    runTo(clock->now() + 1);
    ASSERT_FALSE(*done) << "the delivery waits for the application to read";
    paster->restoreNow();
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
        deliver("dictated", true);
        board->lastRead = row.lastRead;
        board->serves.clear();
        if (row.copiedMeanwhile) {
            board->clearContents();
            board->setString("theirs", ClipboardType::string);
        }
        runTo(clock->now() + row.quitAt);
        paster->restoreNow();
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
        deliver("dictated", true);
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
        spawn(paster->deliver("ls", false));
        if (row.keysAt > 0) {
            runTo(start + row.keysAt - 0.002);
            EXPECT_TRUE(keys->posted.empty()) << row.name << ": the keys went too early";
        }
        runTo(start + row.keysAt + Paster::askPoll + 0.002);
        EXPECT_EQ(postedKeys(), controlV) << row.name << ": the keys went too late";
        // The delivery ends once the time for the application to read the text has passed.
        runTo(clock->now() + Paster::restoreReadLimit + 1);
    }
}

// A paste the application in front never asked for went nowhere: the user's clipboard does not
// come back over the text, which waits there to be pasted by hand. An ask for the formats alone,
// one before the keys and another application's read are no sign of a paste.
TEST_F(PasterTest, TextTheApplicationInFrontNeverAskedForStaysOnTheClipboard) {
    using Ask = Platform::Sim::SimClipboard::Ask;
    using Delivery = Paster::Delivery;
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
        if (row.menu)
            pasteShowsNoKeys();
        else
            paste->set(AccessibilityAttribute::menuItemCmdChar, QStringLiteral("X"));
        const double start = clock->now();
        board->asks.emplace();
        for (const Ask& ask : row.asks)
            board->asks->push_back({start + ask.at, ask.window, ask.data});
        EXPECT_EQ(deliver("dictated", true), row.expected) << row.name;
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

// An input method composing a word takes every key, the paste keys too: the application asks
// nothing after them and its field stays as it was. Its Paste item, which no input method stands
// in front of, pastes then, looked for again where the look before the keys ran out of time. An
// application that asks, or whose field cannot be seen to stay as it was, is not pasted into
// twice; a terminal keeps to its keys, and a paste read after its keys waits for nothing more.
TEST_F(PasterTest, KeysTheApplicationNeverHeardArePastedByItsPasteItem) {
    using Ask = Platform::Sim::SimClipboard::Ask;
    using Delivery = Paster::Delivery;
    const double keysAt = Paster::askLimit;
    const double unheard = Paster::keysHeardLimit;
    struct Case {
        const char* name;
        std::vector<Ask> asks; // seconds after the keys
        std::optional<double> characters;
        std::optional<double> growsAt; // seconds after the keys
        bool greyedOut;
        bool pressed;
        Delivery expected;
        bool slowMenus = false; // until the keys
        bool onByTheKeys = false;
        const char* terminal = nullptr; // a terminal application in front, by its identity
    };
    const Case cases[] = {
        {"the application reads the text after its keys",
         {{0.02, 70, true}},
         12,
         0.05,
         false,
         false,
         Delivery::sent},
        {"an input method took the keys",
         {{unheard + 0.05, 70, true}},
         12,
         unheard + 0.1,
         false,
         true,
         Delivery::sent},
        {"the application asks only for the formats",
         {{unheard - 0.05, 70}},
         12,
         std::nullopt,
         false,
         false,
         Delivery::notTaken},
        {"another application asks",
         {{0.02, 99, true}},
         12,
         std::nullopt,
         false,
         true,
         Delivery::notTaken},
        {"the field cannot be counted",
         {},
         std::nullopt,
         std::nullopt,
         false,
         false,
         Delivery::notTaken},
        {"the field changed", {}, 12, 0.1, false, false, Delivery::notTaken},
        {"the Paste item is greyed out", {}, 12, std::nullopt, true, false, Delivery::notTaken},
        {"the menus answered too slowly for the look",
         {{unheard + 0.05, 70, true}},
         12,
         unheard + 0.1,
         false,
         true,
         Delivery::sent,
         true},
        {"the Paste item greyed out at the look is on by the keys",
         {{unheard + 0.05, 70, true}},
         12,
         unheard + 0.1,
         true,
         true,
         Delivery::sent,
         false,
         true},
        {"a terminal, whose Paste item is never pressed",
         {},
         12,
         std::nullopt,
         false,
         false,
         Delivery::notTaken,
         false,
         false,
         "xfce4-terminal"},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        workspace->frontWindow = 70;
        if (row.terminal)
            workspace->frontmost->bundleIdentifier = row.terminal;
        auto field = focus("AXTextField", row.characters);
        paste->set(AccessibilityAttribute::enabled, !row.greyedOut);
        const double start = clock->now();
        board->asks.emplace();
        selection->asks.emplace();
        for (const Ask& ask : row.asks)
            board->asks->push_back({start + keysAt + ask.at, ask.window, ask.data});
        if (row.growsAt)
            clock->after(keysAt + *row.growsAt,
                         [field] { field->set(AccessibilityAttribute::numberOfCharacters, 20.0); });
        const double slowness = row.slowMenus ? Paster::askLimit : 0;
        for (auto* element : {app.get(), bar.get(), menus[3].get()})
            element->answerSeconds = slowness;
        clock->after(keysAt, [this, on = row.onByTheKeys] {
            for (auto* element : {app.get(), bar.get(), menus[3].get()})
                element->answerSeconds = 0;
            if (on)
                paste->set(AccessibilityAttribute::enabled, true);
        });
        EXPECT_EQ(deliver("dictated", true), row.expected) << row.name;
        // A terminal's keys are its own.
        if (!row.terminal) {
            EXPECT_EQ(postedKeys(), controlV) << row.name;
        }
        EXPECT_EQ(keys->chords.size(), 1U) << row.name;
        EXPECT_EQ(paste->performed.size(), row.pressed ? 1U : 0U) << row.name;
        // A paste the application reads waits for nothing more.
        if (row.expected == Delivery::sent && !row.pressed) {
            EXPECT_LT(paster->lastSteps().read.value_or(start + 60), start + keysAt + 0.1)
                << row.name;
        }
        EXPECT_EQ(logged()
                      .filter(" pressed its app's Paste item: the app asked nothing after the "
                              "keys, and its field stayed as it was")
                      .size(),
                  row.pressed ? 1 : 0)
            << row.name;
        runTo(start + keysAt + Paster::restoreReadLimit + 2);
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
        spawn(paster->deliver("dictated", true),
              [done](Outcome<Paster::Delivery> outcome) { *done = outcome.take(); });
        // The keys go once the application has had the time to ask what the clipboard holds.
        copies(start + Paster::askLimit + Paster::restoreReadLimit + 0.01);
        EXPECT_EQ(*done, Paster::Delivery::notTaken) << row.name;
        const double lands = row.readAt.value_or(120);
        copies(start + lands + Paster::restoreDelay - 0.01);
        EXPECT_EQ(clipboardText(), row.userCopiesAt ? "theirs" : "dictated")
            << row.name << ": back before the text was read";
        copies(start + lands + Paster::restoreDelay + Paster::latePoll + 0.01);
        EXPECT_EQ(clipboardText(), row.kept) << row.name;
        const bool late = row.readAt && !row.userCopiesAt;
        EXPECT_EQ(logged()
                      .filter(QRegularExpression("^paste #\\d+ landed late: the app read the "
                                                 "text \\d+\\.\\d s after it was pasted$"))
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
        {"the first still waits to be read in another application",
         {},
         2.0,
         [](PasterTest& t) { t.workspace->frontmost->processIdentifier = editorPid + 1; },
         "before"},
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
         [](PasterTest& t) { t.paster->leaveOnClipboard("left for the user"); },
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
        // The application asks for the formats as each paste's keys go, at askLimit.
        const double first = clock->now();
        board->asks->push_back({first + Paster::askLimit, 70, false});
        for (const double at : row.firstReadAt)
            board->asks->push_back({first + Paster::askLimit + at, 70, true});
        spawn(paster->deliver("first", true));
        runTo(first + row.secondAt);
        if (row.between)
            row.between(*this);
        const double second = clock->now();
        board->asks->push_back({second + Paster::askLimit, 70, false});
        board->asks->push_back({second + Paster::askLimit + 0.02, 70, true});
        spawn(paster->deliver("second", true));
        runTo(second + Paster::askLimit + Paster::restoreDelay - 0.01);
        EXPECT_EQ(clipboardText(), "second") << row.name;
        runTo(second + Paster::askLimit + Paster::restoreDelay + 0.05);
        EXPECT_EQ(clipboardText(), row.expected) << row.name;
        runTo(clock->now() + 10);
        EXPECT_EQ(clipboardText(), row.expected) << row.name << ": nothing changes later";
    }
}

// Whether an application asks what the clipboard holds before it pastes is a fact about it,
// learned from its last paste: one that read the words without asking first gets its keys at once
// the next time, one that asked is waited for again, and an application not yet seen is waited
// for at most askLimit.
TEST_F(PasterTest, TheWaitForTheApplicationsQuestionIsLearnedPerApplication) {
    using Ask = Platform::Sim::SimClipboard::Ask;
    struct Case {
        const char* app;
        bool asksFirst; // at 0.03 s; every application reads the words 0.02 s after its keys
        double keysAt;
    };
    const Case cases[] = {
        {"com.example.quiet", false, Paster::askLimit},
        {"com.example.quiet", false, 0},
        {"com.example.watcher", true, 0.03},
        {"com.example.watcher", true, 0.03},
        {"com.example.new", false, Paster::askLimit},
    };
    workspace->frontWindow = 70;
    board->asks.emplace();
    for (const Case& row : cases) {
        workspace->frontmost->bundleIdentifier = QString(row.app);
        keys->posted.clear();
        const double start = clock->now();
        if (row.asksFirst)
            board->asks->push_back(Ask{start + 0.03, 70});
        spawn(paster->deliver("words", false));
        clock->runUntilIdle();
        while (keys->posted.empty() && clock->now() < start + 1)
            clock->advance(0.001);
        EXPECT_NEAR(clock->now() - start, row.keysAt, Paster::askPoll + 0.002) << row.app;
        board->asks->push_back(Ask{clock->now() + 0.02, 70, true});
        runTo(clock->now() + Paster::restoreReadLimit + 1);
    }
}

// The menus are searched while the user speaks, beside the recording; the paste checks what that
// search found rather than searching again: it asks the Paste item it would press whether it is
// still on. A search made while another window was in front, or cut short by its time, is made
// again.
TEST_F(PasterTest, TheMenusLearnedBesideTheRecordingAreCheckedNotSearchedAgain) {
    using Delivery = Paster::Delivery;
    const auto answerIn = [](PasterTest& t, double seconds) {
        for (auto* element : {t.app.get(), t.bar.get(), t.menus[3].get(), t.paste.get()})
            element->answerSeconds = seconds;
    };
    struct Case {
        const char* name;
        std::function<void(PasterTest&)> beforeLook, beforePaste;
        bool searchedAgain;
        Delivery expected;
    };
    const Case cases[] = {
        {"the same window", {}, {}, false, Delivery::sent},
        {"another window in front since",
         {},
         [](PasterTest& t) { t.workspace->frontWindow = 71; },
         true,
         Delivery::sent},
        {"the Paste item turned off since",
         {},
         [](PasterTest& t) { t.paste->set(AccessibilityAttribute::enabled, false); },
         false,
         Delivery::wayUnknown},
        {"the search ran out of time", [&](PasterTest& t) { answerIn(t, 0.1); },
         [&](PasterTest& t) { answerIn(t, 0); }, true, Delivery::sent},
    };
    for (const Case& row : cases) {
        TearDown();
        SetUp();
        pasteShowsNoKeys();
        workspace->frontWindow = 70;
        if (row.beforeLook)
            row.beforeLook(*this);
        Runtime::Sim::ManualSerialQueue beside;
        paster->lookAhead(beside);
        while (beside.runNext())
            clock->runUntilIdle();
        clock->runUntilIdle();
        if (row.beforePaste)
            row.beforePaste(*this);
        ax->readLog.clear();
        EXPECT_EQ(deliver("dictated", false), row.expected) << row.name;
        const bool barRead = std::any_of(ax->readLog.begin(), ax->readLog.end(),
                                         [&](const auto& read) { return read.first == bar.get(); });
        EXPECT_EQ(barRead, row.searchedAgain) << row.name;
        EXPECT_EQ(paste->performed.size(), row.expected == Delivery::sent ? 1u : 0u) << row.name;
        EXPECT_TRUE(keys->posted.empty()) << row.name;
    }
}

// The look at the field with the keys and at the menus waits on another application: it runs
// beside the main thread, which meanwhile serves the text already on the clipboard to whoever
// asks for it.
TEST_F(PasterTest, TheMenuSearchRunsBesideTheMainThread) {
    std::vector<Runtime::Sim::ManualSerialQueue*> held;
    Runtime::setSerialQueueFactory([&held](const QString&) {
        auto queue = std::make_unique<Runtime::Sim::ManualSerialQueue>();
        held.push_back(queue.get());
        return queue;
    });
    pasteShowsNoKeys();
    std::optional<Paster::Delivery> done;
    spawn(paster->deliver("dictated", false),
          [&done](Outcome<Paster::Delivery> outcome) { done = outcome.take(); });
    clock->runUntilIdle();
    EXPECT_EQ(clipboardText(), "dictated");
    EXPECT_TRUE(ax->readLog.empty()) << "the search ran on the main thread";
    EXPECT_FALSE(done);
    ASSERT_EQ(held.size(), 1u);
    while (held.front()->runNext())
        clock->runUntilIdle();
    clock->runUntilIdle();
    EXPECT_EQ(paste->performed, std::vector<QString>{AccessibilityAttribute::press});
    EXPECT_EQ(done, Paster::Delivery::sent);
    Runtime::setSerialQueueFactory(nullptr);
}

// Pastes still on their way when the clipboard is served application by application: each
// application reads the words pasted into it, each once and in the order of its keys, whoever
// else reads, copies or takes the clipboard meanwhile; the user's copy comes back once they have
// been read.
class PastesOnTheirWay : public PasterTest {
public:
    void SetUp() override {
        PasterTest::SetUp();
        board->offers.emplace();
        // No Paste item: the keys of its kind, at once.
        paste->set(AccessibilityAttribute::menuItemCmdChar, QStringLiteral("X"));
    }
    // Delivers `text` into the window `window` of process `pid` and runs the clock until the paste
    // has gone out; answers when its keys went out, on the server's clock.
    std::uint32_t pasteInto(const QString& text, std::uint64_t window, pid_t pid = editorPid) {
        workspace->frontWindow = window;
        workspace->frontmost->processIdentifier = pid;
        spawn(paster->deliver(text, true));
        clock->runUntilIdle();
        return Platform::Sim::SimClipboard::stampNow();
    }
};

// An application stopped across a paste, pasted into a second time: the second paste's keys wait
// until it has read the first, so that each of its pastes reads its own words; a paste into
// another application meanwhile goes at once.
TEST_F(PastesOnTheirWay, AnApplicationStoppedAcrossTwoPastesReadsEachOnceInOrder) {
    processes.table[editorPid].stopped = true;
    const std::uint32_t firstKeys = pasteInto("first.", 70);
    runTo(clock->now() + 1);
    pasteInto(" second.", 70);
    runTo(clock->now() + 7);
    EXPECT_EQ(postedKeys().size(), 4u) << "the second paste's keys went before the first's read";
    EXPECT_TRUE(paster->awaitingRead());
    EXPECT_EQ(clipboardText(), " second.") << "the user's copy came back before the reads";
    // The application goes on: it runs the first Ctrl+V, then the second once it is sent.
    processes.table[editorPid].stopped = false;
    EXPECT_EQ(board->readAs(70, firstKeys), "first.");
    runTo(clock->now() + Paster::askLimit + 0.05);
    ASSERT_EQ(postedKeys().size(), 8u) << "the second paste never went";
    EXPECT_EQ(board->readAs(70, Platform::Sim::SimClipboard::stampNow()), " second.");
    runTo(clock->now() + Paster::restoreDelay + 0.2);
    EXPECT_EQ(logged().filter(QRegularExpression("^paste #1 landed late: ")).size(), 1);
    EXPECT_EQ(clipboardText(), "before");
}

// Stopped before a paste it therefore did not read in time, an application pasted into again has
// its turn all the same: the second paste waits until it has read the first once it goes on, or
// has let its time to read it pass, whether or not the first was called late.
TEST_F(PastesOnTheirWay, AnApplicationStoppedAcrossAPasteCalledLateReadsItBeforeTheNext) {
    for (const bool readsFirst : {true, false}) {
        SCOPED_TRACE(readsFirst ? "it reads the first once it goes on" : "it never reads it");
        TearDown();
        SetUp();
        processes.table[editorPid].stopped = true;
        const std::uint32_t firstKeys = pasteInto("first.", 70);
        runTo(clock->now() + Paster::restoreReadLimit + 1);
        ASSERT_EQ(logged().filter(QRegularExpression("^paste #1 not taken: ")).size(), 1);
        pasteInto(" second.", 70);
        runTo(clock->now() + 8);
        EXPECT_EQ(postedKeys().size(), 4u) << "the second went while the application was stopped";
        processes.table[editorPid].stopped = false;
        const double goesOn = clock->now();
        runTo(goesOn + 1);
        EXPECT_EQ(postedKeys().size(), 4u) << "the second went before the first was read";
        if (readsFirst) {
            EXPECT_EQ(board->readAs(70, firstKeys), "first.");
            runTo(clock->now() + Paster::latePoll + Paster::askLimit + 0.05);
            ASSERT_EQ(postedKeys().size(), 8u) << "the second never went";
            EXPECT_EQ(board->readAs(70, Platform::Sim::SimClipboard::stampNow()), " second.");
        } else {
            runTo(goesOn + Paster::restoreReadLimit + Paster::askLimit + 0.05);
            EXPECT_EQ(postedKeys().size(), 8u) << "a first never read held up the second for good";
        }
    }
}

// A window that closes has read nothing: a paste it never read is given up, the user's copy comes
// back at once, and no later read (another client's, which the server may give the closed one's
// number) is taken for its read.
TEST_F(PastesOnTheirWay, AWindowThatClosedWithoutReadingAPasteReadsNothing) {
    pasteInto("dictated", 70);
    runTo(clock->now() + Paster::restoreReadLimit + 1);
    EXPECT_EQ(clipboardText(), "dictated");
    workspace->closedWindows.insert(70);
    runTo(clock->now() + Paster::latePoll + 0.01);
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_EQ(board->readAs(70), "before") << "a read as the closed window's got the words";
    runTo(clock->now() + 1);
    EXPECT_TRUE(logged().filter("landed late").isEmpty());
    EXPECT_EQ(logged()
                  .filter(QRegularExpression("^paste #1 given up: the window it went to "
                                             "closed without reading it$"))
                  .size(),
              1);
}

// Another program that takes the clipboard over with the words of a paste its application has
// yet to read (a clipboard manager that keeps each new clipboard) serves them to that application
// when it reads: the user's copy comes back over them only once the application has had its time
// to read, never while it is stopped.
TEST_F(PastesOnTheirWay, WordsAnotherProgramTookOverStayWhileTheirApplicationIsStopped) {
    processes.table[editorPid].stopped = true;
    pasteInto("dictated", 70);
    runTo(clock->now() + Paster::restoreReadLimit + 1);
    board->clearContents();
    board->setString("dictated", ClipboardType::string);
    runTo(clock->now() + 10);
    EXPECT_EQ(clipboardText(), "dictated") << "the user's copy came back before the read";
    processes.table[editorPid].stopped = false;
    const double goesOn = clock->now();
    runTo(goesOn + Paster::restoreReadLimit - 0.2);
    EXPECT_EQ(clipboardText(), "dictated") << "back before the application had its time";
    runTo(goesOn + Paster::restoreReadLimit + Paster::latePoll + 0.05);
    EXPECT_EQ(clipboardText(), "before");
}

// Quitting while an application stopped across a paste has yet to read it: it reads once this
// process has gone, from whoever holds the clipboard then, so the words stay there for it rather
// than the user's copy, without the mark that keeps a clipboard manager from taking them over. An
// application that runs and has not read by then gets the user's copy back as ever.
TEST_F(PastesOnTheirWay, AQuitWhileAStoppedApplicationHasYetToReadAPasteLeavesItTheWords) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "running");
        TearDown();
        SetUp();
        processes.table[editorPid].stopped = stopped;
        pasteInto("dictated", 70);
        runTo(clock->now() + 2.5);
        paster->restoreNow();
        EXPECT_EQ(clipboardText(), stopped ? "dictated" : "before");
        EXPECT_EQ(board->items.first().types().contains(ClipboardType::transient), false);
        EXPECT_EQ(logged()
                      .filter(QRegularExpression("^paste #1 not read yet: its app is stopped"))
                      .size(),
                  stopped ? 1 : 0);
        EXPECT_EQ(board->readAs(99), stopped ? "dictated" : "before");
    }
}

// A terminal's Shift+Insert reads the primary selection (xterm, GNOME Terminal) or the clipboard
// (Konsole): its words wait on both, and whichever it reads, the paste was taken, and both come
// back to the user's copies as after any paste.
TEST_F(PastesOnTheirWay, ATerminalTakesItsWordsFromEitherSelection) {
    selection->offers.emplace();
    workspace->frontmost->bundleIdentifier = "xfce4-terminal";
    for (const bool clipboardRead : {false, true}) {
        SCOPED_TRACE(clipboardRead ? "the clipboard read" : "the primary selection read");
        selection->clearContents();
        selection->setString("selected before", ClipboardType::string);
        pasteInto("dictated", 70);
        ASSERT_EQ(keys->chords.back(), Platform::chordOf(PasteShortcut::primarySelection));
        EXPECT_EQ((clipboardRead ? board : selection)->readAs(70), "dictated");
        runTo(clock->now() + Paster::restoreDelay + 0.2);
        EXPECT_EQ(clipboardText(), "before");
        EXPECT_EQ(selection->stringForType(ClipboardType::string), "selected before");
        EXPECT_TRUE(logged().filter("not taken").isEmpty()) << logged().join('\n').toStdString();
    }
}

TEST_F(PastesOnTheirWay, AWindowThatReadsNothingHoldsUpNoLaterPasteOnceItsTimeIsOver) {
    pasteInto("first.", 70);
    runTo(clock->now() + 1);
    pasteInto(" second.", 70);
    EXPECT_EQ(postedKeys().size(), 4u) << "the first is still in its time to be read";
    runTo(clock->now() + Paster::restoreReadLimit);
    EXPECT_EQ(postedKeys().size(), 8u) << "a window that reads nothing held up the second";
}

TEST_F(PastesOnTheirWay, ASecondPasteIntoAnotherApplicationLeavesTheFirstItsWords) {
    pasteInto("first.", 70);
    runTo(clock->now() + 1);
    const std::uint32_t second = pasteInto("second.", 80, 43);
    EXPECT_EQ(postedKeys().size(), 8u);
    EXPECT_EQ(board->readAs(80, second), "second.");
    runTo(clock->now() + Paster::restoreDelay + 0.1);
    EXPECT_EQ(clipboardText(), "before") << "the second's put-back waits for no stopped app";
    runTo(clock->now() + 6);
    EXPECT_EQ(board->readAs(70), "first.") << "the first application's words went elsewhere";
    runTo(clock->now() + Paster::restoreDelay + 0.2);
    EXPECT_EQ(clipboardText(), "before");
}

// A copy the user makes while a paste waits is theirs, and what comes back; the application the
// paste went to still reads the dictated words, not the user's copy.
TEST_F(PastesOnTheirWay, ACopyTheUserMakesWhileAPasteWaitsStaysTheirs) {
    pasteInto("dictated", 70);
    runTo(clock->now() + 6);
    board->clearContents();
    board->setString("theirs", ClipboardType::string);
    runTo(clock->now() + 0.5);
    EXPECT_EQ(board->readAs(70), "dictated");
    EXPECT_EQ(board->readAs(99), "theirs") << "another application pastes the user's copy";
    runTo(clock->now() + Paster::restoreDelay + 0.2);
    EXPECT_EQ(clipboardText(), "theirs");
    EXPECT_EQ(logged().filter(QRegularExpression("^paste #1 landed late: ")).size(), 1);
}

// While a paste waits to be read, the words are no other application's: a clipboard manager
// that copies every new clipboard gets nothing of them to take over, and the user's copy comes
// back after the paste as ever. A read by another application is no late read of the paste.
TEST_F(PastesOnTheirWay, OnlyTheApplicationPastedIntoReadsTheWords) {
    pasteInto("dictated", 70);
    EXPECT_EQ(board->readAs(99), std::nullopt) << "a clipboard manager got the words";
    EXPECT_EQ(board->readAs(70), "dictated");
    runTo(clock->now() + Paster::restoreDelay + 0.2);
    EXPECT_EQ(clipboardText(), "before");
    EXPECT_EQ(board->readAs(99), "before");

    pasteInto("late words", 70);
    runTo(clock->now() + Paster::restoreReadLimit + 1);
    EXPECT_EQ(board->readAs(99), "late words") << "a text not taken is the user's to paste";
    runTo(clock->now() + 1);
    EXPECT_TRUE(logged().filter("landed late").isEmpty()) << "another application's read";
    EXPECT_EQ(clipboardText(), "late words");
}

// An application that asks the user before it pastes (a terminal before a paste of several
// lines) shows a window of its own in front of the field once it has read the text: the text
// stays on the clipboard for it until that window has gone, the pill is told, and a Return
// spoken after the words is pressed into no window but the field's.
TEST_F(PastesOnTheirWay, AnApplicationThatAsksBeforePastingKeepsTheWordsUntilItIsAnswered) {
    int asked = 0;
    paster->onAsked = [&asked] {
        ++asked;
    };
    const std::uint32_t keysAt = pasteInto("two\nlines", 70);
    const DictationTarget target{"com.example.editor", editorPid, "Editor", std::nullopt, 70};
    paster->press(TrailingKey::enter, true, target);
    EXPECT_EQ(board->readAs(70, keysAt), "two\nlines");
    runTo(clock->now() + 0.05);
    workspace->frontWindow = 71; // its question
    runTo(clock->now() + 5);
    EXPECT_TRUE(keys->posted.size() == 4u) << "the Return answered the question";
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(clipboardText(), "two\nlines");
    EXPECT_EQ(logged().filter("the app asked before pasting").size(), 1);
    // The user answers Paste: the terminal reads the text again as the question goes.
    workspace->frontWindow = 70;
    EXPECT_EQ(board->readAs(70), "two\nlines");
    runTo(clock->now() + Paster::restoreDelay);
    EXPECT_EQ(clipboardText(), "two\nlines");
    runTo(clock->now() + 1);
    EXPECT_EQ(clipboardText(), "before");
}

} // namespace
