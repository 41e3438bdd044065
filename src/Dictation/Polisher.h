#pragma once

#include "Runtime/Task.h"

#include <QString>
#include <optional>
#include <stop_token>

// The optional language-model pass of a dictation: the on-device model rewrites the transcript
// into what the speaker meant to type, and the rewrite is handed back only when every guard
// finds it faithful. Otherwise nothing comes back and the caller keeps the text it had. The
// polisher never throws and shows nothing to the user; what it decided goes to the log.
namespace Polisher {

// Set by the command-line tools: every polish then records what it saw below.
extern bool recordForTests;
// The last trimmed model answer of a one-request polish, or the joined result of a long one.
extern std::optional<QString> lastModelOutput;
// Why the last polish gave nothing ("skipped: TimeoutError", a guard's reason), or the summary
// of a long polish.
extern std::optional<QString> lastRefusal;

// The result of one request.
struct Outcome {
    std::optional<QString> text; // the accepted answer; nothing when refused or failed
    bool shapeable = true;       // false when a prompt request fell back to plain clean-up
    bool timedOut = false;       // the request ran out of its time budget
};

// The polished transcript, or nothing. `timeout` is the budget of one model request in
// seconds; transcripts over the chunk limit are polished in chunks within an overall budget.
// Stopping `stop` abandons the polish.
Task<std::optional<QString>> polish(QString text, bool asPrompt, double timeout,
                                    std::stop_token stop = {});

// One request with its guards (prompt mode may ask once more with the plain instructions).
Task<Outcome> polishOne(QString text, bool asPrompt, double timeout, std::stop_token stop = {});

// Asks the system to get the model ready for plain clean-up; returns at once.
void prewarm();

// Nothing when the model can be used, else one sentence for the settings window.
std::optional<QString> unavailableReason();

} // namespace Polisher
