#include "Dictation/Paster.h"
#include "Platform/InputIdle.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/Sim/SimInputIdle.h"
#include "QtPrinters.h"
#include "SimDesktop.h"
#include "Tools/EndToEnd.h"
#include "Tools/EndToEndBoxes.h"
#include "Tools/EndToEndSentence.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace {

using namespace EndToEnd;
using Platform::AccessibilityElementRef;
using Platform::AccessibilityPoint;
using Platform::AccessibilityValue;
using Platform::ClipboardItem;
using Platform::EventType;
using Platform::KeyEvent;
using Platform::Sim::SimAXElement;
namespace AccessibilityAttribute = Platform::AccessibilityAttribute;
namespace EventFlag = Platform::EventFlag;
namespace ClipboardType = Platform::ClipboardType;

constexpr pid_t editorPid = 42;
constexpr pid_t chatPid = 77;

const App& appOf(const QString& key) {
    for (const App& app : apps())
        if (app.key == key)
            return app;
    throw std::logic_error("no such test application");
}

// A simulated desktop with an idle counter, and applications the tests bring forward: each a
// window holding message boxes. The applications answer the test's keys as a text box would:
// Command-V pastes the clipboard, Command-A selects all, Delete removes the selection, and a
// chat application's Command-N replaces its box with a new empty one.
class EndToEndToolTest : public SimDesktop {
public:
    struct Target {
        pid_t pid = 0;
        std::shared_ptr<SimAXElement> app;
        std::shared_ptr<SimAXElement> window;
        std::shared_ptr<SimAXElement> box;
        bool selected = false;
    };

    void SetUp() override {
        SimDesktop::SetUp();
        idle = install<Platform::Sim::SimInputIdle>(Platform::setInputIdle);
        started() = clock->now();
        lastOwnInput() = clock->now();
        setLeftText(std::nullopt);
        for (const pid_t pid : changedPages())
            takePage(pid);
        stopping() = false;
        keys->createTap(Platform::eventMaskBit(EventType::keyDown),
                        [this](const KeyEvent& event) { answer(event); });
    }
    void TearDown() override {
        // Work a case left waiting on the clock runs out, so none stays suspended.
        clock->advance(600);
        // A box names its window and the window lists its boxes: the fixture's own cycles.
        for (auto& [pid, target] : targets) {
            if (target.window)
                target.window->attributes.clear();
            if (target.app)
                target.app->attributes.clear();
        }
        targets.clear();
        Platform::setInputIdle(nullptr);
        SimDesktop::TearDown();
    }

    Target& open(pid_t pid, const QString& id, const QString& title = "Window") {
        Target& target = targets[pid];
        if (target.window)
            target.window->attributes.clear();
        target.pid = pid;
        target.app = ax->app(pid);
        target.app->attributes.remove(AccessibilityAttribute::focusedUIElement);
        target.box.reset();
        target.window = ax->make(pid);
        target.window->set(AccessibilityAttribute::title, title);
        target.app->set(AccessibilityAttribute::focusedWindow,
                        AccessibilityValue(AccessibilityElementRef(target.window)));
        target.window->set(AccessibilityAttribute::children, QList<AccessibilityElementRef>{});
        workspace->running.push_back({id, pid, id, std::nullopt});
        workspace->frontmost = workspace->running.back();
        return target;
    }

    // A message box in the target's window at height `y`; the focused one unless told.
    std::shared_ptr<SimAXElement> addBox(Target& target, double y, bool takesFocus = true,
                                         const QString& role = "AXTextArea") {
        auto box = ax->make(target.pid);
        box->set(AccessibilityAttribute::role, role);
        box->set(AccessibilityAttribute::value, QString());
        box->set(AccessibilityAttribute::position, AccessibilityPoint{0, y});
        box->set(AccessibilityAttribute::window,
                 AccessibilityValue(AccessibilityElementRef(target.window)));
        box->settable << AccessibilityAttribute::value << AccessibilityAttribute::focused;
        box->onSet = [this, &target, weak = std::weak_ptr(box)](const QString& attribute,
                                                                const AccessibilityValue&) {
            if (attribute == AccessibilityAttribute::focused)
                focus(target, weak.lock());
        };
        auto children = target.window->attributes.value(AccessibilityAttribute::children)
                            .as<QList<AccessibilityElementRef>>()
                            .value_or(QList<AccessibilityElementRef>{});
        children << box;
        target.window->set(AccessibilityAttribute::children, children);
        if (takesFocus)
            focus(target, box);
        return box;
    }

    void focus(Target& target, const std::shared_ptr<SimAXElement>& box) {
        target.box = box;
        target.app->set(AccessibilityAttribute::focusedUIElement,
                        AccessibilityValue(AccessibilityElementRef(box)));
    }

    static QString value(const std::shared_ptr<SimAXElement>& box) {
        return box->attributes.value(AccessibilityAttribute::value)
            .as<QString>()
            .value_or("(unreadable)");
    }

    Target* frontTarget() {
        if (!workspace->frontmost)
            return nullptr;
        const auto found = targets.find(workspace->frontmost->processIdentifier);
        return found == targets.end() ? nullptr : &found->second;
    }

    void answer(const KeyEvent& event) {
        Target* target = frontTarget();
        const bool command = event.flags & EventFlag::command;
        if (target && event.keyCode == KeyCode::n && command)
            addBox(*target, 500);
        if (!target || !target->box)
            return;
        const auto text = board->stringForType(ClipboardType::string);
        if (event.keyCode == 9 && command && text && !refusesPaste) {
            target->box->set(AccessibilityAttribute::value, value(target->box) + *text);
            if (pasted)
                pasted();
        } else if (event.keyCode == KeyCode::a && command)
            target->selected = true;
        else if (event.keyCode == KeyCode::deleteBack && target->selected)
            target->box->set(AccessibilityAttribute::value, QString());
    }

    // The keys posted as (code, down, flags) for those that are key presses.
    std::vector<std::tuple<int, bool, std::uint64_t>> presses() const {
        std::vector<std::tuple<int, bool, std::uint64_t>> found;
        for (const KeyEvent& event : keys->posted)
            if (event.type != EventType::flagsChanged)
                found.emplace_back(event.keyCode, event.type == EventType::keyDown, event.flags);
        return found;
    }

    // Runs the task on the virtual clock for up to `seconds`.
    template <class T> std::optional<Outcome<T>> finish(Task<T> task, double seconds = 120) {
        auto outcome = std::make_shared<std::optional<Outcome<T>>>();
        spawn(std::move(task), [outcome](Outcome<T> done) { *outcome = std::move(done); });
        for (double spent = 0; spent < seconds && !*outcome; spent += 0.05) {
            clock->advance(0.05);
            // Signals arrive through the event loop.
            QCoreApplication::processEvents();
        }
        return *outcome;
    }

    template <class T> QString stopOf(Task<T> task) {
        auto outcome = finish(std::move(task));
        if (!outcome)
            return "(still running)";
        try {
            outcome->take();
        } catch (const Stop& stop) {
            return stop.why + (stop.all ? " [all]" : "");
        }
        return "(no stop)";
    }

    Platform::Sim::SimInputIdle* idle = nullptr;
    std::map<pid_t, Target> targets;
    bool refusesPaste = false;
    std::function<void()> pasted;
};

// ---- Opening an application from its desktop file

// ---- Flattening and empty boxes

TEST(EndToEndFlat, FlattensListsAndBlanks) {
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
        if (text)
            box->set(AccessibilityAttribute::value, *text);
        else
            box->fail(AccessibilityAttribute::value, Platform::AccessibilityError::noValue);
        EXPECT_EQ(isEmpty(box), empty) << text.value_or("(unreadable)").toStdString();
    }
}

TEST_F(EndToEndToolTest, EmptyFieldWantsAFocusedEmptyTextArea) {
    Target& editor = open(editorPid, "org.xfce.mousepad");
    auto field = addBox(editor, 100, true, "AXTextField");
    EXPECT_EQ(stopOf([&]() -> Task<void> {
                  emptyField(editorPid);
                  co_return;
              }()),
              "no message box is focused");
    auto box = addBox(editor, 200);
    box->set(AccessibilityAttribute::value, QString("draft"));
    EXPECT_EQ(stopOf([&]() -> Task<void> {
                  emptyField(editorPid);
                  co_return;
              }()),
              "the text box has text in it (or couldn't be read), so it was left alone");
    box->set(AccessibilityAttribute::value, QString());
    EXPECT_EQ(emptyField(editorPid), AccessibilityElementRef(box));
}

// ---- Finding the box

TEST_F(EndToEndToolTest, FindTextBoxTakesTheLowestAndTheFirstAmongEquals) {
    struct Case {
        const char* name;
        std::vector<std::optional<double>> heights; // none: position unreadable
        int expected;
    };
    const std::vector<Case> cases{
        {"lower wins", {100, 300, 200}, 1},
        {"first of equals", {300, 300}, 0},
        {"unreadable ranks at 0", {std::nullopt, -20}, 0},
        {"unreadable loses to any below 0", {std::nullopt, 10}, 1},
    };
    for (const Case& c : cases) {
        Target& target = open(editorPid, "org.xfce.mousepad");
        std::vector<std::shared_ptr<SimAXElement>> boxes;
        for (const auto& height : c.heights) {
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

TEST_F(EndToEndToolTest, FindTextBoxStopsAtTwoThousandElementsAndAtItsDeadline) {
    // A chain of groups, the box below the last.
    const auto chain = [this](int groups, double answerSeconds) {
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
    const auto [near, nearBox] = chain(1998, 0);
    EXPECT_EQ(findTextBox(near, searchSeconds), AccessibilityElementRef(nearBox));
    const auto [far, farBox] = chain(1999, 0);
    EXPECT_EQ(findTextBox(far, searchSeconds), nullptr);
    // Each group takes 0.1 s to answer, read twice: the box is 6 s away.
    const auto [slow, slowBox] = chain(30, 0.1);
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
        lastOwnInput() = clock->now();
        if (c.inputAfter) {
            clock->advance(*c.inputAfter);
            idle->input();
        }
        clock->advance(1);
        EXPECT_EQ(stopOf([]() -> Task<void> {
                      checkFront(editorPid);
                      co_return;
                  }()),
                  c.stop)
            << c.name;
        idle->lastEvent = -1e9;
    }
}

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

TEST_F(EndToEndToolTest, KeysAreTaggedCarryOnlyCommandAndNeverSendAMessage) {
    open(editorPid, "org.xfce.mousepad");
    const std::vector<std::pair<std::uint16_t, bool>> cases{
        {KeyCode::n, true}, {KeyCode::a, true}, {KeyCode::w, true}, {KeyCode::deleteBack, false}};
    for (const auto& [code, command] : cases) {
        keys->posted.clear();
        ASSERT_TRUE(finish(key(code, command)));
        const std::uint64_t flags = command ? EventFlag::command : 0;
        EXPECT_EQ(presses(), (std::vector<std::tuple<int, bool, std::uint64_t>>{
                                 {code, true, flags}, {code, false, flags}}));
        EXPECT_EQ(keys->posted.size(), command ? 4u : 2u);
        for (const KeyEvent& event : keys->posted)
            EXPECT_EQ(event.sourceUserData, Paster::ownEventTag);
        EXPECT_NEAR(lastOwnInput(), clock->now(), 0.051);
    }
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
    focus(chat, box);
    box->set(AccessibilityAttribute::value, QString("typed by the user"));
    EXPECT_EQ(stopOf([&]() -> Task<void> {
                  sameEmptyBox(box, chatPid);
                  co_return;
              }()),
              "the text box got text in it (or couldn't be read), so nothing was pasted");
}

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
        if (!c.settable)
            box->settable.removeAll(AccessibilityAttribute::value);
        box->set(AccessibilityAttribute::value, c.inBox);
        EXPECT_EQ(stopOf(clear(box, editorPid, c.inBox, "hello there", c.web)), c.stop) << c.name;
        EXPECT_EQ(!keys->posted.empty(), c.keysPosted) << c.name;
        EXPECT_EQ(value(box).isEmpty(), c.stop == "(no stop)") << c.name;
    }
}

// ---- The whole tree of chat applications

TEST_F(EndToEndToolTest, ShowPagePutsBackTheFirstValuesSeenOnce) {
    const App& chat = appOf("claude");
    Target& target = open(chatPid, chat.bundleID);
    target.app->set(AccessibilityAttribute::manualAccessibility, false);
    target.app->settable << AccessibilityAttribute::manualAccessibility;
    showPage(chat, true);
    showPage(chat, true);
    EXPECT_EQ(target.app->attributes.value(AccessibilityAttribute::manualAccessibility).as<bool>(),
              true);
    EXPECT_EQ(changedPages(), std::vector<pid_t>{chatPid});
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
    };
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
    };
    for (const Case& c : cases) {
        const App& app = appOf(c.key);
        workspace->installed.clear();
        workspace->opened.clear();
        workspace->running.clear();
        workspace->frontmost.reset();
        if (c.installed)
            workspace->installed[app.bundleID] = "/usr/share/applications/app.desktop";
        std::shared_ptr<SimAXElement> box;
        workspace->onOpen = [&](const Platform::Sim::SimWorkspace::OpenRequest&) {
            if (c.comesForward) {
                Target& target = open(editorPid, app.bundleID, c.title);
                box = addBox(target, 100, c.boxFocused);
            }
            return true;
        };
        const double from = clock->now();
        EXPECT_EQ(stopOf(openEmptyBox(app, "/tmp/x")), c.stop) << c.name;
        EXPECT_EQ(workspace->opened.size(), c.installed ? 1u : 0u) << c.name;
        if (!c.comesForward) {
            EXPECT_NEAR(clock->now() - from, 10, 0.3) << c.name;
        }
        if (c.stop == "(no stop)") {
            EXPECT_EQ(targets[editorPid]
                          .box->attributes.value(AccessibilityAttribute::role)
                          .as<QString>(),
                      "AXTextArea")
                << c.name;
            EXPECT_EQ(box->writes.empty(), c.boxFocused || app.expected == AppCategory::aiChat)
                << c.name << ": focused through Accessibility only when it had to be";
        }
        for (const pid_t pid : changedPages())
            takePage(pid);
    }
}

// ---- Sentence choice

TEST(EndToEndSentences, ChatApplicationsAddAListCaseAndTheSpokenEnter) {
    QualityCheck::Corpus corpus;
    const auto add = [&](const char* say, AppCategory app, bool list = false) {
        QualityCheck::Case c;
        c.say = say;
        c.app = app;
        c.list = list;
        corpus.cases.push_back(c);
    };
    add("m1", AppCategory::messaging);
    add("c1", AppCategory::aiChat);
    add("d1", AppCategory::documents);
    add("c2", AppCategory::aiChat);
    add("c3", AppCategory::aiChat, true);
    add("e1", AppCategory::email);
    const auto says = [&](const QString& key, int count) {
        QStringList found;
        for (const auto& c : sentencesFor(appOf(key), corpus, count))
            found << c.say;
        return found;
    };
    const QString enter = "this is a test of the enter key please ignore it press enter";
    EXPECT_EQ(says("textedit", 3), (QStringList{"m1", "d1", "e1"}));
    EXPECT_EQ(says("textedit", 0), QStringList{});
    EXPECT_EQ(says("chatgpt", 2), (QStringList{"c1", "c2", "c3", enter}));
    EXPECT_EQ(says("chatgpt", 3), (QStringList{"c1", "c2", "c3", enter}));
    EXPECT_EQ(says("claude", 0), (QStringList{"c3", enter}));
}

// ---- One sentence

// An editor in front with its empty box, and the tools of a run whose voice always works and
// whose dictation types what the test says.
class EndToEndSentenceTest : public EndToEndToolTest {
public:
    void SetUp() override {
        EndToEndToolTest::SetUp();
        folder.emplace();
        Target& editor = open(editorPid, "org.xfce.mousepad");
        box = addBox(editor, 100);
        tools.record = [](QString, QString) -> Task<std::optional<std::vector<float>>> {
            co_return std::vector<float>(1600, 0.1f);
        };
        tools.dictate = [this](std::vector<float>, AppCategory,
                               InsertionContext) -> Task<DictationPipeline::Result> {
            if (dictated)
                dictated();
            co_return result;
        };
        tools.style = [](AppCategory) {
            return WritingStyle::formal;
        };
        tools.folder = folder->path();
        tools.print = [this](const QString& text) {
            printed << text;
        };
        tools.keep = [this](const QString& text) {
            kept << text;
        };
        ClipboardItem users;
        users.setData(ClipboardType::string, "the user's clipboard");
        board->items = {users};
    }

    QualityCheck::Case sentence(const QString& say) {
        QualityCheck::Case c;
        c.say = say;
        c.app = AppCategory::documents;
        return c;
    }

    std::optional<QTemporaryDir> folder;
    std::shared_ptr<SimAXElement> box;
    SentenceTools tools;
    DictationPipeline::Result result{"see you at noon", std::nullopt, "See you at noon.",
                                     std::nullopt, std::nullopt};
    std::function<void()> dictated;
    QStringList printed;
    QStringList kept;
};

TEST_F(EndToEndSentenceTest, APastedSentenceIsJudgedReportedAndCleared) {
    auto outcome =
        finish(oneSentence(sentence("see you at noon"), 1, appOf("textedit"), editorPid, tools));
    ASSERT_TRUE(outcome);
    const Sentence done = outcome->take();
    EXPECT_TRUE(done.ok) << done.text.toStdString();
    EXPECT_EQ(done.text.section('\n', 0, 0), "ok   Mousepad #1 (documents, formal style)");
    EXPECT_TRUE(done.text.contains("\n     said:    see you at noon\n"));
    EXPECT_TRUE(done.text.contains("\n     landed:  See you at noon.\n"));
    EXPECT_TRUE(done.text.contains("after the paste; clipboard put back\n"));
    EXPECT_EQ(value(box), "");
    EXPECT_EQ(leftText(), std::nullopt);
}

TEST_F(EndToEndSentenceTest, TheJudgeHearsTheSaidTextWithoutTheVoicesCommands) {
    // A trailing pause must not hide the spoken Enter from the judge.
    result = {"see you at noon press enter", std::nullopt, "See you at noon.",
              TextProcessor::TrailingKey::enter, std::nullopt};
    auto outcome = finish(oneSentence(sentence("see you at noon press enter [[slnc 500]]"), 2,
                                      appOf("textedit"), editorPid, tools));
    ASSERT_TRUE(outcome);
    const Sentence done = outcome->take();
    EXPECT_TRUE(done.ok) << done.text.toStdString();
    EXPECT_TRUE(done.text.contains("\n     said:    see you at noon press enter\n"));
    EXPECT_TRUE(done.text.contains("(then enter, not pressed by the test)"));
}

TEST_F(EndToEndSentenceTest, NothingTypedFailsWithoutAPasteOrAStop) {
    result = {"", std::nullopt, "", std::nullopt, std::nullopt};
    auto outcome =
        finish(oneSentence(sentence("see you at noon"), 1, appOf("textedit"), editorPid, tools));
    ASSERT_TRUE(outcome);
    const Sentence done = outcome->take();
    EXPECT_FALSE(done.ok);
    EXPECT_TRUE(done.text.contains("landed 0.0 s after the paste; clipboard put back"));
    EXPECT_TRUE(done.text.contains("\n     - nothing landed\n"));
    EXPECT_TRUE(presses().empty());
}

// A recording that could not be made stops the sentence; pauses longer than a recording may
// hold are named as such, not as the voice program failing.
TEST_F(EndToEndSentenceTest, ARecordingThatCannotBeMadeSaysWhy) {
    tools.record = [](QString, QString) -> Task<std::optional<std::vector<float>>> {
        co_return std::nullopt;
    };
    const std::pair<QString, QString> cases[] = {
        {"wait [[slnc 99999999999]] for it",
         "couldn't make the recording: its [[slnc]] pauses add up to more than 60 s, the most "
         "one recording may pause"},
        {"[[slnc 40000]] wait [[slnc 30000]] now",
         "couldn't make the recording: its [[slnc]] pauses add up to more than 60 s, the most "
         "one recording may pause"},
        {"wait [[slnc 500]] for it", "couldn't make the recording with say"},
    };
    for (const auto& [say, why] : cases)
        EXPECT_EQ(stopOf(oneSentence(sentence(say), 1, appOf("textedit"), editorPid, tools)), why)
            << say.toStdString();
}

TEST_F(EndToEndSentenceTest, ABoxThatNeverFillsStopsTheRunAndNamesTheApplication) {
    refusesPaste = true;
    EXPECT_EQ(
        stopOf(oneSentence(sentence("see you at noon"), 1, appOf("textedit"), editorPid, tools)),
        "the paste hadn't landed after 5 s, so the test stopped [all]");
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith("FAIL Mousepad #1"));
    EXPECT_EQ(leftText(), "Mousepad");
}

TEST_F(EndToEndSentenceTest, TheUsersWordsAddedMidSentenceKeepTheBlockAndTheBoxUntouched) {
    // The user types while the text lands: the box holds more than the test pasted.
    keys->createTap(Platform::eventMaskBit(EventType::keyDown), [this](const KeyEvent& event) {
        if (event.keyCode == 9)
            box->set(AccessibilityAttribute::value, value(box) + " and mine");
    });
    EXPECT_EQ(
        stopOf(oneSentence(sentence("see you at noon"), 1, appOf("textedit"), editorPid, tools)),
        "the text box holds more than the test pasted, so it wasn't cleared [all]");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(kept[0].contains("\n     landed:  See you at noon. and mine\n"));
    EXPECT_EQ(value(box), "See you at noon. and mine");
    EXPECT_EQ(leftText(), "Mousepad");
}

TEST_F(EndToEndSentenceTest, AClipboardNotPutBackIsAProblem) {
    // Another program copies while the paste is on the clipboard.
    dictated = [this] {
        clock->after(1.0, [this] { board->setString("someone else's", ClipboardType::string); });
    };
    auto outcome =
        finish(oneSentence(sentence("see you at noon"), 3, appOf("textedit"), editorPid, tools));
    ASSERT_TRUE(outcome);
    const Sentence done = outcome->take();
    EXPECT_FALSE(done.ok);
    EXPECT_TRUE(done.text.contains("; clipboard NOT put back\n"));
    EXPECT_TRUE(done.text.contains("\n     - the clipboard wasn't put back\n"));
}

// ---- The run

// A run over a small corpus with Mousepad installed: opening it brings its test document
// forward with an empty box. The clipboard holds two items of the user's with two types each.
class EndToEndRunTest : public EndToEndToolTest {
public:
    void SetUp() override {
        EndToEndToolTest::SetUp();
        ASSERT_TRUE(work.isValid());
        previousFolder = QDir::currentPath();
        QDir::setCurrent(work.path());
        // Runs in other test processes make and remove their scratch folders in the shared one.
        previousTemp = qgetenv("TMPDIR");
        ASSERT_TRUE(QDir(work.path()).mkdir("tmp"));
        qputenv("TMPDIR", work.filePath("tmp").toUtf8());
        workspace->installed["org.xfce.mousepad"] = "/usr/share/applications/mousepad.desktop";
        workspace->onOpen = [this](const Platform::Sim::SimWorkspace::OpenRequest& request) {
            if (opening)
                opening();
            const QString title = "*" + request.documents.value(0) + " - Mousepad";
            Target& editor = open(editorPid, "org.xfce.mousepad", title);
            addBox(editor, 100);
            return true;
        };
        for (const char* text : {"first", "second"}) {
            ClipboardItem item;
            item.setData(ClipboardType::string, text);
            item.setData("public.html", QByteArray("<b>") + text + "</b>");
            usersClipboard << item;
        }
        board->items = usersClipboard;
        QFile corpus(work.filePath("corpus.json"));
        ASSERT_TRUE(corpus.open(QIODevice::WriteOnly));
        corpus.write(R"({"cases": [
            {"say": "see you at noon", "app": "messaging"},
            {"say": "tell me a joke", "app": "aiChat"},
            {"say": "the report is ready", "app": "documents"},
            {"say": "thanks for the flowers", "app": "email"}]})");
    }
    void TearDown() override {
        QDir::setCurrent(previousFolder);
        if (previousTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", previousTemp);
        EndToEndToolTest::TearDown();
    }

    Dictation dictation() {
        Dictation made;
        made.record = [](QString, QString) -> Task<std::optional<std::vector<float>>> {
            co_return std::vector<float>(1600, 0.1f);
        };
        made.dictate = [this](std::vector<float>, AppCategory, InsertionContext,
                              const Preferences&) -> Task<DictationPipeline::Result> {
            ++dictations;
            if (dictating)
                dictating();
            co_await sleepFor(thinkSeconds);
            const QString said = typed.value(dictations - 1, "see you at noon");
            QString final = said;
            final[0] = final[0].toUpper();
            co_return DictationPipeline::Result{said, std::nullopt, final + ".", std::nullopt,
                                                std::nullopt};
        };
        return made;
    }

    struct Ran {
        std::optional<bool> passed;
        QString output;
    };
    Ran runWith(std::optional<QStringList> only, int count) {
        testing::internal::CaptureStdout();
        auto outcome =
            finish(run(work.filePath("corpus.json"), std::move(only), count, dictation()), 300);
        Ran ran;
        ran.output = QString::fromStdString(testing::internal::GetCapturedStdout());
        if (outcome && outcome->succeeded())
            ran.passed = outcome->take();
        return ran;
    }
    QString report() const {
        QFile file(work.filePath("build.noindex/e2e-report.md"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : "(none)";
    }
    // The keys posted with Command, in order, as their codes.
    std::vector<int> commandKeys() const {
        std::vector<int> found;
        for (const KeyEvent& event : keys->posted)
            if (event.type == EventType::keyDown && (event.flags & EventFlag::command))
                found.push_back(event.keyCode);
        return found;
    }

    QTemporaryDir work;
    QString previousFolder;
    QByteArray previousTemp;
    QList<ClipboardItem> usersClipboard;
    QStringList typed{"see you at noon", "the report is ready"};
    int dictations = 0;
    double thinkSeconds = 0;
    std::function<void()> dictating;
    std::function<void()> opening;
};

TEST_F(EndToEndRunTest, AMousepadRunPrintsReportsClosesAndPutsTheClipboardBack) {
    const Ran ran = runWith(QStringList{"textedit", "claude"}, 2);
    EXPECT_EQ(ran.passed, false) << "an application that is not installed fails the run";
    const QStringList lines = ran.output.split('\n');
    EXPECT_TRUE(lines[0].startsWith("End-to-end test in Mousepad, 2 sentences each. Not "
                                    "installed or unknown: claude. "))
        << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains(
        "   FAIL: claude isn't installed (or isn't a known app), so it wasn't tested\n\n== "
        "Mousepad\nok   Mousepad #1 (documents, formal style)\n"))
        << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains("ok   Mousepad #2 (documents, formal style)\n"));
    EXPECT_TRUE(ran.output.contains(
        "\n2 passed, 1 failed\nReport: " + work.filePath("build.noindex/e2e-report.md") +
        "\nE2E FAILED\n"))
        << ran.output.toStdString();
    const QString written = report();
    EXPECT_TRUE(written.startsWith("# Tavrin end-to-end test, ")) << written.toStdString();
    EXPECT_TRUE(written.contains("\n\n- FAIL: claude isn't installed (or isn't a known app), so it "
                                 "wasn't tested\n## Mousepad\n\nok   Mousepad #1"))
        << written.toStdString();
    EXPECT_TRUE(written.endsWith("\n\n2 passed, 1 failed\n")) << written.toStdString();
    // The test document was saved empty and closed; the user's clipboard is back whole.
    EXPECT_EQ(commandKeys(), (std::vector<int>{9, 9, KeyCode::s, KeyCode::w}));
    EXPECT_EQ(board->items, usersClipboard);
    EXPECT_EQ(leftText(), std::nullopt);
    EXPECT_EQ(QDir(QDir::tempPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList());
}

struct RunOutcome {
    const char* name;
    std::function<void(EndToEndRunTest&)> arrange;
    // In this order on the console.
    QStringList console;
    QString inReport;
    bool clipboardBack;
};

class EndToEndRunOutcomes : public EndToEndRunTest,
                            public ::testing::WithParamInterface<RunOutcome> {};

TEST_P(EndToEndRunOutcomes, CountReportAndEndTheRun) {
    const RunOutcome& c = GetParam();
    c.arrange(*this);
    const Ran ran = runWith(QStringList{"textedit"}, 2);
    EXPECT_EQ(ran.passed, false);
    qsizetype from = 0;
    for (const QString& expected : c.console) {
        const qsizetype at = ran.output.indexOf(expected, from);
        EXPECT_GE(at, from) << expected.toStdString() << "\n" << ran.output.toStdString();
        from = std::max(from, at);
    }
    EXPECT_TRUE(report().contains(c.inReport)) << report().toStdString();
    EXPECT_EQ(board->items == usersClipboard, c.clipboardBack);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndToEndRunOutcomes,
    ::testing::Values(
        RunOutcome{
            "openerThrows",
            [](EndToEndRunTest& t) {
                t.opening = [] {
                    throw std::runtime_error("launcher crashed");
                };
            },
            {"   FAIL: couldn't test it: launcher crashed", "0 passed, 1 failed", "E2E FAILED"},
            "## Mousepad\n\nFAIL: couldn't test it: launcher crashed\n\n",
            true},
        RunOutcome{
            "pipelineThrows",
            [](EndToEndRunTest& t) {
                t.dictating = [&t] {
                    if (t.dictations == 1)
                        throw std::runtime_error("recognition failed");
                };
            },
            {"   FAIL: recognition failed", "ok   Mousepad #2", "1 passed, 1 failed", "E2E FAILED"},
            "FAIL: recognition failed\n\nok   Mousepad #2",
            true},
        RunOutcome{"userTypesMidSentence",
                   [](EndToEndRunTest& t) {
                       t.dictating = [&t] {
                           t.idle->input();
                       };
                   },
                   {"   STOPPED: the keyboard or mouse was used, so the test stopped to be safe",
                    "0 passed, 1 failed", "E2E FAILED"},
                   "Stopped: the keyboard or mouse was used, so the test stopped to be safe\n\n",
                   true},
        RunOutcome{"pasteNeverLands",
                   [](EndToEndRunTest& t) { t.refusesPaste = true; },
                   {"FAIL Mousepad #1",
                    "   STOPPED: the paste hadn't landed after 5 s, so the test stopped Test text "
                    "was left in Mousepad: delete it before you press Return there.",
                    "0 passed, 1 failed", "E2E FAILED",
                    "Your clipboard was not put back (it holds test text), so a late paste "
                    "can't put it in a chat."},
                   "Stopped: the paste hadn't landed after 5 s, so the test stopped Test text was "
                   "left in Mousepad: delete it before you press Return there.\n\n",
                   false}),
    [](const ::testing::TestParamInfo<RunOutcome>& info) { return std::string(info.param.name); });

// Without a language model the run says there is no clean-up step, and its blocks say what
// the polish did in words true here.
TEST_F(EndToEndRunTest, WithoutALanguageModelTheRunSaysSoInItsOwnWords) {
    install<Platform::Linux::UnavailableLanguageModel>(Platform::setLanguageModel);
    const Ran ran = runWith(QStringList{"textedit"}, 1);
    Platform::setLanguageModel(nullptr);
    EXPECT_TRUE(ran.output.startsWith(
        "Note: no on-device language model here, so there is no cleanup step.\n"))
        << ran.output.toStdString();
    EXPECT_TRUE(ran.output.contains("\n     Polish:  (no cleanup)\n")) << ran.output.toStdString();
    for (const QString& text : {ran.output, report()})
        EXPECT_FALSE(text.contains("Apple")) << text.toStdString();
}

TEST_F(EndToEndRunTest, NothingRunButNothingFailedIsNoPass) {
    const Ran ran = runWith(QStringList{"textedit"}, 0);
    EXPECT_EQ(ran.passed, false);
    EXPECT_TRUE(ran.output.contains("\n0 passed, 0 failed\n")) << ran.output.toStdString();
    EXPECT_EQ(commandKeys(), (std::vector<int>{KeyCode::s, KeyCode::w}));
}

TEST_F(EndToEndRunTest, RefusalsChangeNothing) {
    const QString known = "; the known ones are textedit, chatgpt, claude\n";
    const std::vector<std::tuple<const char*, int, std::optional<QStringList>, QString, QString>>
        cases{
            {"negative count", -1, std::nullopt, "corpus.json", "E2E: --count must be 0 or more\n"},
            {"unknown app", 3, QStringList{"textedit", "bogus"}, "corpus.json",
             "E2E: --apps names bogus, which isn't a known app" + known},
            {"unknown apps", 3, QStringList{"word", "bogus"}, "corpus.json",
             "E2E: --apps names word, bogus, which aren't known apps" + known},
            {"no app", 3, QStringList{}, "corpus.json", "E2E: --apps names no app" + known},
            {"no corpus", 3, std::nullopt, "missing.json",
             "E2E: couldn't read " + work.filePath("missing.json")},
            {"no accessibility bus", 3, std::nullopt, "corpus.json",
             "E2E: needs the accessibility bus (AT-SPI). Run it in a desktop session with "
             "at-spi2-core, then run it again.\n"},
        };
    for (const auto& [name, count, only, corpus, line] : cases) {
        ax->trusted = std::string_view(name) != "no accessibility bus";
        testing::internal::CaptureStdout();
        auto outcome = finish(run(work.filePath(corpus), only, count, dictation()));
        const QString output = QString::fromStdString(testing::internal::GetCapturedStdout());
        ASSERT_TRUE(outcome) << name;
        EXPECT_FALSE(outcome->take()) << name;
        EXPECT_TRUE(output.startsWith(line)) << name << ": " << output.toStdString();
        EXPECT_EQ(board->items, usersClipboard) << name;
        EXPECT_TRUE(workspace->opened.empty()) << name;
        EXPECT_EQ(report(), "(none)") << name;
    }
}

TEST_F(EndToEndRunTest, ASignalWhileThinkingStopsPutsTheClipboardBackAndWritesNoReport) {
    thinkSeconds = 1;
    dictating = [] {
        std::raise(SIGINT);
    };
    const Ran ran = runWith(QStringList{"textedit"}, 2);
    EXPECT_EQ(ran.passed, false);
    EXPECT_TRUE(ran.output.endsWith("== Mousepad\n\nStopped.\n")) << ran.output.toStdString();
    EXPECT_EQ(dictations, 1);
    EXPECT_EQ(commandKeys(), std::vector<int>{}) << "nothing pasted or pressed after the signal";
    EXPECT_EQ(board->items, usersClipboard);
    EXPECT_EQ(report(), "(none)");
}

TEST_F(EndToEndRunTest, ASignalAfterThePasteKeepsTheClipboardAndSaysWhere) {
    pasted = [] {
        std::raise(SIGINT);
    };
    const Ran ran = runWith(QStringList{"textedit"}, 2);
    EXPECT_EQ(ran.passed, false);
    EXPECT_TRUE(ran.output.endsWith(
        "== Mousepad\nYour clipboard was not put back (it holds test text), so a late paste "
        "can't put it in a chat.\n\nStopped. Test text was left in Mousepad: delete it before "
        "you press Return there.\n"))
        << ran.output.toStdString();
    EXPECT_EQ(commandKeys(), std::vector<int>{9});
    EXPECT_NE(board->items, usersClipboard);
    EXPECT_EQ(report(), "(none)");
}

} // namespace
