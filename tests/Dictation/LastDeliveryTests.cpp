#include "Dictation/LastDelivery.h"
#include "Dictation/Paster.h"
#include "Platform/KeyCodes.h"
#include "SimDesktop.h"

#include <functional>

namespace {

using Platform::EventType;
using Platform::KeyEvent;
namespace KeyCode = Platform::KeyCode;

const InsertionContext typedThere{std::nullopt, false, {}, true};

// A window off the accessibility bus that Tavrin has pasted "Hello there." into.
class LastDeliveryTest : public SimDesktop {
public:
    void SetUp() override {
        SimDesktop::SetUp();
        workspace->frontWindow = 7;
        target.pid = 5151;
        target.windowNumber = 7;
    }
    void key(std::uint16_t keyCode, std::int64_t tag = 0) {
        keys->deliver(KeyEvent{EventType::keyDown, keyCode, 0, tag});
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
        {"a letter", [](LastDeliveryTest& t) { t.key(KeyCode::a); }, typedThere},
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
    key(KeyCode::a);
    last.landed(target, " again.");
    EXPECT_EQ(last.standIn(target), InsertionContext::after(" again."))
        << "what was typed before it is not Tavrin's";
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
