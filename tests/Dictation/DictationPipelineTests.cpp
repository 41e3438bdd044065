/*
 * Runs dictations from recorded samples to typed text against a scripted speech engine and
 * language model, on a virtual clock, so waits of minutes take no real time. A test sets the
 * shared engine state, the preferences and the model's reply, then starts a run; the run calls
 * back into that engine state, which keeps the samples and terms it was sent for the test to
 * check. The fixture installs the scheduler, spell checker and language model as globals before
 * each test and clears them afterwards. The last two tests call the pipeline's helper functions
 * directly and need no clock or engine.
 */
#include "Dictation/DictationController.h"
#include "Dictation/DictationPipeline.h"
#include "Dictation/SilenceTrimmer.h"
#include "Install.h"
#include "LogLines.h"
#include "Model/Preferences.h"
#include "Platform/Log.h"
#include "Platform/ScriptedLanguageModel.h"
#include "Platform/Sim/MemorySettingsStore.h"
#include "Platform/Sim/SimSpellChecker.h"
#include "Runtime/Timeout.h"
#include "Runtime/VirtualScheduler.h"
#include "Speech/ClipParts.h"

#include <QFile>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace DictationPipeline;
using Reply = Platform::ScriptedLanguageModel::Reply;

namespace {

// What the fake speech engine does, and what it was asked.
struct Engine {
    bool voice = true;
    QString transcript = "hello there how are you";
    double recognitionSeconds = 0.5;
    // When false, recognition sleeps for its full time even after a stop request, like an engine
    // that cannot be interrupted.
    bool honoursStop = true;
    bool onDisk = true;
    double downloadSeconds = 0;
    bool downloadFails = false;
    // Seconds from the start of the kept audio, not of the whole recording. The detail line adds
    // the trimmed lead back on.
    std::optional<double> heardEnd = 1.25;
    std::optional<double> confidence = 0.87;
    // Grows across runs within one test, so a test that dictates twice sees the calls of both, in
    // order.
    QStringList calls;
    // Holds the samples of the latest transcribe call only. They are stored before the sleep, so
    // they are there even if recognition times out.
    std::vector<float> sent;
    std::vector<BoostTerm> terms;
};

// A type of its own, so a test can tell a failed download from a TimeoutError.
struct DownloadFailed : std::exception {};

// These coroutines are free functions that take the engine by value. The coroutine frame then owns
// its own reference and stays valid across each suspension, whatever happens to the lambda that
// started it.
Task<bool> hasVoice(std::shared_ptr<Engine> engine, std::vector<float>) {
    engine->calls << "hasVoice";
    co_return engine->voice;
}

Task<QString> transcribe(std::shared_ptr<Engine> engine, std::vector<float> samples,
                         std::vector<BoostTerm> terms, std::stop_token stop) {
    engine->calls << "transcribe";
    engine->sent = std::move(samples);
    engine->terms = std::move(terms);
    // Named: GCC 12 destroys a temporary of a co_await expression twice.
    const std::stop_token heeded = engine->honoursStop ? stop : std::stop_token{};
    // A default-constructed stop token can never be signalled, so with honoursStop off this sleep
    // runs to its end.
    co_await Sleep(engine->recognitionSeconds, heeded);
    co_return engine->transcript;
}

Task<void> waitForModel(std::shared_ptr<Engine> engine) {
    // Noted before the wait, so a download that fails still shows up in the calls.
    engine->calls << "download";
    co_await Sleep(engine->downloadSeconds, {});
    if (engine->downloadFails)
        throw DownloadFailed();
}

// The lambdas share the engine state instead of copying it, so what a test changes between or
// during runs is what the next call reads. None of them is itself a coroutine; they only start the
// functions above.
SpeechEngine speechOf(const std::shared_ptr<Engine>& engine) {
    SpeechEngine speech;
    speech.hasVoice = [engine](std::vector<float> samples) {
        return hasVoice(engine, std::move(samples));
    };
    speech.transcribe = [engine](std::vector<float> samples, std::vector<BoostTerm> terms,
                                 std::stop_token stop) {
        return transcribe(engine, std::move(samples), std::move(terms), std::move(stop));
    };
    speech.lastHeardEnd = [engine] {
        return engine->heardEnd;
    };
    speech.lastConfidence = [engine] {
        return engine->confidence;
    };
    speech.modelOnDisk = [engine] {
        return engine->onDisk;
    };
    speech.waitForModel = [engine] {
        return waitForModel(engine);
    };
    return speech;
}

// 1 s of near silence, then a tone to the end; the trimmer keeps the tone and 0.3 s before it.
std::vector<float> recording(qsizetype kept) {
    constexpr qsizetype lead = 40000; // enough quiet frames for the trimmer's noise floor
    constexpr qsizetype margin = 4800;
    std::vector<float> samples(std::size_t(kept + lead - margin), 0.0005f);
    // The tone lasts to the final sample, so nothing is trimmed at the end and the kept length is
    // exact.
    for (std::size_t n = lead; n < samples.size(); ++n)
        samples[n] = 0.3f * std::sin(0.05f * float(n));
    return samples;
}

// Each entry gets a fresh id, so two entries with the same text still differ. Without `apps` the
// word is not tied to any app category.
VocabEntry word(const QString& written, const QString& spoken = {},
                std::optional<std::vector<AppCategory>> apps = std::nullopt) {
    return {QUuid::createUuid(), written, spoken, std::nullopt, std::move(apps)};
}

class Pipeline : public testing::Test {
protected:
    // The log mark is taken last, so lines written while setting up do not count as the test's
    // own. Polish is off and messaging is casual unless a test changes them.
    void SetUp() override {
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
        spelling = install<Platform::Sim::SimSpellChecker>(Platform::setSpellChecker);
        model = install<Platform::ScriptedLanguageModel>(Platform::setLanguageModel);
        prefs =
            std::make_unique<Preferences>(std::make_shared<Platform::Sim::MemorySettingsStore>());
        prefs->setVocabulary({});
        prefs->setAiPolish(false);
        setStyle(WritingStyle::casual);
        logStart = logMark();
    }
    // The preferences go first, while the globals are still in place; the globals are then cleared
    // in the reverse of the order they were installed, so nothing carries over to the next test.
    void TearDown() override {
        prefs.reset();
        Platform::setLanguageModel(nullptr);
        Platform::setSpellChecker(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // Reads the whole style map, changes one category and writes it all back, so the other
    // categories keep their styles. The default category matches the one dictate() uses.
    void setStyle(WritingStyle style, AppCategory category = AppCategory::messaging) {
        auto styles = prefs->styles();
        styles[category] = style;
        prefs->setStyles(styles);
    }

    // Runs the pipeline on the virtual clock until it ends or `seconds` have passed.
    std::optional<Outcome<Result>> dictate(std::vector<float> samples,
                                           AppCategory category = AppCategory::messaging,
                                           QStringList screen = {}, double seconds = 400) {
        std::optional<Outcome<Result>> outcome;
        // The engine's functions are built anew for each run, but they all point at the same
        // engine state.
        spawn(run(std::move(samples), speechOf(engine), category, {}, std::move(screen), *prefs),
              [&](Outcome<Result> ended) {
                  outcome = std::move(ended);
                  // Noted inside the callback, so it is the virtual time at which the run ended,
                  // not the time when the loop below notices.
                  endedAt = clock->now();
              });
        const double start = clock->now();
        // Time moves only here, in steps of 0.5 s. The default limit of 400 s lies well beyond the
        // 150 s recognition limit, so a timeout has room to arrive as an outcome.
        while (!outcome && clock->now() - start < seconds)
            clock->advance(0.5);
        return outcome;
    }
    // For runs expected to succeed: take() throws the run's own error if it failed, which fails
    // the test. Tests that expect an error call dictate() and take the outcome themselves.
    Result dictated(std::vector<float> samples, AppCategory category = AppCategory::messaging,
                    QStringList screen = {}) {
        auto outcome = dictate(std::move(samples), category, std::move(screen));
        EXPECT_TRUE(outcome.has_value());
        return outcome ? outcome->take() : Result{};
    }

    QStringList logged() { return loggedSince(logStart); }

    // The fixture never deletes these three; it uses them to steer the installed globals.
    Runtime::Sim::VirtualScheduler* clock = nullptr;
    Platform::Sim::SimSpellChecker* spelling = nullptr;
    Platform::ScriptedLanguageModel* model = nullptr;
    std::unique_ptr<Preferences> prefs;
    std::shared_ptr<Engine> engine = std::make_shared<Engine>();
    qint64 logStart = 0;
    double endedAt = 0;
};

TEST_F(Pipeline, SilenceAndNoVoiceEndEarlyWithTheirLine) {
    EXPECT_EQ(dictated({}), Result{});
    EXPECT_EQ(dictated(std::vector<float>(32000, 0.0f)), Result{});
    // Confirms that the zeros really have no speech range, so the run above ended at the trimmer.
    // The empty call list then shows that the engine was not asked at all.
    ASSERT_FALSE(SilenceTrimmer::speechRange(std::vector<float>(32000, 0.0f)));
    EXPECT_TRUE(engine->calls.isEmpty());
    // Here the trimmer does find sound, so the run gets as far as the voice check and stops before
    // transcribing.
    engine->voice = false;
    EXPECT_EQ(dictated(recording(32000)), Result{});
    EXPECT_EQ(engine->calls, QStringList{"hasVoice"});
    EXPECT_EQ(logged(),
              (QStringList{"dictation: only silence, nothing typed (0.0 s)",
                           "dictation: only silence, nothing typed (2.0 s, peak 0.00, avg 0.000)",
                           "dictation: sound but no voice, nothing typed"}));
}

TEST_F(Pipeline, NoWordsHeardStillWritesTheDetailLine) {
    engine->transcript = "  \n";
    engine->heardEnd = std::nullopt;
    engine->confidence = std::nullopt;
    const Result result = dictated(recording(32000));
    EXPECT_EQ(result.final, "");
    ASSERT_TRUE(result.detail);
    const QStringList lines = logged();
    ASSERT_EQ(lines.size(), 2);
    // The summary covers the whole recording, 4.2 s, while "2.0 s kept" is what remained after
    // trimming.
    EXPECT_EQ(lines[0], "dictation: no words heard, nothing typed (" +
                            audioSummary(recording(32000)) + ", 2.0 s kept)");
    EXPECT_EQ(lines[1], *result.detail);
    EXPECT_TRUE(result.detail->contains("heard 0 words; app messaging, style casual; "
                                        "polish off; typed 0 words"));
}

// One word is counted as one word, not "1 words", wherever the detail line counts.
TEST_F(Pipeline, TheDetailLineCountsOneWordInTheSingular) {
    engine->transcript = "hello";
    const Result result = dictated(recording(32000));
    ASSERT_TRUE(result.detail);
    for (const char* piece : {"heard 1 word", "typed 1 word"})
        EXPECT_TRUE(result.detail->contains(piece))
            << piece << ": " << result.detail->toStdString();
    // Needed besides the loop above, because "heard 1 word" is also found inside "heard 1 words".
    EXPECT_FALSE(result.detail->contains("1 words")) << result.detail->toStdString();
}

// The raw transcript survives in the result although both of its words are fillers and the final
// text is empty.
TEST_F(Pipeline, CleanupThatLeavesNothingIsLogged) {
    engine->transcript = "um uh";
    const Result result = dictated(recording(32000));
    EXPECT_EQ(result.raw, "um uh");
    EXPECT_EQ(result.final, "");
    EXPECT_TRUE(logged().contains("dictation: words heard but cleanup left nothing (" +
                                  audioSummary(recording(32000)) + ")"));
}

TEST_F(Pipeline, ShortClipsArePaddedOnlyUpToFifteenSeconds) {
    struct Case {
        qsizetype kept;
        qsizetype padding;
        const char* path;
    };
    // At 16 kHz, 15 s is 240000 samples. A clip of 232000 has room for the full 8000 samples of
    // silence, 236000 only for 4000, and 240000 for none. One sample more and the clip is split,
    // where the full 8000 is added again.
    const Case cases[] = {
        {232000, 8000, "in one pass with 0.50 s silence added"},
        {236000, 4000, "in one pass with 0.25 s silence added"},
        {240000, 0, "in one pass without the added silence"},
        {240001, 8000, "split in parts (over 15 s) with 0.5 s silence added"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        const auto samples = recording(c.kept);
        const auto range = SilenceTrimmer::speechRange(samples);
        ASSERT_TRUE(range);
        // Checks that trimming leaves exactly the length the case names; otherwise a case could
        // land on the wrong side of the limit.
        ASSERT_EQ(qsizetype(range->size()), c.kept);
        const Result result = dictated(samples);
        // Must hold before the comparisons below, which read the sent samples up to the kept
        // length and beyond.
        ASSERT_EQ(qsizetype(engine->sent.size()), c.kept + c.padding);
        EXPECT_TRUE(std::equal(engine->sent.begin(), engine->sent.begin() + c.kept,
                               samples.begin() + qsizetype(range->start)));
        EXPECT_TRUE(std::all_of(engine->sent.begin() + c.kept, engine->sent.end(),
                                [](float s) { return s == 0.0f; }));
        EXPECT_TRUE(result.detail->contains(c.path)) << result.detail->toStdString();
    }
}

// The engine starts on the speech recorded by the key's release while the tail records, and goes
// on with the tail recorded shortly before it ends; that work counts only if the clip it decodes
// begins with all of it. The recogniser leaves out most of the digital silence a clip or an
// opening ends with, which a virtual or muted microphone records after the speech, as well as the
// silence the run adds.
TEST_F(Pipeline, TheOpeningsHeardAfterTheReleaseAreWhereTheClipSentBegins) {
    struct Case {
        float noise;
        float fadeSeconds;
        float releaseAfter; // seconds after the speech has faded out
    };
    const Case cases[] = {{0.0f, 0.1f, 0.0f},   {0.0f, 0.3f, 0.4f},  {0.002f, 0.4f, 0.0f},
                          {0.004f, 0.6f, 0.1f}, {0.01f, 0.3f, 0.3f}, {0.02f, 1.0f, 0.0f},
                          {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noise << " " << c.fadeSeconds);
        std::vector<float> samples;
        std::uint32_t seed = 7;
        const auto noise = [&] {
            // A small generator with a fixed seed makes the same noise on each run; the 32-bit
            // overflow wraps by definition. The top 24 bits become a value from 0 up to but not
            // including 1, so the noise stays within half of c.noise either way. With c.noise at 0
            // the quiet stretches are digital silence.
            seed = seed * 1664525u + 1013904223u;
            return c.noise * (float(seed >> 8) / float(1 << 24) - 0.5f);
        };
        // Appends `seconds` of a tone shaped by `level`, whose time starts from 0 in each stretch,
        // with noise on top.
        const auto add = [&](float seconds, const std::function<float(float)>& level) {
            for (int n = 0; n < int(seconds * 16000); ++n)
                samples.push_back(level(float(n) / 16000) * std::sin(0.07f * float(n)) + noise());
        };
        add(1, [](float) { return 0.0f; });
        // Syllables, three a second, then the voice dying away.
        add(2, [](float t) { return 0.3f * std::abs(std::sin(3.14159f * 3 * t)); });
        add(c.fadeSeconds, [&](float t) { return 0.3f * (1 - t / c.fadeSeconds); });
        add(c.releaseAfter, [](float) { return 0.0f; });
        const std::size_t released = samples.size();
        add(float(DictationController::tail), [](float) { return 0.0f; });

        // The point in the tail where the second opening is taken, tailHeardAhead seconds before
        // the recording ends.
        const std::size_t late =
            released +
            std::size_t((DictationController::tail - DictationController::tailHeardAhead) * 16000);
        const auto atRelease = openingOf(std::span(samples).first(released));
        // The later opening uses its own held-back amount, and by the check below it must not end
        // before the one taken at release.
        const auto beforeTheEnd = openingOf(std::span(samples).first(late), lateHeldBack);
        ASSERT_TRUE(atRelease && beforeTheEnd);
        EXPECT_GE(beforeTheEnd->end, atRelease->end);
        dictated(samples);
        for (const auto& opening : {*atRelease, *beforeTheEnd}) {
            const auto begin = samples.begin() + qsizetype(opening.start);
            // Only the heard part of an opening has to match, since the silence at its end may
            // differ from what the final clip has there.
            const auto heard = Speech::ClipParts::heardLength(
                std::span(samples).subspan(opening.start, opening.size()));
            // Stops the test if the sent clip is heard for less than the opening, which also keeps
            // the comparison within the sent samples.
            ASSERT_GE(Speech::ClipParts::heardLength(engine->sent), heard);
            EXPECT_TRUE(std::equal(begin, begin + qsizetype(heard), engine->sent.begin()));
        }
    }
}

TEST_F(Pipeline, RecognitionHasOneHundredFiftySeconds) {
    // One second under the limit, so the transcript still arrives.
    engine->recognitionSeconds = 149;
    auto outcome = dictate(recording(32000));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->take().raw, "hello there how are you");

    engine->recognitionSeconds = 1000;
    const double start = clock->now();
    outcome = dictate(recording(32000));
    ASSERT_TRUE(outcome);
    EXPECT_THROW(outcome->take(), TimeoutError);
    // The engine would take 1000 s but heeds the stop, so the run ends at about 150 s. The
    // tolerance is a little more than one 0.5 s clock step.
    EXPECT_NEAR(endedAt - start, 150, 0.6);

    // A recogniser that ignores the stop request is waited for.
    engine->honoursStop = false;
    engine->recognitionSeconds = 200;
    const double later = clock->now();
    outcome = dictate(recording(32000));
    ASSERT_TRUE(outcome);
    EXPECT_THROW(outcome->take(), TimeoutError);
    // The stop request at 150 s has no effect and the engine finishes at 200 s. Its transcript is
    // still dropped in favour of the timeout error.
    EXPECT_NEAR(endedAt - later, 200, 0.6);
}

TEST_F(Pipeline, AMissingModelIsAwaitedAndItsFailureEndsTheRun) {
    engine->onDisk = false;
    engine->downloadSeconds = 30;
    EXPECT_EQ(dictated(recording(32000)).raw, "hello there how are you");
    // The download is awaited after the voice check, so a recording without a voice never waits
    // for a model.
    EXPECT_EQ(engine->calls, (QStringList{"hasVoice", "download", "transcribe"}));
    engine->downloadFails = true;
    auto outcome = dictate(recording(32000));
    ASSERT_TRUE(outcome);
    EXPECT_THROW(outcome->take(), DownloadFailed);
    // The list still holds the first run's calls, so its last entry shows that the second run did
    // not go on to transcribe.
    EXPECT_EQ(engine->calls.last(), "download");
}

TEST_F(Pipeline, ASpokenKeyIsCutOnlyWithVoiceCommandsOutsideVerbatim) {
    engine->transcript = "send it now press enter";
    Result result = dictated(recording(32000));
    EXPECT_EQ(result.key, TextProcessor::TrailingKey::enter);
    EXPECT_FALSE(result.final.contains("enter", Qt::CaseInsensitive)) << result.final.toStdString();
    EXPECT_TRUE(result.detail->contains("; took off a spoken enter key; app messaging"));

    // Polish is switched on to show that verbatim overrides it: the detail line says "polish off"
    // and the model receives no request.
    prefs->setAiPolish(true);
    setStyle(WritingStyle::verbatim);
    result = dictated(recording(32000));
    EXPECT_EQ(result.key, std::nullopt);
    EXPECT_TRUE(result.final.contains("enter"));
    EXPECT_TRUE(result.detail->contains("style verbatim; polish off"));
    EXPECT_TRUE(model->requests().empty());

    setStyle(WritingStyle::casual);
    // Puts style and polish back as they were for the first run, so only the voice command setting
    // can explain the missing key.
    prefs->setAiPolish(false);
    prefs->setVoiceCommands(false);
    result = dictated(recording(32000));
    EXPECT_EQ(result.key, std::nullopt);
}

TEST_F(Pipeline, ThePolishRunsWhenOnAndItsAnswerIsCleanedUp) {
    engine->transcript = "can you send the report tomorrow";
    prefs->setAiPolish(true);
    model->setDefaultReply(Reply::answer("Can you send the report tomorrow?", 1.0));
    engine->heardEnd = 1.3; // into the kept audio, which starts 2.2 s into the recording
    Result result = dictated(recording(32000));
    // The lead of 2.2 s plus 1.3 s gives the 3.5 s in the line, a time within the whole recording.
    EXPECT_TRUE(result.detail->contains("heard 6 words, last one ends at 3.5 s, confidence 0.87"));
    EXPECT_EQ(result.polished, "Can you send the report tomorrow?");
    EXPECT_EQ(result.final, "Can you send the report tomorrow?");
    // The last five heard words are "you send the report tomorrow". All five are in the answer,
    // the question mark on the last one making no difference, hence 5 of 5.
    EXPECT_TRUE(result.detail->contains(
        "polish 6 words in, 6 out in 1.0 s, kept 5 of the last 5 heard; typed 6 words"))
        << result.detail->toStdString();
    EXPECT_FALSE(model->requests().empty());
}

TEST_F(Pipeline, ThePolishTimeOutDependsOnThePromptStyle) {
    engine->transcript = "can you send the report tomorrow";
    prefs->setAiPolish(true);
    // A model that never answers forces the timeout. The dictation must still give text, made
    // without the polish.
    model->setDefaultReply(Reply::never());
    for (const auto& [style, seconds] :
         {std::pair{WritingStyle::casual, "4.0"}, std::pair{WritingStyle::formal, "4.0"},
          std::pair{WritingStyle::prompt, "6.0"}}) {
        setStyle(style);
        const Result result = dictated(recording(32000));
        EXPECT_EQ(result.polished, std::nullopt);
        EXPECT_FALSE(result.final.isEmpty());
        EXPECT_TRUE(result.detail->contains(QString("polish not used after ") + seconds + " s"))
            << result.detail->toStdString();
    }
}

TEST_F(Pipeline, ScopedWordsAndScreenWordsBecomeBoostTerms) {
    // "zoxide" is limited to code, yet the cases below expect it in AI chats as well, and not in
    // email. "Brivelle" has no limit and appears in all three. Vocabulary terms come before screen
    // words.
    prefs->setVocabulary(
        {word("zoxide", "zox side", std::vector{AppCategory::code}), word("Brivelle")});
    const QStringList screen{"EmberGrove"};
    struct Case {
        AppCategory category;
        QStringList texts;
    };
    const Case cases[] = {
        {AppCategory::code, {"zoxide", "Brivelle", "EmberGrove"}},
        {AppCategory::aiChat, {"zoxide", "Brivelle", "EmberGrove"}},
        {AppCategory::email, {"Brivelle", "EmberGrove"}},
    };
    for (const Case& c : cases) {
        dictated(recording(32000), c.category, screen);
        QStringList texts;
        for (const auto& term : engine->terms)
            texts << term.text;
        EXPECT_EQ(texts, c.texts);
    }
}

TEST_F(Pipeline, NoDictatedWordReachesTheLog) {
    engine->transcript = "zebra violin harbor quartz mango tulip falcon press enter";
    prefs->setAiPolish(true);
    model->setDefaultReply(Reply::answer("Zebra violin harbor quartz mango tulip falcon.", 0.5));
    // Both ways are run because the detail line reports a polished dictation differently from an
    // unpolished one.
    for (const bool polish : {true, false}) {
        prefs->setAiPolish(polish);
        dictated(recording(32000));
    }
    // Adds the case where cleanup leaves nothing, which logs a line of its own.
    engine->transcript = "um";
    dictated(recording(32000));
    const QString log = logged().join('\n').toLower();
    // Without this an empty log would pass the checks below.
    EXPECT_TRUE(log.contains("dictation detail: "));
    // "enter" is left out on purpose, since the detail line names the key it took off. Whole-word
    // matching keeps a short word like "um" from being found inside a longer one.
    for (const QString spoken :
         {"zebra", "violin", "harbor", "quartz", "mango", "tulip", "falcon", "press", "um"})
        EXPECT_FALSE(log.contains(QRegularExpression("\\b" + spoken + "\\b")))
            << spoken.toStdString() << " in " << log.toStdString();
}

TEST(PipelinePieces, BoostTermsFromEntriesAndScreenWords) {
    auto spelling = install<Platform::Sim::SimSpellChecker>(Platform::setSpellChecker);
    Q_UNUSED(spelling);
    const std::vector<VocabEntry> vocabulary{
        word("  GitHub\t", "git hub, gh, git hab"),
        word("C#"),        // ends in a symbol
        word("QA"),        // two characters
        word("github"),    // taken, ignoring case
        word("omarchy\n"), // a line break is no blank
        word(QString(41, 'x')),
        word(QString(40, 'y')),
        word("café"),
        word("cafe\u0301s\u0301"), // ends in a letter with a combining accent
    };
    // "GITHUB" is taken by the vocabulary and "brivelle" by the word before it, both ignoring
    // case. "cafe" is kept beside "café", so accents do count.
    QStringList screen{"API", "Brivelle", "brivelle", "GITHUB", "cafe"};
    // More words than the limit on screen terms allows, so that the cut-off shows.
    for (int i = 0; i < 45; ++i)
        screen << QString("Screenword%1").arg(i);
    const auto terms = boostTerms(vocabulary, screen);
    // Guards the indexing below, which would otherwise read past the end of a short list.
    ASSERT_GE(terms.size(), 6u);
    // The spoken forms are split at commas, and the two-letter "gh" is dropped. The last field is
    // false for vocabulary entries and true for screen words.
    EXPECT_EQ(terms[0], (BoostTerm{"GitHub", {"git hub", "git hab"}, false}));
    EXPECT_EQ(terms[1], (BoostTerm{QString(40, 'y'), {}, false}));
    EXPECT_EQ(terms[2], (BoostTerm{"café", {}, false}));
    EXPECT_EQ(terms[3], (BoostTerm{"cafe\u0301s\u0301", {}, false}));
    EXPECT_EQ(terms[4], (BoostTerm{"Brivelle", {}, true}));
    EXPECT_EQ(terms[5], (BoostTerm{"cafe", {}, true}));
    // Four entries survive from the vocabulary, and screen words stop at 40. "Brivelle" and "cafe"
    // use two of those, leaving 38 for Screenword0 to Screenword37.
    EXPECT_EQ(terms.size(), 4u + 40u);
    EXPECT_EQ(terms.back().text, "Screenword37");
    Platform::setSpellChecker(nullptr);
}

TEST(PipelinePieces, AudioSummaryAndKeptAtEnd) {
    EXPECT_EQ(audioSummary({}), "0.0 s");
    const std::vector<float> samples{0.5f, -1.0f, 0.5f, 0.0f};
    // The average is a root mean square: the squares 0.25, 1, 0.25 and 0 have a mean of 0.375,
    // whose root is 0.612. The peak ignores the sign.
    EXPECT_EQ(audioSummary(samples), "0.0 s, peak 1.00, avg 0.612");
    EXPECT_EQ(audioSummary(std::vector<float>(24000, -0.25f)), "1.5 s, peak 0.25, avg 0.250");
    // Looks at the last five of the first list, b to f. Of those b, c, e and f are in the second
    // list and d is not, so 4.
    EXPECT_EQ(keptAtEnd({"a", "b", "c", "d", "e", "f"}, {"x", "b", "c", "e", "f"}), 4);
    // One word in the second list can match only once, so the repeated "a" counts 1, not 2.
    EXPECT_EQ(keptAtEnd({"a", "a"}, {"a"}), 1);
    EXPECT_EQ(keptAtEnd({"one"}, {"one", "x", "y", "z", "w"}), 0); // beyond the pool of 1 + 3
    EXPECT_EQ(keptAtEnd({}, {}), 0);
}

} // namespace
