/*
 * Runs scripted language models from JSON written to temporary files and checks both the answers
 * and the refusals. A script goes to disk through `written`, and `LanguageModelScript::read` turns
 * it into either a model or a text saying what is wrong. `answer` puts one prompt to a model and
 * moves a virtual clock, so a delay of seconds or minutes passes without real waiting. The last
 * test goes through the environment variable instead, which installs the model for the whole
 * process; that is why the fixture resets the variable, the model and the scheduler after each
 * test.
 */
#include "App/LanguageModelScript.h"
#include "Install.h"
#include "QtPrinters.h"
#include "Runtime/VirtualScheduler.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Platform::LanguageModel;

class LanguageModelScriptTest : public testing::Test {
protected:
    void SetUp() override {
        // The fixture keeps a bare pointer, so `clock` is for use only until `TearDown` sets the
        // scheduler back to null.
        clock = install<Runtime::Sim::VirtualScheduler>(Runtime::setScheduler);
    }
    void TearDown() override {
        // The environment belongs to the process, not to the test, so a value left here would
        // reach whichever test runs next.
        qunsetenv(LanguageModelScript::variable);
        Platform::setLanguageModel(nullptr);
        Runtime::setScheduler(nullptr);
    }

    // Each call takes the next number, script-1.json and then script-2.json, so one test can hold
    // several scripts without overwriting an earlier one.
    QString written(const QByteArray& json) {
        const QString path = folder.filePath(QString("script-%1.json").arg(++count));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(json);
        // Leaving the function destroys `file`, which flushes and closes it, so the bytes are on
        // disk before a caller opens the path.
        return path;
    }

    // An accepted script gives an empty string, so a row that expects a message also fails when
    // its faulty JSON is let through.
    QString problem(const QByteArray& json) {
        auto result = LanguageModelScript::read(written(json));
        return std::holds_alternative<QString>(result) ? std::get<QString>(result) : QString();
    }

    // The answer to one prompt, or the error's description after "error: ".
    QString answer(LanguageModel& model, const QString& prompt, const QString& instructions = {},
                   double wait = 0) {
        auto session = model.makeSession(instructions);
        std::stop_source stop;
        std::optional<QString> got;
        // Kept apart from `got`, because a cancelled request ends without leaving any text.
        bool ended = false;
        // The callback writes to locals by reference, so this function must not return before it
        // has run.
        spawn(session->respond(prompt, {}, stop.get_token()),
              [&got, &ended](Outcome<QString> outcome) {
                  // Set before `take`, which throws when the request failed or was cancelled.
                  ended = true;
                  try {
                      got = outcome.take();
                  } catch (const LanguageModel::GenerationError& error) {
                      got = "error: " + error.description;
                  } catch (const CancellationError&) {
                  }
              });
        clock->advance(wait);
        // Read before the stop below, so what a request does on being stopped can't change the
        // result. With a delay of 2 and a wait of 1.9 this gives "(waiting)".
        const QString answered = got.value_or("(waiting)");
        // A request still waiting is stopped, so it ends before its session goes.
        stop.request_stop();
        clock->runUntilIdle();
        EXPECT_TRUE(ended);
        return answered;
    }

    QTemporaryDir folder;
    int count = 0;
    Runtime::Sim::VirtualScheduler* clock = nullptr;
};

TEST_F(LanguageModelScriptTest, TheModelAnswersAsScripted) {
    auto result = LanguageModelScript::read(written(R"({
        "available": true,
        "replies": [
            {"prompt": "Transcript: hi", "answer": "Hi."},
            {"prompt": "Transcript: hi", "instructions": "Be brief.", "answer": "Hey."},
            {"prompt": "Transcript: slow", "answer": "Slow.", "delay": 2},
            {"prompt": "Transcript: broken", "error": "refused"},
            {"prompt": "Transcript: stuck", "never": true}
        ],
        "default": {"answer": "Whatever."}
    })"));
    // The streamed part is evaluated only when the assertion fails, and then the variant holds the
    // text, so `std::get` doesn't throw.
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<LanguageModelScript::Model>>(result))
        << std::get<QString>(result).toStdString();
    // Refers into `result`, which owns the model and has to outlive every use of it.
    auto& model = *std::get<std::unique_ptr<LanguageModelScript::Model>>(result);
    EXPECT_TRUE(model.status().isAvailable());
    // Two replies share this prompt, and the instructions decide between them: none gives "Hi.",
    // while "Be brief." gives "Hey."
    EXPECT_EQ(answer(model, "Transcript: hi"), "Hi.");
    EXPECT_EQ(answer(model, "Transcript: hi", "Be brief."), "Hey.");
    EXPECT_EQ(answer(model, "Transcript: slow", {}, 1.9), "(waiting)");
    // A new request starts its own delay, so the full 2 seconds are needed again; the 1.9 spent on
    // the stopped one don't count.
    EXPECT_EQ(answer(model, "Transcript: slow", {}, 2), "Slow.");
    EXPECT_EQ(answer(model, "Transcript: broken"), "error: refused");
    EXPECT_EQ(answer(model, "Transcript: stuck", {}, 600), "(waiting)");
    EXPECT_EQ(answer(model, "Transcript: anything else"), "Whatever.");
}

TEST_F(LanguageModelScriptTest, WithoutADefaultAnUnscriptedPromptFails) {
    auto result = LanguageModelScript::read(written(R"({"available": false, "replies": []})"));
    auto& model = *std::get<std::unique_ptr<LanguageModelScript::Model>>(result);
    // Being unavailable shows in the status alone: the model can still be asked, and the next line
    // gets its error.
    EXPECT_FALSE(model.status().isAvailable());
    EXPECT_EQ(answer(model, "Transcript: hi"), "error: no scripted answer");
}

TEST_F(LanguageModelScriptTest, AFaultyFileIsRefusedWithWhatIsWrong) {
    struct Row {
        QByteArray json;
        QString problem;
    };
    // The message has to match in full, so a row must fail for its own reason. The one with
    // "anwser" also has a valid "answer", which leaves the unknown key as the only fault.
    const Row rows[] = {
        {"[]", "the file must hold one object"},
        {R"({"replies": [], "extra": 1})", "unknown key \"extra\""},
        {R"({"available": "yes", "replies": []})", "\"available\" must be true or false"},
        {R"({})", "\"replies\" is missing"},
        {R"({"replies": {}})", "\"replies\" must be a list"},
        {R"({"replies": [3]})", "replies[0] must be an object"},
        {R"({"replies": [{"answer": "x"}]})", "replies[0]: \"prompt\" is missing"},
        {R"({"replies": [{"prompt": 1, "answer": "x"}]})", "replies[0]: \"prompt\" must be text"},
        {R"({"replies": [{"prompt": "p", "answer": "x", "anwser": "y"}]})",
         "replies[0]: unknown key \"anwser\""},
        {R"({"replies": [{"prompt": "p"}]})",
         "replies[0]: needs exactly one of \"answer\", \"error\" or \"never\""},
        {R"({"replies": [{"prompt": "p", "answer": "x", "error": "y"}]})",
         "replies[0]: needs exactly one of \"answer\", \"error\" or \"never\""},
        {R"({"replies": [{"prompt": "p", "never": false}]})", "replies[0]: \"never\" must be true"},
        {R"({"replies": [{"prompt": "p", "answer": 5}]})", "replies[0]: \"answer\" must be text"},
        {R"({"replies": [{"prompt": "p", "answer": "x", "delay": -1}]})",
         "replies[0]: \"delay\" must be a number of seconds, 0 or more"},
        {R"({"replies": [{"prompt": "p", "answer": "x", "delay": "1"}]})",
         "replies[0]: \"delay\" must be a number of seconds, 0 or more"},
        {R"({"replies": [{"prompt": "p", "instructions": 2, "answer": "x"}]})",
         "replies[0]: \"instructions\" must be text"},
        {R"({"replies": [], "default": {"prompt": "p", "answer": "x"}})",
         "default: unknown key \"prompt\""},
        {R"({"replies": [], "default": {}})",
         "default: needs exactly one of \"answer\", \"error\" or \"never\""},
        {R"({"replies": [], "default": "x"})", "\"default\" must be an object"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(problem(row.json), row.problem) << row.json.constData();
    // Only the start is compared; the offset and what follows it are left open.
    EXPECT_TRUE(problem(R"({"replies": [)").startsWith("bad JSON at offset "));
}

TEST_F(LanguageModelScriptTest, TheVariableInstallsTheModelOrNamesTheFileAndItsFault) {
    // No value means no fault, both for an unset variable and for a good file. That is why the
    // good file below is also proved by asking the installed model.
    EXPECT_EQ(LanguageModelScript::installFromEnvironment(), std::nullopt);

    const QString good = written(R"({"replies": [], "default": {"answer": "Fine."}})");
    qputenv(LanguageModelScript::variable, good.toUtf8());
    EXPECT_EQ(LanguageModelScript::installFromEnvironment(), std::nullopt);
    EXPECT_EQ(answer(Platform::languageModel(), "Transcript: anything"), "Fine.");

    const QString bad = written(R"({"replies": [{"prompt": "p"}]})");
    qputenv(LanguageModelScript::variable, bad.toUtf8());
    // The message is built from the variable's name, the file's path and the same fault text that
    // `read` gives.
    EXPECT_EQ(LanguageModelScript::installFromEnvironment(),
              "TAVRIN_LANGUAGE_MODEL_SCRIPT: " + bad +
                  ": replies[0]: needs exactly one of \"answer\", \"error\" or \"never\"");

    const QString missing = folder.filePath("none.json");
    qputenv(LanguageModelScript::variable, missing.toUtf8());
    EXPECT_EQ(LanguageModelScript::installFromEnvironment(),
              "TAVRIN_LANGUAGE_MODEL_SCRIPT: " + missing +
                  ": can't read it (No such file or directory)");
}

} // namespace
