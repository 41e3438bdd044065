#include "AccessibleTree.h"
#include "DesktopSupport.h"
#include "RunningApp.h"
#include "XTestClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <tuple>

namespace {

using namespace DesktopSupport;
using AccessibleTree::named;
using AccessibleTree::Shown;

constexpr unsigned escapeKey = 9;
constexpr unsigned tabKey = 23;

// Tavrin's settings window as a screen reader reads it from the accessibility bus.
class ScreenReaderOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onTestDesktop() || qEnvironmentVariableIsEmpty("TAVRIN_EXE"))
            GTEST_SKIP() << "needs the test desktop and TAVRIN_EXE";
        switchOnAssistiveTechnologies();
        ASSERT_TRUE(mouse.connected());
    }

    // Starts Tavrin with `extra` in its settings file and opens its settings window through a
    // second start.
    void openSettings(const QJsonObject& extra = {}) {
        QFile file(tavrin.settingsPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        for (auto value = extra.begin(); value != extra.end(); ++value)
            settings.insert(value.key(), value.value());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        ASSERT_TRUE(tavrin.start());
        // Launched, it holds the one-instance lock; a second start then asks it to open its
        // settings.
        ASSERT_TRUE(waitUntil([&] { return tavrin.logHas("launch v"); }, 20000)) << tavrin.story();
        ASSERT_EQ(tavrin.runAgain().status, 0) << tavrin.story();
    }

    std::vector<Shown> shown() const { return AccessibleTree::showing(tavrin.pid()); }

    // Chooses the tab called `title` in the sidebar with the pointer and waits for its pane, and
    // for the first visit's tip to be dismissed where one covers it.
    void openTab(const QString& title) {
        std::optional<Shown> row;
        ASSERT_TRUE(waitUntil(
            [&] { return (row = named(shown(), title, "list item")).has_value(); }, 20000))
            << "no " << title.toStdString() << " row in the sidebar" << tavrin.story();
        click(*row);
        ASSERT_TRUE(waitUntil([&] {
            const auto now = named(shown(), title, "list item");
            return now && now->selected;
        })) << title.toStdString()
            << " was not chosen by a click at " << row->frame.center().x() << ","
            << row->frame.center().y() << "; the sidebar shows: " << sidebar().toStdString();
        if (waitUntil([&] { return named(shown(), "Got it", "push button").has_value(); }, 3000)) {
            const auto gotIt = atRest([&] { return named(shown(), "Got it", "push button"); });
            ASSERT_TRUE(gotIt);
            click(*gotIt);
            ASSERT_TRUE(
                waitUntil([&] { return !named(shown(), "Got it", "push button").has_value(); }));
        }
    }

    // The control called `name`, scrolled with the wheel into the window's view.
    std::optional<Shown> inView(const QString& name, const QString& role) {
        const auto window = named(shown(), "Tavrin", "frame");
        if (!window)
            return std::nullopt;
        const QRect view = window->frame.adjusted(0, 40, 0, -10);
        std::optional<Shown> found;
        for (int turn = 0; turn < 40; ++turn) {
            found = atRest([&] { return named(shown(), name, role); });
            if (!found || view.contains(found->frame))
                return found;
            mouse.scroll(view.right() - 120, view.center().y(),
                         found->frame.bottom() > view.bottom() ? 2 : -2);
        }
        return std::nullopt;
    }

    // The sidebar's rows where they are shown, the chosen one marked.
    QString sidebar() const {
        QStringList rows;
        for (const Shown& item : shown())
            if (item.role == "list item")
                rows << QString("%1 at %2,%3%4")
                            .arg(item.name)
                            .arg(item.frame.center().x())
                            .arg(item.frame.center().y())
                            .arg(item.selected ? " (chosen)" : "");
        return rows.join("; ");
    }

    void click(const Shown& item) { mouse.click(item.frame.center().x(), item.frame.center().y()); }

    RunningApp tavrin;
    XTestClient mouse;
};

// Every control on screen that takes the keys, the sidebar among them, has a name to say when the
// keys arrive there, on every pane and in the bug report window. The Customization pane is shown
// with a coloured glass look, which brings its Tint slider.
TEST_F(ScreenReaderOnDesktop, EveryControlTheKeysCanReachHasAName) {
    ASSERT_NO_FATAL_FAILURE(
        openSettings({{"pillColor", "mint"}, {"pillFinish", "glass"}, {"usageWords", 200000}}));
    // Each pane with a control it is known by.
    const std::vector<std::tuple<QString, QString, QString>> panes{
        {"Shortcut", "Esc cancels while recording", "check box"},
        {"Writing", "Lists", "check box"},
        {"Dictionary", "Learn from my fixes", "check box"},
        {"Customization", "Tint", "slider"},
        {"General", "Microphone", "combo box"}};
    for (const auto& [tab, control, role] : panes) {
        SCOPED_TRACE(tab.toStdString());
        ASSERT_NO_FATAL_FAILURE(openTab(tab));
        std::vector<Shown> now;
        ASSERT_TRUE(waitUntil([&] {
            now = shown();
            return named(now, control, role).has_value();
        })) << "no "
            << role.toStdString() << " named " << control.toStdString();
        QStringList unnamed;
        int reachable = 0;
        for (const Shown& item : now)
            if (item.focusable) {
                ++reachable;
                if (item.name.trimmed().isEmpty())
                    unnamed << item.role;
            }
        EXPECT_GT(reachable, 5);
        EXPECT_EQ(unnamed, QStringList()) << "focusable without a name";
    }

    // The bug report window the General pane opens: its note and address fields too.
    const auto report = inView("Report a Bug…", "push button");
    ASSERT_TRUE(report) << "no Report a Bug… in view";
    click(*report);
    std::vector<Shown> now;
    ASSERT_TRUE(waitUntil([&] {
        now = shown();
        return named(now, "Report a Bug", "dialog").has_value() &&
               named(now, "Include technical details", "check box").has_value();
    })) << "no bug report window"
        << tavrin.story();
    const QRect window = named(now, "Report a Bug", "dialog")->frame;
    QStringList fields;
    for (const Shown& item : now)
        if (item.focusable && item.role == "text" && window.contains(item.frame))
            fields << item.name;
    EXPECT_EQ(fields, (QStringList{"What went wrong?", "Your email (optional, so we can reply)"}));
}

// The recorder shows the talk key and a quick pick offers the same key: a screen reader tells
// them apart, as no two buttons of the Shortcut pane share a name.
TEST_F(ScreenReaderOnDesktop, TheRecorderAndTheQuickPickOfItsKeyReadApart) {
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(openTab("Shortcut"));
    std::vector<Shown> now;
    ASSERT_TRUE(waitUntil([&] {
        now = shown();
        return named(now, "Hold to talk", "label").has_value();
    })) << tavrin.story();
    QStringList buttons;
    QSet<QString> twice;
    for (const Shown& item : now)
        if (item.role == "push button" || item.role == "radio button") {
            if (buttons.contains(item.name))
                twice << item.name;
            buttons << item.name;
        }
    EXPECT_EQ(twice.values(), QStringList()) << buttons.join(" | ").toStdString();
    EXPECT_EQ(buttons.count("Right Ctrl"), 1)
        << "the recorder: " << buttons.join(" | ").toStdString();
    EXPECT_EQ(buttons.filter(QRegularExpression("^Right Ctrl, .+")).size(), 1)
        << "the quick pick: " << buttons.join(" | ").toStdString();
}

// The microphone drop-down's choices read as on screen only while its list is open: not while it
// is closed, nor once another pane is shown.
TEST_F(ScreenReaderOnDesktop, TheMicrophoneChoicesReadAsShownOnlyWhileTheirListIsOpen) {
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(openTab("General"));
    const auto choicesOnScreen = [&] {
        QStringList found;
        for (const Shown& item : AccessibleTree::everything(tavrin.pid()))
            if (item.role == "list item" && item.onScreen && item.name == "Automatic")
                found << item.name;
        return found;
    };
    std::optional<Shown> picker;
    ASSERT_TRUE(waitUntil([&] {
        return (picker = named(shown(), "Microphone", "combo box")).has_value();
    })) << tavrin.story();
    EXPECT_EQ(choicesOnScreen(), QStringList()) << "the list is closed";

    picker = inView("Microphone", "combo box");
    ASSERT_TRUE(picker) << "the drop-down never came into view";
    click(*picker);
    EXPECT_TRUE(waitUntil([&] { return !choicesOnScreen().isEmpty(); }))
        << "the open list's choices are not on the bus";
    mouse.tap(escapeKey);
    EXPECT_TRUE(waitUntil([&] { return choicesOnScreen().isEmpty(); })) << "the list closed";

    ASSERT_NO_FATAL_FAILURE(openTab("Shortcut"));
    EXPECT_EQ(choicesOnScreen(), QStringList()) << "another pane is open";
}

// What a screen reader or voice control does to a control stays done, as a click's does: the
// toggle of Customization's "Status text in the pill" is saved. A screen reader hears the choices
// of one among several as radio buttons, General's links as links, and of one control with the
// keys at a time: once they are in a pane, the sidebar's row no longer says it has them.
TEST_F(ScreenReaderOnDesktop, WhatAScreenReaderDoesIsKeptAndWhatItHearsIsWhatIsShown) {
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_NO_FATAL_FAILURE(openTab("Customization"));
    std::vector<Shown> now;
    ASSERT_TRUE(waitUntil([&] {
        now = shown();
        return named(now, "Status text in the pill", "check box").has_value();
    })) << tavrin.story();
    for (const char* choice : {"Pill", "No color"})
        EXPECT_TRUE(named(now, choice, "radio button")) << choice;
    const auto stored = [&](const QString& key) {
        QFile file(tavrin.settingsPath());
        return file.open(QIODevice::ReadOnly)
                   ? QJsonDocument::fromJson(file.readAll()).object().value(key).toBool()
                   : false;
    };
    ASSERT_FALSE(stored("hudShowsText"));
    ASSERT_TRUE(
        AccessibleTree::act(tavrin.pid(), "Status text in the pill", "check box", "Toggle"));
    EXPECT_TRUE(waitUntil([&] { return stored("hudShowsText"); })) << "the toggle was not saved";

    ASSERT_NO_FATAL_FAILURE(openTab("General"));
    EXPECT_TRUE(waitUntil([&] { return named(shown(), "Acknowledgements", "link").has_value(); }))
        << "the link reads as no link";

    // The keys on the sidebar, then Tab into the pane.
    const auto withTheKeys = [&] {
        QStringList found;
        for (const Shown& item : shown())
            if (item.focused)
                found << item.role + " " + item.name;
        return found;
    };
    const auto row = named(shown(), "General", "list item");
    ASSERT_TRUE(row);
    click(*row);
    ASSERT_TRUE(waitUntil([&] { return withTheKeys().contains("list item General"); }))
        << withTheKeys().join(", ").toStdString();
    mouse.tap(tabKey);
    QStringList focused;
    EXPECT_TRUE(waitUntil([&] {
        focused = withTheKeys();
        return focused.size() == 1 && !focused.front().startsWith("list");
    })) << "with the keys: "
        << focused.join(", ").toStdString();
}

// A screen reader hears each window as a window, and of each choice whether it is the one chosen
// and whether it is still locked: the settings and set-up windows read as frames, as the bug
// report reads as a dialog; the Shortcut pane's quick picks as radio buttons, the one of the talk
// key in use checked; every look a newcomer has not earned yet, material, colour, face or
// thinking animation, as locked, and none of those at hand.
TEST_F(ScreenReaderOnDesktop, EachWindowReadsAsOneAndEachChoiceSaysWhetherItIsChosenOrLocked) {
    ASSERT_NO_FATAL_FAILURE(openSettings({{"usageWords", 0}}));
    ASSERT_NO_FATAL_FAILURE(openTab("Shortcut"));
    EXPECT_TRUE(named(shown(), "Tavrin", "frame")) << "the settings window is no frame";
    std::vector<Shown> now;
    ASSERT_TRUE(waitUntil([&] {
        now = shown();
        return named(now, "Quick picks", "label").has_value();
    })) << tavrin.story();
    QStringList picks;
    for (const Shown& item : now)
        if (item.role == "radio button" && item.name.contains(", "))
            picks << item.name.section(", ", 0, 0) + (item.checked ? " (chosen)" : "");
    EXPECT_EQ(picks,
              (QStringList{"Right Alt", "Right Super", "Right Ctrl (chosen)", "Ctrl+Alt+D"}));

    ASSERT_NO_FATAL_FAILURE(openTab("Customization"));
    ASSERT_TRUE(waitUntil([&] {
        now = shown();
        return named(now, "Happy face", "radio button").has_value();
    })) << tavrin.story();
    const struct {
        const char* name;
        bool locked;
    } looks[]{{"Happy face", true}, {"Cat face", true},      {"Robot face", true},
              {"Cool face", true},  {"Solid", true},         {"Galaxy", true},
              {"Ring", true},       {"Classic face", false}, {"Glass", false},
              {"Mint", false},      {"Web", false}};
    for (const auto& look : looks) {
        const auto item = named(now, look.name, "radio button");
        ASSERT_TRUE(item) << look.name;
        EXPECT_EQ(item->description.startsWith("Locked"), look.locked)
            << look.name << ": \"" << item->description.toStdString() << "\"";
    }

    ASSERT_NO_FATAL_FAILURE(openTab("General"));
    ASSERT_TRUE(waitUntil([&] {
        return AccessibleTree::act(tavrin.pid(), "Run Setup Again…", "push button", "Press");
    })) << "no Run Setup Again… to press"
        << tavrin.story();
    EXPECT_TRUE(waitUntil([&] { return named(shown(), "Set Up Tavrin", "frame").has_value(); }))
        << "the set-up window is no frame";
}

// A change a person makes tells a screen reader of that change alone: a toggle in one pane sends
// no change of name or description from controls it left as they were, in that pane or another.
TEST_F(ScreenReaderOnDesktop, AToggleTellsOfItselfAlone) {
    ASSERT_NO_FATAL_FAILURE(openSettings());
    const struct {
        const char* tab;
        const char* toggle;
    } toggles[]{{"Writing", "Lists"},
                {"Customization", "Status text in the pill"},
                {"General", "Play sounds"},
                {"Shortcut", "Esc cancels while recording"}};
    for (const auto& toggle : toggles) {
        SCOPED_TRACE(toggle.toggle);
        ASSERT_NO_FATAL_FAILURE(openTab(toggle.tab));
        ASSERT_TRUE(
            waitUntil([&] { return named(shown(), toggle.toggle, "check box").has_value(); }));
        AccessibleTree::Heard heard(
            tavrin.pid(), {"object:state-changed:checked", "object:property-change:accessible-name",
                           "object:property-change:accessible-description"});
        ASSERT_TRUE(AccessibleTree::act(tavrin.pid(), toggle.toggle, "check box", "Toggle"));
        const auto toldOfToggle = [&] {
            for (const auto& event : heard.events())
                if (event.kind.startsWith("object:state-changed:checked") &&
                    event.name == toggle.toggle)
                    return true;
            return false;
        };
        ASSERT_TRUE(waitUntil(toldOfToggle)) << "the toggle was never told of";
        // Told of controls the toggle left as they were. The pill's words change by themselves,
        // a reward's notice among them.
        const auto others = [&] {
            QStringList told;
            for (const auto& event : heard.events())
                if (!event.kind.startsWith("object:state-changed") && event.name != toggle.toggle &&
                    event.role != "status bar")
                    told << event.kind.section(':', 1) + " of " + event.role + " \"" + event.name +
                                "\"";
            told.removeDuplicates();
            return told;
        };
        // Nothing shows that nothing comes: what a refresh of the panes changes comes within this.
        EXPECT_TRUE(staysFalseFor([&] { return !others().isEmpty(); }, 1000))
            << others().join(" | ").toStdString();
    }
}

// The pill reads as a status, and what it says is announced as it changes, wherever the keys
// are: "Listening" while the talk key is held, the next words once it is let go.
TEST_F(ScreenReaderOnDesktop, ThePillIsAStatusWhoseWordsAreAnnounced) {
    ASSERT_TRUE(tavrin.start());
    ASSERT_TRUE(waitUntil([&] { return tavrin.hasModel(); }, 60000)) << tavrin.story();
    AccessibleTree::Heard heard(tavrin.pid(), {"object:announcement"});
    mouse.key(RunningApp::talkKeycode, true);
    std::optional<Shown> pill;
    const bool listening = waitUntil([&] {
        pill = named(shown(), "Listening");
        return pill.has_value();
    });
    const auto announced = [&] {
        QStringList words;
        for (const auto& event : heard.events())
            words << event.words;
        return words;
    };
    const bool saidListening = waitUntil([&] { return announced().contains("Listening"); });
    mouse.key(RunningApp::talkKeycode, false);
    ASSERT_TRUE(listening) << "no pill said Listening" << tavrin.story();
    EXPECT_EQ(pill->role, "status bar");
    EXPECT_TRUE(saidListening) << announced().join(" | ").toStdString();
    EXPECT_TRUE(waitUntil([&] {
        const QStringList words = announced();
        return words.size() >= 2 && words.back() != "Listening";
    })) << "after the key: "
        << announced().join(" | ").toStdString();
}

} // namespace
