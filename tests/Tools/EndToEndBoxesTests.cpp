/*
 * Checks how the end-to-end tool finds, guards and clears another application's text box, against
 * simulated windows, keyboard, workspace and clock. A typical test opens a target process, puts
 * boxes in its window and calls one function; stopOf turns a Stop into text, or gives "(no stop)"
 * when the call ends normally. The cases go from plain text rules, through finding a box and
 * noticing the user's input, to opening an application and waiting for its empty box. Loops over
 * cases share one fixture, so several of them reset what the case before left behind.
 */
#include "EndToEndFixture.h"
#include "Tools/EndToEndBoxes.h"

namespace {

// ---- Flattening and empty boxes

TEST(EndToEndFlat, FlattensListsAndBlanks) {
    // A list marker is dropped only at the start of a line and only when a blank follows its short
    // number or bullet: the three digits of "123. x" and the decimal point of "1.5 kg" stay. Runs
    // of blanks, the no-break and em spaces among them, and line ends become one space, so "\r\n"
    // gives a single space and not two.
    const std::vector<std::pair<QString, QString>> cases{
        {"1. Buy milk\n2) Eggs", "Buy milk Eggs"},
        {"- a\n• b", "a b"},
        {"123. x", "123. x"},
        {"1.5 kg", "1.5 kg"},
        {" 7) x", "x"},
        {"a \t  b\u00a0\u2003c", "a b c"},
        {"one\r\ntwo\u2028three", "one two three"},
        {"", ""},
    };
    for (const auto& [text, flattened] : cases)
        EXPECT_EQ(flat(text), flattened) << text.toStdString();
}

// Blanks at both ends don't count, but what remains must equal a placeholder in full and in case:
// "  Ask anything \n" is empty, while "Ask anything!" and "ask anything" are taken as typed words.
// A value that can't be read counts as not empty, so a box of unknown content isn't treated as
// free to use.
TEST_F(EndToEndToolTest, EmptyMeansBlankOrAPlaceholderReadExactly) {
    Target& chat = open(chatPid, "com.openai.chat");
    auto box = addBox(chat, 100);
    const std::vector<std::pair<std::optional<QString>, bool>> cases{
        {QString(" \n\t "), true},
        {QString("  Ask anything \n"), true},
        {QString("Ask ChatGPT"), true},
        {QString("ask anything"), false},
        {QString("Ask anything!"), false},
        {QString("hello"), false},
        {std::nullopt, false},
    };
    for (const auto& [text, empty] : cases) {
        // An absent text stands for a failed read: the box answers with the noValue error, which
        // must not be confused with an empty string.
        if (text)
            box->set(AccessibilityAttribute::value, *text);
        else
            box->fail(AccessibilityAttribute::value, Platform::AccessibilityError::noValue);
        EXPECT_EQ(isEmpty(box), empty) << text.value_or("(unreadable)").toStdString();
    }
}

// The focused element must be a text area, and it must be empty. A text field fails the first
// check, a text area holding "draft" fails the second, and once both hold the call returns the
// element itself.
TEST_F(EndToEndToolTest, EmptyFieldWantsAFocusedEmptyTextArea) {
    Target& editor = open(editorPid, "org.xfce.mousepad");
    auto field = addBox(editor, 100, true, "AXTextField");
    // stopOf takes a task, while emptyField is an ordinary call. The co_return makes the lambda a
    // coroutine, so a Stop thrown inside it comes out through the task.
    EXPECT_EQ(stopOf([&]() -> Task<void> {
                  emptyField(editorPid);
                  co_return;
              }()),
              "no message box is focused");
    // This box takes the focus from the text field, and its default role passes the check that
    // stopped the first call.
    auto box = addBox(editor, 200);
    box->set(AccessibilityAttribute::value, QString("draft"));
    EXPECT_EQ(stopOf([&]() -> Task<void> {
                  emptyField(editorPid);
                  co_return;
              }()),
              "the text box has text in it (or couldn't be read), so it was left alone");
    // A null string counts as blank here, just as spaces do.
    box->set(AccessibilityAttribute::value, QString());
    EXPECT_EQ(emptyField(editorPid), AccessibilityElementRef(box));
}

// ---- Finding the box

TEST_F(EndToEndToolTest, FindTextBoxTakesTheLowestAndTheFirstAmongEquals) {
    struct Case {
        const char* name;
        std::vector<std::optional<double>> heights; // none: position unreadable
        // Index into the boxes in the order they were added.
        int expected;
    };
    // Heights grow downwards, so the greatest one belongs to the lowest box. A box without a
    // readable position takes part with height 0: it beats -20 but loses to 10. On a tie, as with
    // 300 and 300, the box met first stays.
    const std::vector<Case> cases{
        {"lower wins", {100, 300, 200}, 1},
        {"first of equals", {300, 300}, 0},
        {"unreadable ranks at 0", {std::nullopt, -20}, 0},
        {"unreadable loses to any below 0", {std::nullopt, 10}, 1},
    };
    for (const Case& c : cases) {
        // Opened anew for each case: were the first case's box at 300 still in the window, it
        // would come before the equal ones of the second.
        Target& target = open(editorPid, "org.xfce.mousepad");
        std::vector<std::shared_ptr<SimAXElement>> boxes;
        for (const auto& height : c.heights) {
            // Added without focus, so the choice can't rest on which box has it.
            auto box = addBox(target, height.value_or(0), false);
            if (!height)
                box->attributes.remove(AccessibilityAttribute::position);
            boxes.push_back(box);
        }
        EXPECT_EQ(findTextBox(target.window, searchSeconds),
                  AccessibilityElementRef(boxes[c.expected]))
            << c.name;
    }
}

// Two separate limits bound the search in a huge or slow tree: the number of elements and the
// seconds given by the caller. Reaching either gives null, even though a box exists further down.
TEST_F(EndToEndToolTest, FindTextBoxStopsAtTwoThousandElementsAndAtItsDeadline) {
    // A chain of groups, the box below the last.
    const auto chain = [this](int groups, double answerSeconds) {
        // Each element has a single child, so the box is the last one the search can come to,
        // after the root and all the groups: groups + 2 elements in total.
        auto root = ax->make(editorPid);
        auto parent = root;
        for (int i = 0; i < groups; ++i) {
            auto group = ax->make(editorPid);
            group->answerSeconds = answerSeconds;
            parent->set(AccessibilityAttribute::children, QList<AccessibilityElementRef>{group});
            parent = group;
        }
        auto box = ax->make(editorPid);
        box->set(AccessibilityAttribute::role, QString("AXTextArea"));
        parent->set(AccessibilityAttribute::children, QList<AccessibilityElementRef>{box});
        return std::pair{root, box};
    };
    // 1 root, 1998 groups and 1 box make 2000 elements, just within the limit. One group more
    // makes the box the 2001st, and it is no longer found.
    const auto [near, nearBox] = chain(1998, 0);
    EXPECT_EQ(findTextBox(near, searchSeconds), AccessibilityElementRef(nearBox));
    const auto [far, farBox] = chain(1999, 0);
    EXPECT_EQ(findTextBox(far, searchSeconds), nullptr);
    // Each group takes 0.1 s to answer, read twice: the box is 6 s away.
    const auto [slow, slowBox] = chain(30, 0.1);
    // The same small tree is searched twice, first with too little time for 6 s of answers and
    // then with 10 s. That the second search succeeds shows that time, not the element count,
    // ended the first.
    EXPECT_EQ(findTextBox(slow, searchSeconds), nullptr);
    EXPECT_EQ(findTextBox(slow, 10), AccessibilityElementRef(slowBox));
}

// ---- The safety guard and the test's own keys

TEST_F(EndToEndToolTest, TheGuardAllowsInputWithinFiftyMillisecondsOfTheTestsOwn) {
    struct Case {
        const char* name;
        std::optional<double> inputAfter; // seconds after the test's own last input
        bool inFront;
        QString stop;
    };
    // The guard compares the time of the last input with that of the test's own last key. An input
    // 30 ms after that key is put down to the test itself; one 100 ms after it is taken as the
    // user's and stops the test. With no window in front there is a stop even without any input.
    const std::vector<Case> cases{
        {"no input", std::nullopt, true, "(no stop)"},
        {"30 ms after", 0.03, true, "(no stop)"},
        {"100 ms after", 0.1, true,
         "the keyboard or mouse was used, so the test stopped to be safe [all]"},
        {"nothing in front", std::nullopt, false,
         "another app came to the front, so the test stopped to be safe [all]"},
    };
    for (const Case& c : cases) {
        open(editorPid, "org.xfce.mousepad");
        if (!c.inFront)
            workspace->frontmost.reset();
        clock->advance(1);
        // lastOwnInput gives a reference, so the moment can be set directly without sending a key.
        lastOwnInput() = clock->now();
        if (c.inputAfter) {
            clock->advance(*c.inputAfter);
            idle->input();
        }
        // The check comes a full second after the input, so the gap between the two inputs
        // decides, not how recent the last one is.
        clock->advance(1);
        EXPECT_EQ(stopOf([]() -> Task<void> {
                      checkFront(editorPid);
                      co_return;
                  }()),
                  c.stop)
            << c.name;
        // Moves the last event far into the past, so the input of this case can't count in the
        // next.
        idle->lastEvent = -1e9;
    }
}

// The guard has to measure time in a way that a change of the date doesn't disturb. Setting the
// date back an hour must not look like input, and setting it two hours ahead must not make a real
// input, half a second old, seem long past.
TEST_F(EndToEndToolTest, AWallClockStepNeitherTripsNorHidesTheGuard) {
    open(editorPid, "org.xfce.mousepad");
    clock->advance(1);
    clock->shiftDate(-3600);
    EXPECT_NO_THROW(checkFront(editorPid));
    clock->shiftDate(7200);
    idle->input();
    clock->advance(0.5);
    EXPECT_THROW(checkFront(editorPid), Stop);
}

// A key press is a down and an up with the same flags. With Ctrl four events are posted although
// presses() lists two, and all four must bear the tag of the test's own events. The time of the
// last own input has to keep up with each press, because the guard measures from it.
TEST_F(EndToEndToolTest, KeysAreTaggedCarryOnlyCtrlAndNeverSendAMessage) {
    open(editorPid, "org.xfce.mousepad");
    const std::vector<std::pair<std::uint16_t, bool>> cases{
        {KeyCode::n, true}, {KeyCode::a, true}, {KeyCode::w, true}, {KeyCode::deleteBack, false}};
    for (const auto& [code, control] : cases) {
        keys->posted.clear();
        ASSERT_TRUE(finish(key(code, control)));
        // The general Ctrl bit goes together with the one for the left key; a press without Ctrl
        // carries no flags at all.
        const std::uint64_t flags = control ? EventFlag::control | EventFlag::leftControl : 0;
        EXPECT_EQ(presses(), (std::vector<std::tuple<int, bool, std::uint64_t>>{
                                 {code, true, flags}, {code, false, flags}}));
        EXPECT_EQ(keys->posted.size(), control ? 4u : 2u);
        for (const KeyEvent& event : keys->posted)
            EXPECT_EQ(event.sourceUserData, Paster::ownEventTag);
        EXPECT_NEAR(lastOwnInput(), clock->now(), 0.051);
    }
    // These codes are refused before anything is posted: the task does end, but with an error, and
    // the keyboard stays untouched.
    for (const std::uint16_t refused : {36, 76}) {
        keys->posted.clear();
        const auto outcome = finish(key(refused, false));
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->succeeded());
        EXPECT_TRUE(keys->posted.empty());
    }
}

// ---- Before a paste, and clearing after it

TEST_F(EndToEndToolTest, SameEmptyBoxAcceptsTheBoxOrItsReplacementOnly) {
    // The focused element is accepted if it is the remembered box or the lowest box of the window,
    // and then it must still be empty. The box to use is the one returned, which can differ from
    // the one passed in.
    Target& chat = open(chatPid, "com.openai.chat");
    auto box = addBox(chat, 100);
    EXPECT_EQ(sameEmptyBox(box, chatPid), AccessibilityElementRef(box));
    // The application rebuilt its box in the same window: the new one is the lowest and
    // focused.
    auto rebuilt = addBox(chat, 200);
    EXPECT_EQ(sameEmptyBox(box, chatPid), AccessibilityElementRef(rebuilt));
    // Focus on a box that is not the lowest is another box.
    addBox(chat, 300, false);
    EXPECT_THROW(sameEmptyBox(box, chatPid), Stop);
    // The first box has the focus again, although two lower ones exist. Being the very box asked
    // for it is accepted in spite of its place, so the stop below is about its text alone.
    focus(chat, box);
    box->set(AccessibilityAttribute::value, QString("typed by the user"));
    EXPECT_EQ(stopOf([&]() -> Task<void> {
                  sameEmptyBox(box, chatPid);
                  co_return;
              }()),
              "the text box got text in it (or couldn't be read), so nothing was pasted");
}

// The box is emptied by setting its value where that is possible and the box isn't a web one,
// otherwise by keys. In the last case it holds words beyond the pasted ones, so clear stops before
// it presses a key and the text stays.
TEST_F(EndToEndToolTest, ClearEmptiesByValueByKeysOrRefuses) {
    struct Case {
        const char* name;
        bool web;
        bool settable;
        QString inBox;
        QString stop;
        bool keysPosted;
    };
    const std::vector<Case> cases{
        {"text view by value", false, true, "hello there", "(no stop)", false},
        {"value refused, keys", false, false, "hello there", "(no stop)", true},
        {"web box by keys", true, true, "hello there", "(no stop)", true},
        {"the user's words too", false, true, "hello there and more",
         "the text box holds more than the test pasted, so it wasn't cleared [all]", false},
    };
    for (const Case& c : cases) {
        keys->posted.clear();
        Target& target = open(editorPid, "org.xfce.mousepad");
        auto box = addBox(target, 100);
        // A value that can't be set forces the keyboard route. The web box keeps its settable
        // value and must go by keys all the same.
        if (!c.settable)
            box->settable.removeAll(AccessibilityAttribute::value);
        box->set(AccessibilityAttribute::value, c.inBox);
        EXPECT_EQ(stopOf(clear(box, editorPid, c.inBox, "hello there", c.web)), c.stop) << c.name;
        EXPECT_EQ(!keys->posted.empty(), c.keysPosted) << c.name;
        // The box must end empty exactly when there was no stop, so a refusal leaves the user's
        // words in place.
        EXPECT_EQ(value(box).isEmpty(), c.stop == "(no stop)") << c.name;
    }
}

// ---- The whole tree of chat applications

TEST_F(EndToEndToolTest, ShowPagePutsBackTheFirstValuesSeenOnce) {
    const App& chat = appOf("claude");
    Target& target = open(chatPid, chat.bundleID);
    target.app->set(AccessibilityAttribute::manualAccessibility, false);
    target.app->settable << AccessibilityAttribute::manualAccessibility;
    // By the second call the attribute is already true. If that were remembered in place of the
    // first value, putBackPage would write true and the application would stay changed. So the
    // false seen first is kept, and the process is listed once.
    showPage(chat, true);
    showPage(chat, true);
    EXPECT_EQ(target.app->attributes.value(AccessibilityAttribute::manualAccessibility).as<bool>(),
              true);
    EXPECT_EQ(changedPages(), std::vector<pid_t>{chatPid});
    // Forgets the writes of showPage, so the count below covers the putting back alone: two calls,
    // one write.
    target.app->writes.clear();
    putBackPage(chatPid);
    putBackPage(chatPid);
    EXPECT_EQ(target.app->attributes.value(AccessibilityAttribute::manualAccessibility).as<bool>(),
              false);
    EXPECT_EQ(target.app->writes.size(), 1u);
    EXPECT_TRUE(changedPages().empty());

    // Neither a document editor nor a chat application that is not running is touched.
    target.app->writes.clear();
    showPage(appOf("textedit"), true);
    // With nothing running there is no process to change, though the same call changed one a
    // moment ago.
    workspace->running.clear();
    showPage(chat, true);
    EXPECT_TRUE(target.app->writes.empty());
    EXPECT_TRUE(changedPages().empty());
}

// ---- Reaching an empty box

TEST_F(EndToEndToolTest, OpenEmptyBoxReachesTheBoxOrSaysWhyNot) {
    struct Case {
        const char* name;
        const char* key;
        bool installed;
        bool comesForward;
        QString title;
        bool boxFocused;
        QString stop;
        QString frontAs = {}; // the workspace's identity of the window in front, else the app's
    };
    // A title has to name the test document, and a leading * before its path is accepted. The
    // identity in front may be the desktop file's or the window class: "Mousepad" passes for the
    // editor, while "Gedit" ends like a window that never came.
    const std::vector<Case> cases{
        {"not installed", "textedit", false, true, "", true, "not installed"},
        {"never in front", "textedit", true, false, "", true, "it didn't come to the front"},
        {"another document", "textedit", true, true, "/home/u/Other.txt - Mousepad", true,
         "Mousepad's front window isn't the test document"},
        {"the test document", "textedit", true, true,
         "*/tmp/x/Tavrin end-to-end test.txt - Mousepad", true, "(no stop)"},
        {"a box found and focused", "textedit", true, true,
         "/tmp/x/Tavrin end-to-end test.txt - Mousepad", false, "(no stop)"},
        {"a chat's new chat", "claude", true, true, "Claude", false, "(no stop)"},
        {"the editor known by its window class", "textedit", true, true,
         "/tmp/x/Tavrin end-to-end test.txt - Mousepad", true, "(no stop)", "Mousepad"},
        {"another editor's window class", "textedit", true, true,
         "/tmp/x/Tavrin end-to-end test.txt - Mousepad", true, "it didn't come to the front",
         "Gedit"},
    };
    for (const Case& c : cases) {
        const App& app = appOf(c.key);
        // An application left running or in front by the case before would let this one pass
        // without its own launch.
        workspace->installed.clear();
        workspace->opened.clear();
        workspace->running.clear();
        workspace->frontmost.reset();
        if (c.installed)
            workspace->installed[app.bundleID] = "/usr/share/applications/app.desktop";
        std::shared_ptr<SimAXElement> box;
        // The callback refers to this round's case, application and box, so each round has to
        // install a new one before openEmptyBox runs.
        workspace->onOpen = [&](const Platform::Sim::SimWorkspace::OpenRequest&) {
            if (c.comesForward) {
                Target& target =
                    open(editorPid, c.frontAs.isEmpty() ? app.bundleID : c.frontAs, c.title);
                box = addBox(target, 100, c.boxFocused);
            }
            // The launch itself succeeds even when no window follows, so "never in front" ends by
            // waiting and not by a failed launch.
            return true;
        };
        const double from = clock->now();
        EXPECT_EQ(stopOf(openEmptyBox(app, "/tmp/x")), c.stop) << c.name;
        EXPECT_EQ(workspace->opened.size(), c.installed ? 1u : 0u) << c.name;
        // The wait is given up after 10 s of simulated time; the tolerance leaves room for its
        // last step.
        if (c.stop == "it didn't come to the front") {
            EXPECT_NEAR(clock->now() - from, 10, 0.3) << c.name;
        }
        if (c.stop == "(no stop)") {
            EXPECT_EQ(targets[editorPid]
                          .box->attributes.value(AccessibilityAttribute::role)
                          .as<QString>(),
                      "AXTextArea")
                << c.name;
            // Among the rows that reach a box, only the editor's unfocused one may be written to.
            // The chat's box starts without focus too, yet has to be reached without a write.
            EXPECT_EQ(box->writes.empty(), c.boxFocused || app.expected == AppCategory::aiChat)
                << c.name << ": focused through Accessibility only when it had to be";
        }
        // Whatever this case recorded in changedPages is taken out here, so that it isn't carried
        // into the next.
        for (const pid_t pid : changedPages())
            takePage(pid);
    }
}

// A Mousepad window without a GTK application id is known by its class alone: its desktop
// file names no window class.
TEST(EndToEndApps, AnApplicationIsKnownByItsDesktopFileOrItsWindowClass) {
    // Either name is enough, but it must belong to the same application. An empty or absent
    // identity matches nothing, so a window that can't be identified isn't taken for the one under
    // test.
    const struct {
        const char* key;
        std::optional<QString> identity;
        bool known;
    } cases[] = {
        {"textedit", "org.xfce.mousepad", true},
        {"textedit", "Mousepad", true},
        {"textedit", "Gedit", false},
        {"textedit", "", false},
        {"claude", "com.anthropic.claudefordesktop", true},
        {"claude", "Mousepad", false},
        {"claude", "", false},
        {"claude", std::nullopt, false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(knownAs(appOf(row.key), row.identity), row.known)
            << row.key << " as \"" << row.identity.value_or("(none)").toStdString() << '"';
}

} // namespace
