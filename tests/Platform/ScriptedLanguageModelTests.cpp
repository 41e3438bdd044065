#include "Install.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Runtime/VirtualScheduler.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Platform::LanguageModel;
using Platform::ScriptedLanguageModel;
using Reply = ScriptedLanguageModel::Reply;

namespace {

class LanguageModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Platform::Sim::VirtualScheduler>(Platform::setScheduler);
    }
    void TearDown() override { Platform::setScheduler(nullptr); }

    void ask(LanguageModel& model, const QString& instructions, const QString& prompt,
             std::stop_token stop = {}) {
        session = model.makeSession(instructions);
        spawn(session->respond(prompt, {}, stop), [this](::Outcome<QString> outcome) {
            endedAt = clock->now();
            if (outcome.succeeded())
                answer = outcome.take();
            else
                error = outcome.error();
        });
    }

    QString errorText() const {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const LanguageModel::GenerationError& failure) {
            return u"GenerationError: "_s + failure.description;
        } catch (const CancellationError&) {
            return u"CancellationError"_s;
        }
        return {};
    }

    Platform::Sim::VirtualScheduler* clock = nullptr;
    std::unique_ptr<LanguageModel::Session> session;
    std::optional<double> endedAt;
    std::optional<QString> answer;
    std::exception_ptr error;
};

TEST_F(LanguageModelTest, ScriptedModelAnswersAfterItsDelay) {
    ScriptedLanguageModel model;
    model.script(u"hello"_s, Reply::answer(u"general"_s, 2));
    model.script(u"hello"_s, Reply::answer(u"for these instructions"_s, 1), u"be brief"_s);
    ask(model, u"be brief"_s, u"hello"_s);
    clock->advance(5);
    EXPECT_EQ(answer, u"for these instructions"_s);
    EXPECT_EQ(endedAt, 1.0);
    ask(model, u"other"_s, u"hello"_s);
    clock->advance(5);
    EXPECT_EQ(answer, u"general"_s);
}

TEST_F(LanguageModelTest, ScriptedModelFailsWhatItWasNotToldAndScriptedErrors) {
    ScriptedLanguageModel model;
    ask(model, u"any"_s, u"unknown"_s);
    clock->runUntilIdle();
    EXPECT_EQ(errorText(), u"GenerationError: no scripted answer"_s);
    model.script(u"broken"_s, Reply::error(u"guardrail"_s, 1.5));
    ask(model, u"any"_s, u"broken"_s);
    clock->advance(5);
    EXPECT_EQ(errorText(), u"GenerationError: guardrail"_s);
    EXPECT_EQ(endedAt, 1.5);
    EXPECT_EQ(model.requests().size(), 2u);
}

TEST_F(LanguageModelTest, NeverAnsweringGivesUpOnlyWhenStopped) {
    ScriptedLanguageModel model;
    model.setDefaultReply(Reply::never());
    std::stop_source stop;
    ask(model, u"any"_s, u"slow"_s, stop.get_token());
    clock->advance(1000);
    EXPECT_FALSE(endedAt);
    stop.request_stop();
    clock->runUntilIdle();
    EXPECT_EQ(errorText(), u"CancellationError"_s);
}

TEST_F(LanguageModelTest, LinuxHasNoModel) {
    Platform::Linux::UnavailableLanguageModel model;
    EXPECT_FALSE(model.status().isAvailable());
    EXPECT_EQ(model.status().reason, LanguageModel::UnavailableReason::other);
    ask(model, u"any"_s, u"hello"_s);
    clock->runUntilIdle();
    EXPECT_TRUE(errorText().startsWith(u"GenerationError"_s));
}

} // namespace
