/*
 * Tests what LastDelivery knows of the text before the caret in a window whose field may not be
 * readable. It listens to the keys from its creation; landed() adds delivered text, typed
 * characters extend it, and keys that move the caret make it unknown. standIn() gives the
 * resulting context without a read, while fitted() and readAgain() weigh it against one. The front
 * window at the moment of a key decides where it was typed, so tests switch `frontWindow` around
 * keys meant for elsewhere.
 */
#include "Dictation/LastDelivery.h"
#include "Dictation/Paster.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyboardLayout.h"
#include "SimDesktop.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using Platform::EventType;
using Platform::KeyEvent;
namespace KeyCode = Platform::KeyCode;

// The expected answer when something was typed or moved in the window and the text before the
// caret can no longer be told. It differs from an empty InsertionContext, which stands for knowing
// nothing of the window at all.
const InsertionContext typedThere{std::nullopt, false, {}, true};
constexpr std::uint16_t comma = 43, leftArrow = 123;
constexpr std::uint64_t shift = Platform::EventFlag::shift, control = Platform::EventFlag::control;

// A window off the accessibility bus that Tavrin has pasted "Hello there." into.
class LastDeliveryTest : public SimDesktop {
public:
    // The front window and the target share number 7, so keys delivered by key() count as typed
    // into the target until a test changes the front window. `last` is made at the end because it
    // starts to hear keys at once.
    void SetUp() override {
        SimDesktop::SetUp();
        workspace->frontWindow = 7;
        target.pid = SimPid::secondApp;
        target.windowNumber = 7;
        last = std::make_unique<LastDelivery>(services());
    }
    void TearDown() override {
        last.reset();
        SimDesktop::TearDown();
    }
    // Delivers a key press to whichever window is in front. A zero tag means the user typed it;
    // Paster::ownEventTag marks a key of the program's own paste.
    void key(std::uint16_t keyCode, std::int64_t tag = 0, std::uint64_t flags = 0) {
        keys->deliver(KeyEvent{EventType::keyDown, keyCode, flags, tag});
    }

    LastDelivery::Services services() {
        return {*keys, *ax, *workspace, Platform::keyboardLayout()};
    }

    DictationTarget target;
    std::unique_ptr<LastDelivery> last;
};

// Starting from "Hello there.", each row types something and checks what the next dictation would
// follow. Plain characters and Backspace are tracked exactly; a key whose effect on the text is
// uncertain gives typedThere rather than a guess.
TEST_F(LastDeliveryTest, KeysTypedSinceDecideWhatTheNextDictationFollows) {
    struct Case {
        const char* label;
        std::function<void(LastDeliveryTest&)> between;
        InsertionContext expected;
    };
    const Case cases[] = {
        {"nothing typed", [](LastDeliveryTest&) {}, InsertionContext::after("Hello there.")},
        {"a letter", [](LastDeliveryTest& t) { t.key(KeyCode::a); },
         InsertionContext::after("Hello there.a")},
        {"Backspace, then a comma and a space",
         [](LastDeliveryTest& t) {
             // Backspace takes the period, then the comma and blank are added: "Hello there."
             // becomes "Hello there" and then "Hello there, ".
             t.key(KeyCode::deleteBack);
             t.key(comma);
             t.key(KeyCode::space);
         },
         InsertionContext::after("Hello there, ")},
        {"a letter with Shift", [](LastDeliveryTest& t) { t.key(KeyCode::a, 0, shift); },
         InsertionContext::after("Hello there.A")},
        {"a comma with Shift, whose character the layout does not tell",
         [](LastDeliveryTest& t) { t.key(comma, 0, shift); }, typedThere},
        {"a shortcut", [](LastDeliveryTest& t) { t.key(KeyCode::a, 0, control); }, typedThere},
        {"an arrow", [](LastDeliveryTest& t) { t.key(leftArrow); }, typedThere},
        {"a comma, then an arrow",
         [](LastDeliveryTest& t) {
             t.key(comma);
             t.key(leftArrow);
         },
         typedThere},
        {"Backspace past the end of Tavrin's text that is known",
         [](LastDeliveryTest& t) {
             // The text has twelve characters, yet nine Backspaces already leave the context
             // unknown: less than the whole delivery is kept, and deleting beyond it must not pass
             // for an empty line.
             for (int times = 0; times < 9; ++times)
                 t.key(KeyCode::deleteBack);
         },
         typedThere},
        {"a Return", [](LastDeliveryTest& t) { t.key(KeyCode::returnKey); },
         InsertionContext::after("")},
        {"the keypad's Enter", [](LastDeliveryTest& t) { t.key(KeyCode::keypadEnter); },
         InsertionContext::after("")},
        {"a Return, then a letter",
         [](LastDeliveryTest& t) {
             // Return starts a new line, so the context begins again as empty and known, and the
             // letter is all that stands before the caret.
             t.key(KeyCode::returnKey);
             t.key(KeyCode::a);
         },
         InsertionContext::after("a")},
        {"a Return, then Backspace into the line before",
         [](LastDeliveryTest& t) {
             // The Backspace joins the line before, whose text was given up at the Return. The
             // result is unknown, not empty.
             t.key(KeyCode::returnKey);
             t.key(KeyCode::deleteBack);
         },
         typedThere},
        {"Ctrl+End, Backspace, then a comma",
         [](LastDeliveryTest& t) {
             // The jump and the Backspace leave the earlier text unknown, but the comma typed
             // afterwards is certain, so the context holds just that comma.
             t.key(KeyCode::end, 0, control);
             t.key(KeyCode::deleteBack);
             t.key(comma);
         },
         InsertionContext::after(",")},
        {"an arrow, then a comma and a blank",
         [](LastDeliveryTest& t) {
             // Characters typed after the caret has moved are known even though what stands before
             // them is not. A visible character is among them, so ", " is enough to go by.
             t.key(leftArrow);
             t.key(comma);
             t.key(KeyCode::space);
         },
         InsertionContext::after(", ")},
        {"Home, then a blank",
         [](LastDeliveryTest& t) {
             // A blank alone after a jump tells nothing about the text before it, so the answer is
             // the empty context, unlike the comma and blank above.
             t.key(KeyCode::home);
             t.key(KeyCode::space);
         },
         {}},
        {"a letter in another window",
         [](LastDeliveryTest& t) {
             // The letter goes to window 8 and the front window is put back before the check, so
             // the text in window 7 is untouched.
             t.workspace->frontWindow = 8;
             t.key(KeyCode::a);
             t.workspace->frontWindow = 7;
         },
         InsertionContext::after("Hello there.")},
        {"Tavrin's own paste", [](LastDeliveryTest& t) { t.key(KeyCode::v, Paster::ownEventTag); },
         InsertionContext::after("Hello there.")},
        {"Esc", [](LastDeliveryTest& t) { t.key(KeyCode::escape); },
         InsertionContext::after("Hello there.")},
        {"the talk key's combination",
         [](LastDeliveryTest& t) {
             // Without this predicate the space would count as typed text and the context would
             // end in a blank. The combination's key never reaches the window, so it must not.
             t.last->isOwnKey = [](const KeyEvent& event) {
                 return event.keyCode == KeyCode::space;
             };
             t.key(KeyCode::space);
         },
         InsertionContext::after("Hello there.")},
    };
    for (const auto& row : cases) {
        // The predicate is cleared so that no row depends on another's. forget() must come before
        // landed(), because a delivery is otherwise added to the text already known.
        last->isOwnKey = nullptr;
        last->forget();
        last->landed(target, "Hello there.");
        row.between(*this);
        EXPECT_EQ(last->standIn(target), row.expected) << row.label;
    }
}

// Deliveries and typed keys build one running text: "Hi", " there", a comma and " again." give "Hi
// there, again."
TEST_F(LastDeliveryTest, DictationsInARowFollowEachOther) {
    last->landed(target, "Hi");
    last->landed(target, " there");
    EXPECT_EQ(last->standIn(target), InsertionContext::after("Hi there"));
    key(comma);
    last->landed(target, " again.");
    EXPECT_EQ(last->standIn(target), InsertionContext::after("Hi there, again."));
    // The arrow cuts the known text off, so the next delivery stands alone instead of being added
    // to words the caret may have left.
    key(leftArrow);
    last->landed(target, " Then.");
    EXPECT_EQ(last->standIn(target), InsertionContext::after(" Then."))
        << "what stood before it after the arrow is not known";
}

// Keys typed into the window after a paste went out, before it was known to have landed, follow
// its text; typed into another window they do not; too many to keep leave what stands unknown.
TEST_F(LastDeliveryTest, KeysTypedWhileAPasteIsReadFollowItsText) {
    constexpr std::uint16_t end = 119;
    struct Case {
        const char* label;
        std::function<void(LastDeliveryTest&)> typed;
        InsertionContext expected;
    };
    const Case cases[] = {
        {"nothing", [](LastDeliveryTest&) {}, InsertionContext::after("Hi. Hello there.")},
        {"a comma over the period",
         [](LastDeliveryTest& t) {
             // These keys arrive before landed() but are applied after its text. "Hi. Hello
             // there." loses its period and gains the comma; applied at once, they would have
             // changed "Hi." instead.
             t.key(KeyCode::deleteBack);
             t.key(comma);
         },
         InsertionContext::after("Hi. Hello there,")},
        {"Ctrl+End, Backspace and a comma",
         [](LastDeliveryTest& t) {
             t.key(end, 0, control);
             t.key(KeyCode::deleteBack);
             t.key(comma);
         },
         InsertionContext::after(",")},
        {"Return", [](LastDeliveryTest& t) { t.key(KeyCode::returnKey); },
         InsertionContext::after("")},
        {"a letter in another window",
         [](LastDeliveryTest& t) {
             t.workspace->frontWindow = 8;
             t.key(KeyCode::a);
             t.workspace->frontWindow = 7;
         },
         InsertionContext::after("Hi. Hello there.")},
        {"more letters than are kept",
         [](LastDeliveryTest& t) {
             // A thousand letters exceed what is kept while a paste is pending. A shortened list
             // would give a wrong text, so the context becomes unknown.
             for (int typed = 0; typed < 1000; ++typed)
                 t.key(KeyCode::a);
         },
         typedThere},
    };
    for (const auto& row : cases) {
        last->forget();
        last->landed(target, "Hi.");
        // The number returned marks the moment the paste went out. Handing it to landed() lets the
        // keys typed since then be placed after the delivered text.
        const std::uint64_t paste = last->pasting(target);
        row.typed(*this);
        last->landed(target, " Hello there.", paste);
        EXPECT_EQ(last->standIn(target), row.expected) << row.label;
    }
}

// Before any text of Tavrin's in a window, what the keys typed there since it came to the front
// counts as they do after it.
TEST_F(LastDeliveryTest, KeysTypedSinceTheWindowCameToTheFrontCount) {
    struct Case {
        const char* label;
        std::vector<std::uint16_t> typed;
        InsertionContext expected;
        // Whether a read that does not end with what was typed stands: no characters follow
        // where the keys last left the caret.
        bool readStands;
    };
    using namespace KeyCode;
    // No row's keys are a suffix of "Other text", so fitted() returns that read only where no
    // typed characters are left to compare. After an arrow or a Return there are none; "echo" with
    // two Backspaces still leaves "ec".
    const Case cases[] = {
        {"nothing typed", {}, {}, true},
        {"a command", {e, c, h, o}, InsertionContext::after("echo"), false},
        {"a command and a blank", {e, c, h, o, space}, InsertionContext::after("echo "), false},
        {"a blank alone", {space}, {}, false},
        {"an arrow alone", {leftArrow}, {}, true},
        {"a command, then an arrow", {e, c, h, o, leftArrow}, typedThere, true},
        {"a command run, then another",
         {e, c, h, o, returnKey, l, s},
         InsertionContext::after("ls"),
         false},
        {"a command run", {e, c, h, o, returnKey}, InsertionContext::after(""), true},
        {"Backspace over what the keys typed",
         {e, c, h, o, deleteBack, deleteBack},
         InsertionContext::after("ec"),
         false},
    };
    const InsertionContext elsewhere = InsertionContext::after("Other text");
    for (const auto& row : cases) {
        // Clears the keys of the previous row, which would otherwise stand before this row's in
        // the same window.
        last->forget();
        for (const std::uint16_t keyCode : row.typed)
            key(keyCode);
        EXPECT_EQ(last->standIn(target), row.expected) << row.label;
        EXPECT_EQ(last->fitted(target, elsewhere), row.readStands ? elsewhere : row.expected)
            << row.label << ", read elsewhere";
    }
    // A key typed in window 8 drops the "e" typed in window 7, because no delivery ties the
    // earlier key to that window. Text already delivered survives such a switch, as the first
    // table shows.
    last->forget();
    key(e);
    workspace->frontWindow = 8;
    key(KeyCode::l);
    workspace->frontWindow = 7;
    EXPECT_EQ(last->standIn(target), InsertionContext())
        << "another window typed into since this one was in front";
    for (const std::uint16_t keyCode : {KeyCode::e, KeyCode::c, KeyCode::h, KeyCode::o})
        key(keyCode);
    last->landed(target, " the.");
    EXPECT_EQ(last->standIn(target), InsertionContext::after("echo the."))
        << "Tavrin's text follows the characters typed before it";
}

// A read of the field stands, unless the keys typed characters since Tavrin's text that it does
// not end with: a read of another object, or made before the keys reached the field.
TEST_F(LastDeliveryTest, WhatTheKeysTypedOutweighsAReadThatMissesIt) {
    struct Case {
        const char* label;
        std::vector<std::uint16_t> typed;
        InsertionContext read;
        InsertionContext expected;
    };
    // Three kinds of read: one made before the keys arrived, one that shows them, and one of some
    // other object. After Backspace and a comma only the second ends with what was typed.
    const InsertionContext stale = InsertionContext::after("Hello there.");
    const InsertionContext afterComma = InsertionContext::after("Hello there,");
    const InsertionContext elsewhere = InsertionContext::after("Other text");
    const Case cases[] = {
        {"the read ends with the typed comma",
         {KeyCode::deleteBack, comma},
         afterComma,
         afterComma},
        {"the read misses the typed comma", {KeyCode::deleteBack, comma}, stale, afterComma},
        {"the read is of another object",
         {comma},
         elsewhere,
         InsertionContext::after("Hello there.,")},
        {"the read says the caret starts the field",
         {comma},
         InsertionContext::after(""),
         InsertionContext::after("Hello there.,")},
        {"nothing was read", {comma}, {}, InsertionContext::after("Hello there.,")},
        {"nothing typed: the caret may have moved", {}, elsewhere, elsewhere},
        {"an arrow typed: the caret has moved", {comma, leftArrow}, elsewhere, elsewhere},
    };
    for (const auto& row : cases) {
        last->forget();
        last->landed(target, "Hello there.");
        // The typed characters are the test for the read. A comma after "Hello there." rejects
        // "Other text" in favour of "Hello there.,"; with nothing typed, or with an arrow last,
        // there is nothing to hold against the read and it is accepted.
        for (const std::uint16_t keyCode : row.typed)
            key(keyCode);
        EXPECT_EQ(last->fitted(target, row.read), row.expected) << row.label;
    }
    // The keys went to window 7, so they say nothing about a read made in window 8 and it is
    // returned as it is.
    DictationTarget other = target;
    other.windowNumber = 8;
    EXPECT_EQ(last->fitted(other, elsewhere), elsewhere) << "another window";
}

// A read made once the keys typed had reached the field, that still does not show them, says they
// typed no text (kakoune's i, a word an input method still composes) where nothing is known to
// stand before them but a line's start; they are forgotten, and the read stands. Where Tavrin's
// text stands before them, or the field could not be read, the keys decide as ever.
TEST_F(LastDeliveryTest, KeysAReadMadeAgainDoesNotShowTypedNothing) {
    struct Case {
        const char* label;
        std::function<void(LastDeliveryTest&)> before;
        std::vector<std::uint16_t> typed;
        InsertionContext read;
        // What missesTyped() should answer: whether the read lacks the typed characters in a
        // situation where a second read could settle it. It is false when the read shows them,
        // when delivered text stands before them, and when nothing was read.
        bool readAgain;
        InsertionContext expected;
    };
    const auto nothing = [](LastDeliveryTest&) {
    };
    const auto delivered = [](LastDeliveryTest& t) {
        t.last->landed(t.target, "Hello there.");
    };
    const InsertionContext empty = InsertionContext::after("");
    using namespace KeyCode;
    // In the row with "o", Return and "i", only the "i" stands after the line's start, so it is
    // treated like a single key in an empty window.
    const Case cases[] = {
        {"a key for an editor's insert mode", nothing, {i}, empty, true, empty},
        {"a word an input method composes", nothing, {n, i}, empty, true, empty},
        {"a key after a line's start", nothing, {o, returnKey, i}, empty, true, empty},
        {"a command the read shows",
         nothing,
         {e, c, h, o},
         InsertionContext::after("$ echo"),
         false,
         InsertionContext::after("$ echo")},
        {"a comma after Tavrin's text",
         delivered,
         {comma},
         empty,
         false,
         InsertionContext::after("Hello there.,")},
        {"a key into a field that cannot be read",
         nothing,
         {i},
         {},
         false,
         InsertionContext::after("i")},
    };
    for (const auto& row : cases) {
        last->forget();
        row.before(*this);
        for (const std::uint16_t keyCode : row.typed)
            key(keyCode);
        // Asked before readAgain(), which may forget the keys and so change the answer.
        EXPECT_EQ(last->missesTyped(target, row.read), row.readAgain) << row.label;
        EXPECT_EQ(last->readAgain(target, row.read), row.expected) << row.label;
        if (row.readAgain) {
            // Had the "i" been kept, fitted() would prefer it to the empty read. Getting the read
            // back shows that readAgain() dropped it.
            EXPECT_EQ(last->fitted(target, row.read), row.read) << row.label << ": not forgotten";
        }
    }
}

// A window's number is its own for as long as it lasts; its process, where both dictations know
// it, must be the same too. A window that names no process may be known by none for a moment
// (its client's is told only while it is shown): that is no other window.
TEST_F(LastDeliveryTest, OnlyTheSameWindowFollows) {
    struct Case {
        const char* label;
        // nullopt means that the process is not known at that moment. It matches any process,
        // while two known and different ones do not match.
        std::optional<pid_t> pidAtTheLanding, pidNow;
        std::uint64_t windowNow;
        bool follows;
    };
    const std::optional<pid_t> unknown;
    const Case cases[] = {
        {"the same window and process", SimPid::secondApp, SimPid::secondApp, 7, true},
        {"another window", SimPid::secondApp, SimPid::secondApp, 8, false},
        {"another process", SimPid::secondApp, SimPid::thirdApp, 7, false},
        {"the process unknown at the landing", unknown, SimPid::secondApp, 7, true},
        {"the process unknown now", SimPid::secondApp, unknown, 7, true},
    };
    for (const Case& row : cases) {
        last->forget();
        target.pid = row.pidAtTheLanding;
        last->landed(target, "Hello there.");
        // Only this copy gets the later process and window; `target` stays as it was at the
        // landing, so the two sides can differ.
        DictationTarget now = target;
        now.pid = row.pidNow;
        now.windowNumber = row.windowNow;
        EXPECT_EQ(last->standIn(now),
                  row.follows ? InsertionContext::after("Hello there.") : InsertionContext())
            << row.label;
    }
    target.pid = SimPid::secondApp;
    last->forget();
    EXPECT_EQ(last->standIn(target), InsertionContext());
    DictationTarget unnumbered = target;
    // A window without a number cannot be recognised again, so nothing follows even when the very
    // same target is asked about: two missing numbers do not count as equal.
    unnumbered.windowNumber.reset();
    last->landed(unnumbered, "Hello there.");
    EXPECT_EQ(last->standIn(unnumbered), InsertionContext());
}

// Without the keys nothing says the user has not typed there.
TEST_F(LastDeliveryTest, WithoutTheKeysADictationStartsAfterASpace) {
    keys->tapsRefused = true;
    // A second object is needed because the fixture's own already has its tap from before taps
    // were refused. Text landed here is known, but unheard keys may have followed it, so the
    // answer is typedThere and not "Hello there."
    LastDelivery unheard(services());
    unheard.landed(target, "Hello there.");
    EXPECT_EQ(unheard.standIn(target), typedThere);
}

// The keys are heard from the start, before any text of Tavrin's, and no longer once it ends.
TEST_F(LastDeliveryTest, ItsTapLastsAsLongAsItDoes) {
    // The fixture's tap goes first, so the single tap counted below belongs to the object in the
    // block, and the empty list afterwards shows that its end removed it.
    last.reset();
    {
        LastDelivery ended(services());
        EXPECT_EQ(keys->taps.size(), 1u);
    }
    EXPECT_TRUE(keys->taps.empty());
}

} // namespace
