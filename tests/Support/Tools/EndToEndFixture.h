/*
 * Plays the applications that the end-to-end tool types and pastes into, using simulated
 * accessibility elements, keys and a clipboard. A test opens a target, which becomes frontmost,
 * and adds boxes to its window; the key tap set in SetUp hands key-down events to answer(), which
 * changes the focused box of the frontmost target. finish() runs a task by stepping the virtual
 * clock, and stopOf() turns its ending into text. SetUp also resets the tool's shared state, so
 * one case does not inherit it from another.
 */
#pragma once

#include "Dictation/Paster.h"
#include "Platform/InputIdle.h"
#include "Platform/KeyCodes.h"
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

// The simulated desktop the end-to-end tool's suites share; only those three files include it.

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
namespace KeyCode = Platform::KeyCode;
namespace ClipboardType = Platform::ClipboardType;

constexpr pid_t editorPid = 42;
constexpr pid_t chatPid = 77;

// The reference points into what apps() returns, so that list has to outlive the call. An unknown
// key throws, since there is no entry to refer to.
inline const App& appOf(const QString& key) {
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
        // These accessors hand out state that outlives a case, so both times start again from this
        // case's clock.
        started() = clock->now();
        lastOwnInput() = clock->now();
        setLeftText(std::nullopt);
        // Called only for its effect: pages an earlier case left marked as changed must not carry
        // over.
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
        // Opening a pid again replaces its window, and TearDown sees only the current one, so the
        // old window's cycle with its boxes has to be broken here.
        if (target.window)
            target.window->attributes.clear();
        target.pid = pid;
        target.app = ax->app(pid);
        // A reopened application has no focused box until addBox() or focus() gives it one.
        target.app->attributes.remove(AccessibilityAttribute::focusedUIElement);
        target.box.reset();
        target.window = ax->make(pid);
        target.window->set(AccessibilityAttribute::title, title);
        target.app->set(AccessibilityAttribute::focusedWindow,
                        AccessibilityValue(AccessibilityElementRef(target.window)));
        target.window->set(AccessibilityAttribute::children, QList<AccessibilityElementRef>{});
        workspace->running.push_back({id, pid, id, std::nullopt});
        // The application opened last receives the keys until a test changes frontmost.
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
        // The box owns this callback, so a strong pointer to itself would keep it alive for good,
        // even after the window is cleared. Writing the focused attribute moves the focus here
        // whatever value is written.
        box->onSet = [this, &target, weak = std::weak_ptr(box)](const QString& attribute,
                                                                const AccessibilityValue&) {
            if (attribute == AccessibilityAttribute::focused)
                focus(target, weak.lock());
        };
        // This is a copy of the window's list, so the longer list has to be set again below.
        auto children = target.window->attributes.value(AccessibilityAttribute::children)
                            .as<QList<AccessibilityElementRef>>()
                            .value_or(QList<AccessibilityElementRef>{});
        children << box;
        target.window->set(AccessibilityAttribute::children, children);
        if (takesFocus)
            focus(target, box);
        return box;
    }

    // Keeps two views of the focus in step: target.box, which answer() edits, and the
    // application's attribute, which accessibility reads. Setting only one would send keys to a
    // box other than the one reported.
    void focus(Target& target, const std::shared_ptr<SimAXElement>& box) {
        target.box = box;
        target.app->set(AccessibilityAttribute::focusedUIElement,
                        AccessibilityValue(AccessibilityElementRef(box)));
    }

    // The fallback text tells a missing or non-string value from an empty box.
    static QString value(const std::shared_ptr<SimAXElement>& box) {
        return box->attributes.value(AccessibilityAttribute::value)
            .as<QString>()
            .value_or("(unreadable)");
    }

    // Null when nothing is frontmost or the frontmost application was not made by open(); its keys
    // then go unanswered.
    Target* frontTarget() {
        if (!workspace->frontmost)
            return nullptr;
        const auto found = targets.find(workspace->frontmost->processIdentifier);
        return found == targets.end() ? nullptr : &found->second;
    }

    void answer(const KeyEvent& event) {
        Target* target = frontTarget();
        // The modifier tested for all three shortcuts is the control flag.
        const bool control = event.flags & EventFlag::control;
        // Comes before the check for a box, so it also works in a window that has none. The
        // earlier box stays among the window's children; only the focus moves to the new one.
        if (target && event.keyCode == KeyCode::n && control)
            addBox(*target, 500);
        if (!target || !target->box)
            return;
        const auto text = board->stringForType(ClipboardType::string);
        // Pasting appends: a box holding "ab" reads "abcd" after "cd" is pasted. With refusesPaste
        // set or no string on the clipboard, the box stays as it is and pasted is not called.
        if (event.keyCode == KeyCode::v && control && text && !refusesPaste) {
            target->box->set(AccessibilityAttribute::value, value(target->box) + *text);
            if (pasted)
                pasted();
        } else if (event.keyCode == KeyCode::a && control)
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
        // Shared with the callback, because a task that outlasts the limit may still complete on a
        // later advance, such as the one in TearDown, after this function has returned.
        auto outcome = std::make_shared<std::optional<Outcome<T>>>();
        spawn(std::move(task), [outcome](Outcome<T> done) { *outcome = std::move(done); });
        // The default 120 seconds allow about 2400 steps of 0.05. The loop ends after the step in
        // which the task completes; if none does, the result is empty.
        for (double spent = 0; spent < seconds && !*outcome; spent += 0.05) {
            clock->advance(0.05);
            // Signals arrive through the event loop.
            QCoreApplication::processEvents();
        }
        return *outcome;
    }

    // A Stop whose why is "busy" gives "busy [all]" when all is set and "busy" otherwise. Other
    // exceptions from take() pass through to the test.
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
    // A std::map keeps its elements in place, so the references open() returns and the boxes'
    // callbacks capture stay valid as more applications are opened. A container that moves its
    // elements would leave them dangling.
    std::map<pid_t, Target> targets;
    bool refusesPaste = false;
    // Runs after the box already holds the pasted text, so a test can read or alter it at that
    // moment.
    std::function<void()> pasted;
};
