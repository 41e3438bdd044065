#pragma once

#include "Platform/LanguageModel.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {

// A language model that answers from a table, for tests and the self-tests. Every prompt is
// looked up by its exact text; a prompt the table does not name gets the default reply, and
// with no default reply (the state at start) the request fails with GenerationError
// "no scripted answer", just as a model error would. Delays run on the scheduler.
class ScriptedLanguageModel : public LanguageModel {
public:
    // What the model does with one prompt.
    struct Reply {
        enum class Kind { answer, error, never };
        Kind kind = Kind::answer;
        QString text;     // the answer, or the error's description
        double delay = 0; // seconds before the answer or the error

        static Reply answer(QString text, double delay = 0) {
            return {Kind::answer, std::move(text), delay};
        }
        static Reply error(QString description, double delay = 0) {
            return {Kind::error, std::move(description), delay};
        }
        // Never answers; gives up only when the request is stopped.
        static Reply never() { return {Kind::never, {}, 0}; }
    };

    struct Request {
        QString instructions;
        QString prompt;
        GenerationOptions options;
    };

    ScriptedLanguageModel();

    Status status() const override;
    std::unique_ptr<Session> makeSession(const QString& instructions) override;

    void setStatus(Status status);
    // The reply to `prompt`. With `instructions`, only sessions under exactly those instructions
    // get it, and such a rule wins over one that names no instructions. A later rule replaces
    // an earlier one for the same prompt and instructions.
    void script(const QString& prompt, Reply reply,
                std::optional<QString> instructions = std::nullopt);
    void setDefaultReply(std::optional<Reply> reply);

    // Every request that reached the model, in order.
    const std::vector<Request>& requests() const;
    int prewarmCount() const;

    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace Platform
