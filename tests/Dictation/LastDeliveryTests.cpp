#include "Dictation/LastDelivery.h"
#include "Dictation/Paster.h"
#include "Platform/KeyCodes.h"
#include "SimDesktop.h"

#include <functional>
#include <vector>

namespace {

using Platform::EventType;
using Platform::KeyEvent;
namespace KeyCode = Platform::KeyCode;

const InsertionContext typedThere{std::nullopt, false, {}, true};
constexpr std::uint16_t comma = 43, leftArrow = 123;
constexpr std::uint64_t shift = Platform::EventFlag::shift, control = Platform::EventFlag::control;

// A window off the accessibility bus that Tavrin has pasted "Hello there." into.
class LastDeliveryTest : public SimDesktop {
public:
    void SetUp() override {
        SimDesktop::SetUp();
        workspace->frontWindow = 7;
        target.pid = 5151;
        target.windowNumber = 7;
    }
    void key(std::uint16_t keyCode, std::int64_t tag = 0, std::uint64_t flags = 0) {
        keys->deliver(KeyEvent{EventType::keyDown, keyCode, flags, tag});
    }

    DictationTarget target;
    LastDelivery last;
};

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
             for (int times = 0; times < 9; ++times)
                 t.key(KeyCode::deleteBack);
         },
         typedThere},
        {"a Return", [](LastDeliveryTest& t) { t.key(KeyCode::returnKey); }, {}},
        {"the keypad's Enter", [](LastDeliveryTest& t) { t.key(KeyCode::keypadEnter); }, {}},
        {"a Return, then a letter",
         [](LastDeliveryTest& t) {
             t.key(KeyCode::returnKey);
             t.key(KeyCode::a);
         },
         typedThere},
        {"a letter in another window",
         [](LastDeliveryTest& t) {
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
             t.last.isOwnKey = [](const KeyEvent& event) {
                 return event.keyCode == KeyCode::space;
             };
             t.key(KeyCode::space);
         },
         InsertionContext::after("Hello there.")},
    };
    for (const auto& row : cases) {
        last.isOwnKey = nullptr;
        last.forget();
        last.landed(target, "Hello there.");
        row.between(*this);
        EXPECT_EQ(last.standIn(target), row.expected) << row.label;
    }
}

TEST_F(LastDeliveryTest, DictationsInARowFollowEachOther) {
    last.landed(target, "Hi");
    last.landed(target, " there");
    EXPECT_EQ(last.standIn(target), InsertionContext::after("Hi there"));
    key(comma);
    last.landed(target, " again.");
    EXPECT_EQ(last.standIn(target), InsertionContext::after("Hi there, again."));
    key(leftArrow);
    last.landed(target, " Then.");
    EXPECT_EQ(last.standIn(target), InsertionContext::after(" Then."))
        << "what stood before it after the arrow is not known";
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
        last.forget();
        last.landed(target, "Hello there.");
        for (const std::uint16_t keyCode : row.typed)
            key(keyCode);
        EXPECT_EQ(last.fitted(target, row.read), row.expected) << row.label;
    }
    DictationTarget other = target;
    other.windowNumber = 8;
    EXPECT_EQ(last.fitted(other, elsewhere), elsewhere) << "another window";
}

TEST_F(LastDeliveryTest, OnlyTheSameWindowFollows) {
    last.landed(target, "Hello there.");
    DictationTarget other = target;
    other.windowNumber = 8;
    EXPECT_EQ(last.standIn(other), InsertionContext());
    other = target;
    other.pid = 6161;
    EXPECT_EQ(last.standIn(other), InsertionContext());
    last.forget();
    EXPECT_EQ(last.standIn(target), InsertionContext());
    DictationTarget unnumbered = target;
    unnumbered.windowNumber.reset();
    last.landed(unnumbered, "Hello there.");
    EXPECT_EQ(last.standIn(unnumbered), InsertionContext());
}

// Without the keys nothing says the user has not typed there.
TEST_F(LastDeliveryTest, WithoutTheKeysADictationStartsAfterASpace) {
    keys->tapsRefused = true;
    last.landed(target, "Hello there.");
    EXPECT_EQ(last.standIn(target), typedThere);
}

TEST_F(LastDeliveryTest, ItsTapEndsWithIt) {
    {
        LastDelivery ended;
        ended.landed(target, "Hello there.");
        EXPECT_EQ(keys->taps.size(), 1u);
    }
    EXPECT_TRUE(keys->taps.empty());
}

} // namespace
