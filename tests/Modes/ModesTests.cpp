/*
 * Tests the text clean-up mode, the prompt test mode and the choice of vocabulary for prompts.
 * processLines returns its lines directly, so those tests only need preferences over a cleared
 * settings registry. promptTest runs as a spawned task: a test installs a language model first,
 * then starts the task, moves the virtual clock and reads the captured output. The expected
 * clean-up comes from TextProcessor itself, so these tests check which text is cleaned and not the
 * wording rules.
 */
#include "Install.h"
#include "Model/Preferences.h"
#include "Modes/Modes.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Platform/SettingsStore.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/VirtualScheduler.h"
#include "Text/TextProcessor.h"
#include "TextTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ProcessMode : public TextStageTest {
protected:
    // The registry is cleared before and after each test, so vocabulary or styles set by one test
    // cannot change the lines of another.
    void SetUp() override {
        TextStageTest::SetUp();
        Platform::resetDefaultsRegistry();
        preferences =
            std::make_unique<Preferences>(Platform::settingsStore(u"tavrin.processtest"_s));
    }
    void TearDown() override {
        // Preferences go first, so no Preferences object is alive while the registry under it is
        // cleared.
        preferences.reset();
        Platform::resetDefaultsRegistry();
        TextStageTest::TearDown();
    }

    std::unique_ptr<Preferences> preferences;
};

TEST_F(ProcessMode, CleansEachTextForTheNamedCategory) {
    const QString said = u"um so I think we should meet tomorrow at noon new line also uh can "
                         u"you bring the notes"_s;
    // The category stands between the two texts and applies to both, also to the one before it.
    // For messaging the closing full stop goes: "see you tomorrow." becomes "See you tomorrow". A
    // spoken "new line" becomes a real line break inside one returned string, so the arrow appears
    // once per text.
    const QStringList arguments{u"tavrin"_s,     u"--process"_s, said,
                                u"--category"_s, u"messaging"_s, u"see you tomorrow."_s};
    EXPECT_EQ(Modes::processLines(arguments, *preferences),
              (QStringList{said,
                           u"  \u2192 So I think we should meet tomorrow at noon\n"
                           u"Also can you bring the notes?"_s,
                           u"see you tomorrow."_s, u"  \u2192 See you tomorrow"_s}));
}

TEST_F(ProcessMode, UsesTheUsersOwnSettings) {
    preferences->setVocabulary({vocab("Kestrel", "kes trel")});
    // Verbatim keeps the "um" and the small first letter, yet the vocabulary still applies: "kes
    // trel" becomes "Kestrel".
    preferences->setStyles({{AppCategory::code, WritingStyle::verbatim}});
    EXPECT_EQ(Modes::processLines(
                  {u"tavrin"_s, u"--process"_s, u"--category"_s, u"code"_s, u"um the kes trel"_s},
                  *preferences),
              (QStringList{u"um the kes trel"_s, u"  \u2192 um the Kestrel"_s}));
}

// The kind of app is the word after its option: the same word anywhere else is a text to clean
// up like any other, and nothing is left out.
TEST_F(ProcessMode, TheKindOfAppIsTheWordAfterItsOptionAndEveryOtherWordIsAText) {
    // In the first row "other" is both a text and the category, and only the one after the option
    // is taken out. The second row puts the option before "--process". With no text at all the
    // result is an empty list.
    const std::pair<QStringList, QStringList> cases[] = {
        {{u"tavrin"_s, u"--process"_s, u"other"_s, u"--category"_s, u"other"_s},
         {u"other"_s, u"  \u2192 Other."_s}},
        {{u"tavrin"_s, u"--category"_s, u"email"_s, u"--process"_s, u"email"_s, u"code"_s},
         {u"email"_s, u"  \u2192 Email."_s, u"code"_s, u"  \u2192 Code."_s}},
        {{u"tavrin"_s, u"--process"_s}, {}},
    };
    for (const auto& [arguments, lines] : cases)
        EXPECT_EQ(Modes::processLines(arguments, *preferences), lines)
            << arguments.join(' ').toStdString();
}

class PromptTestMode : public ::testing::Test {
protected:
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
    }
    void TearDown() override {
        Platform::setLanguageModel(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // What the mode prints, and its status.
    std::pair<QString, int> run(const QString& text) {
        // Remains -1 when the task fails or has not ended in time, so neither can pass for status
        // 0.
        int status = -1;
        testing::internal::CaptureStdout();
        spawn(Modes::promptTest(text), [&](::Outcome<int> outcome) {
            if (outcome.succeeded())
                status = outcome.take();
        });
        // Thirty seconds is well past the twelve the model is given, so the mode ends here even if
        // no reply comes.
        clock->advance(30);
        return {QString::fromStdString(testing::internal::GetCapturedStdout()), status};
    }

    // The clean-up the mode is expected to apply: prompt style, AI chat category, other options at
    // their defaults and an empty insertion context.
    static QString cleanedUp(const QString& text) {
        TextOptions options;
        options.style = WritingStyle::prompt;
        options.category = AppCategory::aiChat;
        return TextProcessor::process(text, options, InsertionContext());
    }

    Runtime::Sim::VirtualScheduler* clock = nullptr;
};

TEST_F(PromptTestMode, WithoutAModelTheCleanUpWorksOnTheTextGiven) {
    Platform::setLanguageModel(std::make_unique<Platform::Linux::UnavailableLanguageModel>());
    const QString text = u"um can you fix the parser and then update the readme"_s;
    const auto [printed, status] = run(text);
    EXPECT_EQ(printed, u"polished: (rejected or unavailable)\n---\n"_s + cleanedUp(text) + u'\n');
    EXPECT_EQ(status, 0);
}

TEST_F(PromptTestMode, CleansUpTheAcceptedPolish) {
    auto scripted = std::make_unique<Platform::ScriptedLanguageModel>();
    const QString text = u"okay so fix the failing test in the parser and then uh update the "
                         "readme and also bump the version"_s;
    const QString list = u"Please:\n1. Fix the failing test in the parser\n2. Update the "
                         "README\n3. Bump the version"_s;
    // The reply is scripted for the whole prompt, so the mode has to send the spoken text behind
    // "Transcript: " to receive it.
    scripted->script(u"Transcript: "_s + text,
                     Platform::ScriptedLanguageModel::Reply::answer(list));
    Platform::setLanguageModel(std::move(scripted));
    const auto [printed, status] = run(text);
    // The second part is the clean-up of the model's list, not of the spoken text. The list holds
    // line breaks, so both parts are compared in escaped form.
    EXPECT_EQ(printed, u"polished: "_s + Runtime::escaped(list) + u"\n---\n"_s +
                           Runtime::escaped(cleanedUp(list)) + u'\n');
}

TEST_F(PromptTestMode, GivesTheModelTwelveSeconds) {
    auto scripted = std::make_unique<Platform::ScriptedLanguageModel>();
    // The plain pointer is taken before ownership moves to the platform; it can be used until
    // TearDown replaces the model.
    auto* model = scripted.get();
    Platform::setLanguageModel(std::move(scripted));
    const QString text = u"can you explain how closures work in tamsel"_s;
    const QString answer = u"Can you explain how closures work in Tamsel?"_s;
    // A reply after 11.5 seconds is still inside the limit and must be accepted.
    model->script(u"Transcript: "_s + text,
                  Platform::ScriptedLanguageModel::Reply::answer(answer, 11.5));
    EXPECT_TRUE(run(text).first.startsWith(u"polished: "_s + answer + u'\n'));

    // The next text asks about generics, not closures, so the scripted answer does not match and
    // this default applies.
    model->setDefaultReply(Platform::ScriptedLanguageModel::Reply::never());
    bool ended = false;
    // run() would move the clock 30 seconds in one go. The limit is tried from both sides here, so
    // the steps are made by hand: still waiting at 11.9, ended at 12.0.
    testing::internal::CaptureStdout();
    spawn(Modes::promptTest(u"can you explain how generics work in tamsel"_s),
          [&](::Outcome<int>) { ended = true; });
    clock->advance(11.9);
    EXPECT_FALSE(ended);
    clock->advance(0.1);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStdout())
                    .startsWith(u"polished: (rejected or unavailable)\n"_s));
}

TEST(PromptVocabulary, KeepsUnscopedAndCodeTerminalAndChatEntries) {
    auto entry = [](const char* written, std::optional<std::vector<AppCategory>> apps) {
        VocabEntry vocab;
        vocab.written = QString::fromUtf8(written);
        vocab.apps = std::move(apps);
        return vocab;
    };
    // An empty scope counts as no scope. One matching kind of app is enough, so the email and code
    // entry stays while the email one goes. The order of the entries is kept.
    const std::vector<VocabEntry> all{
        entry("anywhere", std::nullopt),
        entry("empty scope", std::vector<AppCategory>{}),
        entry("mail only", std::vector{AppCategory::email}),
        entry("code too", std::vector{AppCategory::email, AppCategory::code}),
        entry("terminal", std::vector{AppCategory::terminal}),
        entry("chat", std::vector{AppCategory::aiChat}),
    };
    QStringList kept;
    for (const auto& vocab : Modes::promptVocabulary(all))
        kept << vocab.written;
    EXPECT_EQ(kept, (QStringList{"anywhere", "empty scope", "code too", "terminal", "chat"}));
}

} // namespace
