/*
 * Answers prompts from a table of rules and keeps a log of what was asked. The model and each
 * session it makes share one State, so a rule or default reply set later also reaches sessions
 * that already exist. A session's respond() logs the request, picks a reply, waits as the reply
 * demands, then returns its text or throws. No lock guards the State.
 */
#include "Platform/ScriptedLanguageModel.h"

#include "Runtime/Scheduler.h"

#include <coroutine>
#include <functional>

namespace Platform {

struct ScriptedLanguageModel::State {
    struct Rule {
        QString prompt;
        std::optional<QString> instructions;
        Reply reply;
    };

    Status status;
    std::vector<Rule> rules;
    std::optional<Reply> defaultReply;
    std::vector<Request> requests;
    int prewarms = 0;

    // Walks the rules from newest to oldest: the first with exactly these instructions wins at
    // once, while the newest without instructions is only remembered. With "hi" for any session,
    // then "hi" under "formal", then "hi" for any session again, a "formal" session gets the
    // second rule and a "casual" one the third.
    std::optional<Reply> replyFor(const QString& instructions, const QString& prompt) const {
        const Rule* general = nullptr;
        for (auto at = rules.crbegin(); at != rules.crend(); ++at) {
            const Rule& rule = *at;
            if (rule.prompt != prompt)
                continue;
            // A rule without instructions does not match here even when the session's instructions
            // are empty, since an empty optional differs from every string.
            if (rule.instructions == instructions)
                return rule.reply;
            if (!rule.instructions && !general)
                general = &rule;
        }
        if (general)
            return general->reply;
        return defaultReply;
    }
};

namespace {

// Suspends until `stop` is triggered, then throws CancellationError. Without a stop that can
// be triggered it never resumes.
class UntilStopped {
public:
    explicit UntilStopped(std::stop_token stop) : stop(std::move(stop)) {}
    UntilStopped(const UntilStopped&) = delete;
    UntilStopped& operator=(const UntilStopped&) = delete;

    bool await_ready() const { return stop.stop_requested(); }
    void await_suspend(std::coroutine_handle<> awaiting) {
        // The callback posts the resumption instead of resuming in place. When the stop comes
        // between await_ready() and this line, the callback runs inside emplace(), and resuming
        // there would throw from await_resume() and destroy this awaiter while `onStop` is still
        // being built.
        onStop.emplace(stop, std::function<void()>([awaiting] {
                           Runtime::scheduler().post([awaiting] { awaiting.resume(); });
                       }));
    }
    void await_resume() { throw CancellationError(); }

private:
    std::stop_token stop;
    // Empty until the coroutine suspends; destroying it takes the callback off the stop token.
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

class ScriptedSession : public LanguageModel::Session {
public:
    ScriptedSession(std::shared_ptr<ScriptedLanguageModel::State> state, QString instructions)
        : state(std::move(state)), instructions(std::move(instructions)) {}

    Task<QString> respond(QString prompt, LanguageModel::GenerationOptions options,
                          std::stop_token stop) override {
        // Filled member by member: GCC 12 destroys a braced temporary in a coroutine twice.
        ScriptedLanguageModel::Request request;
        request.instructions = instructions;
        request.prompt = prompt;
        request.options = options;
        // Logged before the lookup, so requests that fail or never get an answer count too.
        state->requests.push_back(std::move(request));
        // The reply is a copy, so rules added while this request waits do not change its outcome.
        auto reply = state->replyFor(instructions, prompt);
        if (!reply)
            throw LanguageModel::GenerationError("no scripted answer");
        // The await ends only by throwing CancellationError, so a `never` reply does not go on to
        // the lines below.
        if (reply->kind == ScriptedLanguageModel::Reply::Kind::never)
            co_await UntilStopped(stop);
        // The delay comes before the check for an error, so an error with a delay of 2 is thrown
        // after two seconds, not at once.
        if (reply->delay > 0)
            co_await sleepFor(reply->delay, stop);
        if (reply->kind == ScriptedLanguageModel::Reply::Kind::error)
            throw LanguageModel::GenerationError(reply->text);
        co_return reply->text;
    }

    void prewarm() override { ++state->prewarms; }

private:
    std::shared_ptr<ScriptedLanguageModel::State> state;
    QString instructions;
};

} // namespace

ScriptedLanguageModel::ScriptedLanguageModel() : state(std::make_shared<State>()) {}

LanguageModel::Status ScriptedLanguageModel::status() const {
    return state->status;
}

std::unique_ptr<LanguageModel::Session>
ScriptedLanguageModel::makeSession(const QString& instructions) {
    return std::make_unique<ScriptedSession>(state, instructions);
}

void ScriptedLanguageModel::setStatus(Status status) {
    state->status = status;
}

// Only appends; an older rule for the same prompt and instructions stays in the list, and
// replyFor() passes it over by searching from the end.
void ScriptedLanguageModel::script(const QString& prompt, Reply reply,
                                   std::optional<QString> instructions) {
    state->rules.push_back({prompt, std::move(instructions), std::move(reply)});
}

void ScriptedLanguageModel::setDefaultReply(std::optional<Reply> reply) {
    state->defaultReply = std::move(reply);
}

// Refers to the live log: a later respond() adds to it and may move its elements, so copy whatever
// must outlast the next request.
const std::vector<ScriptedLanguageModel::Request>& ScriptedLanguageModel::requests() const {
    return state->requests;
}

int ScriptedLanguageModel::prewarmCount() const {
    return state->prewarms;
}

} // namespace Platform
