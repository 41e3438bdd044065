/*
 * Checks the scripted language model on the fixture's clock: replies are scripted first, ask
 * starts a request, and its outcome is read after the clock has moved on.
 */
#include "LanguageModelFixture.h"
#include "Platform/ScriptedLanguageModel.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Platform::ScriptedLanguageModel;
using Reply = ScriptedLanguageModel::Reply;

namespace {

class ScriptedLanguageModelTest : public LanguageModelFixture {};

TEST_F(ScriptedLanguageModelTest, ScriptedModelAnswersAfterItsDelay) {
    ScriptedLanguageModel model;
    model.script(u"hello"_s, Reply::answer(u"general"_s, 2));
    // The same prompt is scripted twice, and the reply tied to matching instructions wins over the
    // general one scripted before it. The delays differ, so an end at 1 rather than 2 also shows
    // which reply was used.
    model.script(u"hello"_s, Reply::answer(u"for these instructions"_s, 1), u"be brief"_s);
    ask(model, u"be brief"_s, u"hello"_s);
    clock->advance(5);
    EXPECT_EQ(answer, u"for these instructions"_s);
    EXPECT_EQ(endedAt, 1.0);
    ask(model, u"other"_s, u"hello"_s);
    clock->advance(5);
    EXPECT_EQ(answer, u"general"_s);
}

TEST_F(ScriptedLanguageModelTest, ScriptedModelFailsWhatItWasNotToldAndScriptedErrors) {
    ScriptedLanguageModel model;
    ask(model, u"any"_s, u"unknown"_s);
    clock->runUntilIdle();
    EXPECT_EQ(errorText(), u"GenerationError: no scripted answer"_s);
    model.script(u"broken"_s, Reply::error(u"guardrail"_s, 1.5));
    ask(model, u"any"_s, u"broken"_s);
    clock->advance(5);
    EXPECT_EQ(errorText(), u"GenerationError: guardrail"_s);
    EXPECT_EQ(endedAt, 1.5);
    // The request that had no scripted answer is recorded as well as the scripted failure.
    EXPECT_EQ(model.requests().size(), 2u);
}

TEST_F(ScriptedLanguageModelTest, NeverAnsweringGivesUpOnlyWhenStopped) {
    ScriptedLanguageModel model;
    model.setDefaultReply(Reply::never());
    std::stop_source stop;
    ask(model, u"any"_s, u"slow"_s, stop.get_token());
    clock->advance(1000);
    // No end time is set while the request is pending, even after 1000 on the clock; only the stop
    // request ends it, as a cancellation.
    EXPECT_FALSE(endedAt);
    stop.request_stop();
    clock->runUntilIdle();
    EXPECT_EQ(errorText(), u"CancellationError"_s);
}

} // namespace
