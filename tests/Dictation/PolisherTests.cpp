/*
 * Checks how Polisher cleans dictated text, using a scripted language model and a virtual clock,
 * so seconds of waiting cost no real time. A test scripts replies for exact prompts, starts a
 * polish through the fixture, moves the clock, and then reads the answer, the end time, the
 * requests the model received and the new part of the log. Short texts come first: limits, guards,
 * shaping and time budgets. Long dictations follow, sent as chunks one after another under a
 * shared time limit. The scheduler, the model and Polisher's recorded values are global, so they
 * are set before each test and the installed ones are removed after it.
 */
#include "Dictation/Polisher.h"
#include "Install.h"
#include "Platform/LanguageModel.h"
#include "Platform/Linux/UnavailableLanguageModel.h"
#include "Platform/Log.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Runtime/VirtualScheduler.h"
#include "Text/PolishInstructions.h"
#include "TextTestSupport.h"

#include <QFile>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Platform::LanguageModel;
using Reply = Platform::ScriptedLanguageModel::Reply;

namespace {

// Thirteen words. The word-limit test counts on this: nine copies give 117 words, leaving room for
// a short last sentence to land exactly on the limit or one past it.
const QString tripSentence =
    u"We should plan the trip to the lake sometime early next month together."_s;

// Joins the copies with single spaces and leaves none at the end. The spacing matters because the
// result becomes part of prompts that are compared character by character.
QString repeated(const QString& sentence, int count) {
    QStringList copies;
    for (int i = 0; i < count; ++i)
        copies << sentence;
    return copies.join(u' ');
}

// Builds the prompt exactly as Polisher sends it. Scripted replies are looked up by this text, so
// a changed prefix would leave them unmatched and the tests would get the default reply instead.
QString transcript(const QString& text) {
    return u"Transcript: "_s + text;
}

// Holds one polish at a time: startPolish writes endedAt and result, and a later polish in the
// same test overwrites them.
class PolisherTest : public ::testing::Test {
protected:
    // The flush comes before the size is read, so lines still buffered from earlier tests land
    // ahead of logStart and are not taken for this test's own. A log that does not exist yet
    // counts as size 0.
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        model = install<Platform::ScriptedLanguageModel>(Platform::setLanguageModel);
        Polisher::recordForTests = true;
        Log::flush();
        QFile log(Log::url());
        logStart = log.exists() ? log.size() : 0;
    }

    // The flag and both installed objects outlive the fixture, so they are put back here or they
    // would carry over into the next test. The model goes first, while the clock that times its
    // replies is still installed.
    void TearDown() override {
        Polisher::recordForTests = false;
        Platform::setLanguageModel(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // Starts a polish; its answer and the time it ended are recorded when it ends.
    void startPolish(const QString& text, bool asPrompt, double timeout,
                     std::stop_token stop = {}) {
        // The callback writes into the fixture through this, so the polish has to end, or be
        // dropped, before the fixture goes. endedAt is a reading of the virtual clock, not a
        // duration; a test that starts later than 0 must subtract its own start.
        spawn(Polisher::polish(text, asPrompt, timeout, stop),
              [this](::Outcome<std::optional<QString>> outcome) {
                  endedAt = clock->now();
                  result = outcome.take();
              });
    }

    // Runs a polish to its end by advancing 60 virtual seconds, well past the 20 s a long
    // dictation may take. The check on endedAt is needed because an empty result alone could mean
    // either a refused polish or one still running.
    std::optional<QString> polishNow(const QString& text, bool asPrompt = false,
                                     double timeout = 4) {
        startPolish(text, asPrompt, timeout);
        clock->advance(60);
        EXPECT_TRUE(endedAt.has_value()) << "the polish never ended";
        return result;
    }

    // Reads from the byte offset noted in SetUp, so a message left by an earlier test cannot
    // satisfy a check here. The flush brings this test's own lines into the file first.
    QString loggedSinceStart() const {
        Log::flush();
        QFile log(Log::url());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        log.seek(logStart);
        return QString::fromUtf8(log.readAll());
    }

    // Plain pointers for reaching the installed objects. The fixture does not delete them, and
    // they must not be used once the object has been replaced or TearDown has run.
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Platform::ScriptedLanguageModel* model = nullptr;
    std::optional<double> endedAt;
    std::optional<QString> result;
    qint64 logStart = 0;
};

// Replaces the scripted model from SetUp, so the model pointer is not used in this test.
TEST_F(PolisherTest, UnavailableModelGivesNothingAtOnceAndTheCallerKeepsItsText) {
    Platform::setLanguageModel(std::make_unique<Platform::Linux::UnavailableLanguageModel>());
    const QString corrected = u"we should plan the trip to the lake"_s;
    startPolish(corrected, false, 4);
    clock->runUntilIdle();
    // Comparing the optional with 0.0 fails both for a polish that ended later and for one that
    // never ended.
    ASSERT_EQ(endedAt, 0.0) << "the polish must not wait for anything";
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(result.value_or(corrected), corrected);
    EXPECT_EQ(Polisher::unavailableReason(),
              u"No on-device language model on this system, so Tavrin tidies your words with its "
              "own rules."_s);
}

// The first and last rows carry the same reason, other, but differ in availability: an available
// model gives no text whatever its reason says.
TEST_F(PolisherTest, UnavailableReasonNamesWhatTheSystemReports) {
    using Reason = LanguageModel::UnavailableReason;
    const struct {
        LanguageModel::Status status;
        std::optional<QString> text;
    } rows[] = {
        {{LanguageModel::Availability::available, Reason::other}, std::nullopt},
        {{LanguageModel::Availability::unavailable, Reason::deviceNotEligible},
         u"No on-device language model on this system."_s},
        {{LanguageModel::Availability::unavailable, Reason::appleIntelligenceNotEnabled},
         u"Turn on the on-device language model in your settings to use this."_s},
        {{LanguageModel::Availability::unavailable, Reason::modelNotReady},
         u"The on-device language model is still downloading."_s},
        {{LanguageModel::Availability::unavailable, Reason::other},
         u"The on-device language model isn't available right now."_s},
    };
    for (const auto& row : rows) {
        model->setStatus(row.status);
        EXPECT_EQ(Polisher::unavailableReason(), row.text);
    }
}

// Distinct words are counted without case or punctuation. "Yes, no, maybe. Yes!" has four words
// but three distinct ones; counting "Yes," and "Yes!" apart would make four and send a request.
// The last text has four distinct words and is the first to reach the model.
TEST_F(PolisherTest, ThreeDistinctWordsOrFewerMakeNoRequest) {
    EXPECT_EQ(polishNow(u"yes yes yes no"_s), std::nullopt);
    EXPECT_EQ(polishNow(u"Yes, no, maybe. Yes!"_s), std::nullopt);
    EXPECT_TRUE(model->requests().empty());
    polishNow(u"yes no maybe later"_s);
    EXPECT_EQ(model->requests().size(), 1u);
}

// The scripted reply is found only if the prompt matches exactly, so getting the answer back also
// proves the transcript prefix. No token limit is set on the request.
TEST_F(PolisherTest, SendsTheTranscriptWithPlainInstructionsAtTemperatureZero) {
    const QString text = u"we should plan the trip to the lake"_s;
    model->script(transcript(text), Reply::answer(u"We should plan the trip to the lake."_s));
    EXPECT_EQ(polishNow(text), u"We should plan the trip to the lake."_s);
    ASSERT_EQ(model->requests().size(), 1u);
    const auto& request = model->requests().front();
    EXPECT_EQ(request.instructions, Polisher::cleanupInstructions);
    EXPECT_EQ(request.options.temperature, 0.0);
    EXPECT_EQ(request.options.maximumResponseTokens, std::nullopt);
}

// The limit is inclusive: 9 × 13 + 3 = 120 words still go whole, 121 are split.
TEST_F(PolisherTest, OneHundredTwentyWordsGoInOneRequestAndOneMoreGoesInChunks) {
    const QString limit = repeated(tripSentence, 9) + u" We did it."_s; // 120 words
    polishNow(limit);
    ASSERT_EQ(model->requests().size(), 1u);
    EXPECT_EQ(model->requests().front().prompt, transcript(limit));

    const QString over = repeated(tripSentence, 9) + u" We did it now."_s; // 121 words
    polishNow(over);
    // Request 0 belongs to the first polish, so more than two in total means the second made at
    // least two. The loop starts at 1 for the same reason and checks that none of them carried the
    // whole text.
    ASSERT_GT(model->requests().size(), 2u);
    for (std::size_t i = 1; i < model->requests().size(); ++i)
        EXPECT_NE(model->requests()[i].prompt, transcript(over));
}

// The curly quotes and the line feed are gone from lastModelOutput too, so the stripping happens
// before the answer is recorded, not just before it is returned.
TEST_F(PolisherTest, AnswerReachesTheGuardsWithoutQuotesAndLineFeeds) {
    const QString text = u"we should plan the trip to the lake"_s;
    model->script(transcript(text),
                  Reply::answer(u"\u201CWe should plan the trip to the lake.\u201D\n"_s));
    EXPECT_EQ(polishNow(text), u"We should plan the trip to the lake."_s);
    EXPECT_EQ(Polisher::lastModelOutput, u"We should plan the trip to the lake."_s);
}

// Quotes, spaces and a line feed strip down to nothing, which is refused rather than typed as an
// empty text. The 8 words in the log line are those of the input.
TEST_F(PolisherTest, AnswerOfOnlyQuotesIsRefusedAsEmpty) {
    const QString text = u"we should plan the trip to the lake"_s;
    for (const QString& answer : {u""_s, u" \"\u201C \u201D\" \n"_s}) {
        model->script(transcript(text), Reply::answer(answer));
        EXPECT_EQ(polishNow(text), std::nullopt);
        EXPECT_EQ(Polisher::lastRefusal, u"empty"_s);
    }
    EXPECT_TRUE(loggedSinceStart().contains(
        u"polish refused (empty): 8 words in, 0 out, typed without polish"_s));
}

// The reply is tied to the prompt instructions, so it is given only if the request uses them.
// Shaping then splits the single line at its joining words, drops "then" and "and also",
// capitalizes each task and leaves out the full stop.
TEST_F(PolisherTest, PromptAnswerOnOneLineBecomesATaskList) {
    const QString text = u"okay so fix the failing test in the parser and then uh update the "
                         "readme and also bump the version"_s;
    model->script(transcript(text),
                  Reply::answer(u"Fix the failing test in the parser, then update the README "
                                "and also bump the version."_s),
                  Polisher::promptInstructions);
    EXPECT_EQ(polishNow(text, true, 6), u"1. Fix the failing test in the parser\n2. Update the "
                                        "README\n3. Bump the version"_s);
}

// Line breaks in the answer mean the model has already laid it out, so even the "Please:" line
// above the list stays.
TEST_F(PolisherTest, PromptAnswerThatAlreadySpansLinesIsKept) {
    const QString text = u"okay so fix the failing test in the parser and then uh update the "
                         "readme and also bump the version"_s;
    const QString list = u"Please:\n1. Fix the failing test in the parser\n2. Update the "
                         "README\n3. Bump the version"_s;
    model->script(transcript(text), Reply::answer(list));
    EXPECT_EQ(polishNow(text, true, 6), list);
}

// Both replies have the same prompt and are told apart by their instructions alone: the list
// answers the first request, the plain text the second.
TEST_F(PolisherTest, QuestionTurnedIntoAListIsPolishedAgainPlainAndNotShaped) {
    const QString text = u"so what is wrong with the parser and then fix it"_s;
    model->script(
        transcript(text),
        Reply::answer(u"What is wrong with the parser? Then:\n1. Find the bug\n2. Fix it"_s, 5),
        Polisher::promptInstructions);
    // Shaping would end this in a full stop; the plain answer must come back as it is. It takes
    // 5 s of its own: the second request has the whole budget again.
    model->script(transcript(text),
                  Reply::answer(u"What is wrong with the parser? Then fix it?"_s, 5),
                  Polisher::cleanupInstructions);
    EXPECT_EQ(polishNow(text, true, 6), u"What is wrong with the parser? Then fix it?"_s);
    // Two waits of 5 s. Were the 6 s budget shared by both requests, the second would have been
    // cut off at 6.
    EXPECT_EQ(endedAt, 10.0);
    ASSERT_EQ(model->requests().size(), 2u);
    EXPECT_EQ(model->requests()[1].instructions, Polisher::cleanupInstructions);
    EXPECT_TRUE(
        loggedSinceStart().contains(u"polish: prompt list from a question, using plain cleanup"_s));
}

// The printed answer has lost its quotes, so printing comes after the stripping. An error gets a
// prefix of its own, and each polish prints one line.
TEST_F(PolisherTest, DebugVariableEvenEmptyPrintsAnswersAndErrors) {
    const QString text = u"we should plan the trip to the lake"_s;
    const QString other = u"we should plan the trip to the coast"_s;
    model->script(transcript(text), Reply::answer(u"\"We should plan the trip.\""_s));
    model->script(transcript(other), Reply::error(u"the model is busy"_s));
    setenv("CORVANE_POLISH_DEBUG", "", 1);
    testing::internal::CaptureStdout();
    polishNow(text);
    polishNow(other);
    const std::string printed = testing::internal::GetCapturedStdout();
    // The environment belongs to the whole process. Left set, the variable would break the next
    // test, which expects no output.
    unsetenv("CORVANE_POLISH_DEBUG");
    EXPECT_EQ(printed, "model: We should plan the trip.\nmodel error: the model is busy\n");
}

TEST_F(PolisherTest, NothingIsPrintedWithoutTheDebugVariable) {
    const QString text = u"we should plan the trip to the lake"_s;
    model->script(transcript(text), Reply::answer(u"We should plan the trip to the lake."_s));
    testing::internal::CaptureStdout();
    polishNow(text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Stops 0.01 s short of the budget and then steps onto it, which pins the cut-off from both sides.
// Plain style is tried with 4 s, prompt style with 6 s.
TEST_F(PolisherTest, SlowModelIsCutOffAtTheBudgetOfItsStyle) {
    model->setDefaultReply(Reply::never());
    const QString text = u"we should plan the trip to the lake"_s;
    for (const auto& [asPrompt, budget] : {std::pair{false, 4.0}, std::pair{true, 6.0}}) {
        // Cleared so that the checks below see the end of this round and not of the one before.
        // The second round starts at 4 s on the clock, hence the subtraction of start.
        endedAt.reset();
        const double start = clock->now();
        startPolish(text, asPrompt, budget);
        clock->advance(budget - 0.01);
        EXPECT_FALSE(endedAt) << "cut off before its budget";
        clock->advance(0.01);
        ASSERT_TRUE(endedAt);
        EXPECT_DOUBLE_EQ(*endedAt - start, budget);
        EXPECT_EQ(result, std::nullopt);
        EXPECT_EQ(Polisher::lastRefusal, u"skipped: TimeoutError"_s);
    }
    EXPECT_FALSE(clock->hasPendingWork()) << "a cancelled request left work behind";
    EXPECT_TRUE(loggedSinceStart().contains(u"polish skipped: TimeoutError"_s));
}

// The polish ends when the answer arrives at 3.9 s and does not wait out the remaining 0.1 s.
TEST_F(PolisherTest, AnswerJustInsideTheBudgetIsTaken) {
    const QString text = u"we should plan the trip to the lake"_s;
    model->script(transcript(text), Reply::answer(u"We should plan the trip to the lake."_s, 3.9));
    startPolish(text, false, 4);
    clock->advance(4);
    EXPECT_EQ(endedAt, 3.9);
    EXPECT_EQ(result, u"We should plan the trip to the lake."_s);
}

// Calls polishOne directly to see the timedOut flag, which polish does not return. A model error
// after 2 s gives no text either, but must not be reported as a timeout.
TEST_F(PolisherTest, OnlyAnAnswerPastTheBudgetCountsAsTimedOut) {
    const QString text = u"we should plan the trip to the lake"_s;
    const struct {
        Reply reply;
        bool timedOut;
        double endsAt;
        QString skipped;
    } rows[] = {
        {Reply::error(u"refused"_s, 2), false, 2, u"skipped: GenerationError"_s},
        {Reply::never(), true, 4, u"skipped: TimeoutError"_s},
    };
    for (const auto& row : rows) {
        model->setDefaultReply(row.reply);
        std::optional<Polisher::Outcome> outcome;
        const double start = clock->now();
        double ended = 0;
        // The outer ::Outcome wraps how the spawned task ended; Polisher::Outcome inside it is the
        // polish's own answer. The callback refers to locals of this round, so the clock must pass
        // the 4 s budget before the round ends; advancing 10 s does that.
        spawn(Polisher::polishOne(text, false, 4), [&](::Outcome<Polisher::Outcome> done) {
            ended = clock->now() - start;
            outcome = done.take();
        });
        clock->advance(10);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->text, std::nullopt);
        EXPECT_EQ(outcome->timedOut, row.timedOut);
        EXPECT_DOUBLE_EQ(ended, row.endsAt);
        EXPECT_EQ(Polisher::lastRefusal, row.skipped);
    }
}

TEST_F(PolisherTest, StoppingTheCallerEndsThePolishAtOnce) {
    model->setDefaultReply(Reply::never());
    std::stop_source stop;
    startPolish(u"we should plan the trip to the lake"_s, false, 4, stop.get_token());
    clock->advance(1);
    stop.request_stop();
    clock->runUntilIdle();
    EXPECT_EQ(endedAt, 1.0);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(Polisher::lastRefusal, u"skipped: CancellationError"_s);
}

TEST_F(PolisherTest, PrewarmsOnlyAnAvailableModel) {
    Polisher::prewarm();
    EXPECT_EQ(model->prewarmCount(), 1);
    model->setStatus({LanguageModel::Availability::unavailable,
                      LanguageModel::UnavailableReason::modelNotReady});
    Polisher::prewarm();
    EXPECT_EQ(model->prewarmCount(), 1);
}

// A long dictation whose chunks are told apart by one word each, so each chunk can be given its
// own reply: four sentences (52 words) per chunk.
class LongPolishTest : public PolisherTest {
protected:
    // The number of places sets the number of chunks: 7 × 52 = 364 words, the figures the log
    // checks expect.
    static inline const QStringList places{u"lake"_s,   u"coast"_s,  u"river"_s, u"forest"_s,
                                           u"valley"_s, u"island"_s, u"canyon"_s};

    // The four sentences must match where Polisher cuts the text. If the cuts moved, the chunk
    // prompts would no longer match the scripted ones and would fall to the default reply.
    static QString chunkText(int index) {
        return repeated(
            u"We should plan the trip to the %1 sometime early next month together."_s.arg(
                places[index]),
            4);
    }

    static QString longText() {
        QStringList chunks;
        for (int i = 0; i < places.size(); ++i)
            chunks << chunkText(i);
        return chunks.join(u' ');
    }

    // Chunk i answers with its own words after delays[i] seconds; later chunks never answer.
    void answerAfter(const std::vector<double>& delays) {
        model->setDefaultReply(Reply::never());
        for (std::size_t i = 0; i < delays.size(); ++i)
            answerChunk(static_cast<int>(i), delays[i]);
    }

    // The chunk's own words come back unchanged, so a cleaned chunk and one typed as said look
    // alike in the result; tests tell them apart by lastRefusal, the log or the request count. The
    // delay runs from the chunk's own request.
    void answerChunk(int index, double delay) {
        model->script(transcript(chunkText(index)), Reply::answer(chunkText(index), delay));
    }
};

TEST_F(LongPolishTest, LastChunkGetsOnlyTheTimeLeftOfTheOverallBudget) {
    answerAfter({3.5, 3.5, 3.5, 3.5, 3}); // 17 s spent after the fifth chunk
    startPolish(longText(), false, 4);
    clock->advance(60);
    // The sixth chunk gets the 3 s left, not its 4 s; the seventh gets nothing.
    EXPECT_EQ(endedAt, 20.0);
    // 4 × 3.5 + 3 = 17 s leaves 3 of the overall 20 s, so the sixth request is still made and
    // times out at 20. The seventh is never sent. These two make up the "2 of 7", though the log
    // counts them separately.
    EXPECT_EQ(model->requests().size(), 6u);
    EXPECT_EQ(result, longText());
    EXPECT_EQ(Polisher::lastRefusal, u"2 of 7 chunks typed as said"_s);
    EXPECT_TRUE(loggedSinceStart().contains(
        u"polish long dictation: 364 words in 7 chunks, 5 cleaned, 1 typed as said, "
        "1 out of time, 0 too long, 20.0 s"_s));
}

// 5 × 3.9 = 19.5 s leaves half a second. The polish ends right there instead of waiting for the
// limit.
TEST_F(LongPolishTest, ChunkWithOneSecondOrLessLeftIsTypedAsSaid) {
    answerAfter({3.9, 3.9, 3.9, 3.9, 3.9}); // 19.5 s spent
    startPolish(longText(), false, 4);
    clock->advance(60);
    EXPECT_EQ(endedAt, 19.5);
    EXPECT_EQ(model->requests().size(), 5u);
}

// 5 + 5 + 5 + 4 = 19 s leaves exactly 1 s, and a chunk needs more than that. The last three chunks
// are therefore counted as out of time without a request.
TEST_F(LongPolishTest, ExactlyOneSecondLeftIsNotEnoughForAChunk) {
    answerAfter({5, 5, 5, 4}); // 19 s spent
    startPolish(longText(), false, 6);
    clock->advance(60);
    EXPECT_EQ(endedAt, 19.0);
    EXPECT_EQ(model->requests().size(), 4u);
    EXPECT_TRUE(loggedSinceStart().contains(
        u"polish long dictation: 364 words in 7 chunks, 4 cleaned, 0 typed as said, "
        "3 out of time, 0 too long, 19.0 s"_s));
}

// Chunks 0, 2, 4 and 6 time out after 4 s and the ones between answer after 1 s, so an answer
// breaks each run of timeouts. The total is 4 × 4 + 3 × 1 = 19 s; the last chunk starts at 15 with
// 5 s left, enough for its full 4.
TEST_F(LongPolishTest, TimeOutsThatAreNotInARowStopNothing) {
    model->setDefaultReply(Reply::never());
    for (int i = 1; i < places.size(); i += 2)
        answerChunk(i, 1);
    startPolish(longText(), false, 4);
    clock->advance(60);
    EXPECT_EQ(model->requests().size(), 7u);
    EXPECT_EQ(endedAt, 19.0) << "the last chunk gets the 4 s it needs to time out";
    EXPECT_EQ(Polisher::lastRefusal, u"4 of 7 chunks typed as said"_s);
}

TEST_F(LongPolishTest, ChunksOfFewWordsOrOverTheLimitAreTypedWithoutARequest) {
    // Sixty words but a single distinct one, so this chunk falls under the same rule as a short
    // text of few words.
    const QString yeses = QString(u"yes "_s).repeated(59) + u"yes."_s;
    // 125 words with no sentence end inside, so there is nowhere to cut and the chunk stays over
    // the 120-word limit.
    const QString endless = QString(u"alpha beta gamma delta epsilon "_s).repeated(25).trimmed();
    const QString text = yeses + u' ' + chunkText(0) + u' ' + endless + u'.';
    answerAfter({1});
    startPolish(text, false, 4);
    clock->advance(60);
    ASSERT_EQ(model->requests().size(), 1u);
    EXPECT_EQ(model->requests().front().prompt, transcript(chunkText(0)));
    EXPECT_EQ(result, text);
    // For a long dictation the recorded output is the whole joined text, including the chunks that
    // were never sent to the model.
    EXPECT_EQ(Polisher::lastModelOutput, text);
    EXPECT_EQ(Polisher::lastRefusal, u"2 of 3 chunks typed as said"_s);
    EXPECT_TRUE(loggedSinceStart().contains(
        u"polish long dictation: 237 words in 3 chunks, 1 cleaned, 1 typed as said, "
        "0 out of time, 1 too long, 1.0 s"_s));
}

// Two waits of 4 s end the polish at 8, and the other five chunks are not sent. With no chunk
// cleaned the result is empty rather than the unchanged text; one cleaned chunk would be enough to
// get the whole text back.
TEST_F(LongPolishTest, TwoTimeOutsInARowStopEveryLaterRequest) {
    answerAfter({});
    startPolish(longText(), false, 4);
    clock->advance(60);
    EXPECT_EQ(endedAt, 8.0);
    EXPECT_EQ(model->requests().size(), 2u);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(Polisher::lastRefusal, u"no chunk cleaned (7 chunks)"_s);
}

TEST_F(LongPolishTest, ARefusedChunkIsTypedAsSaidAndTheOthersGoOn) {
    answerAfter({1, 1, 1, 1, 1, 1, 1});
    // Scripted after answerAfter, so it replaces that chunk's earlier reply. Three words for a
    // chunk of 52 are refused by the guards, and unlike timeouts a refusal does not hold back
    // later requests.
    model->script(transcript(chunkText(2)), Reply::answer(u"We should plan."_s));
    startPolish(longText(), false, 4);
    clock->advance(60);
    EXPECT_EQ(model->requests().size(), 7u);
    EXPECT_EQ(result, longText());
    EXPECT_EQ(Polisher::lastRefusal, u"1 of 7 chunks typed as said"_s);
}

// The chunks go out with the cleanup instructions even in prompt style. These sentences start with
// "We should" and come through shaping unchanged, so the result is still the text as said.
TEST_F(LongPolishTest, PromptStyleSendsChunksPlainAndShapesTheWhole) {
    answerAfter({1, 1, 1, 1, 1, 1, 1});
    startPolish(longText(), true, 6);
    clock->advance(60);
    ASSERT_EQ(model->requests().size(), 7u);
    for (const auto& request : model->requests())
        EXPECT_EQ(request.instructions, Polisher::cleanupInstructions);
    EXPECT_EQ(result, longText());
}

// Fourteen words a sentence, nine sentences, 126 words: just over the limit, so two chunks.
// Numbering that runs from 1 to 9 shows that shaping works on the joined text; done chunk by
// chunk, it would start again at 1 after the fourth item.
TEST_F(LongPolishTest, PromptStyleShapesTheJoinedAnswerAsOneWhole) {
    const QString task =
        u"Plan the trip to the lake sometime early next month with the whole family."_s;
    const QString first = repeated(task, 4);  // 56 words
    const QString second = repeated(task, 5); // 70 words: a tiny fifth sentence joins it
    model->script(transcript(first), Reply::answer(first));
    model->script(transcript(second), Reply::answer(second));
    startPolish(first + u' ' + second, true, 6);
    clock->advance(60);
    ASSERT_EQ(model->requests().size(), 2u);
    QStringList list;
    for (int n = 1; n <= 9; ++n)
        list << u"%1. Plan the trip to the lake sometime early next month with the whole family"_s
                    .arg(n);
    EXPECT_EQ(result, list.join(u'\n'));
}

} // namespace
