/*
 * Runs a transcript through the on-device language model and hands back the rewrite only when the
 * guards accept it. polish picks the path by length: a short text goes to polishOne as one
 * request, a long one to polishLong, which awaits polishOne for one chunk at a time. A failed
 * request ends inside polishOne as an Outcome without text, so the callers fall back to the words
 * as said. The recording hooks are shared globals that polish clears first and later steps
 * overwrite, so they keep only the latest value.
 */
#include "Dictation/Polisher.h"

#include "Platform/LanguageModel.h"
#include "Platform/Log.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/Scheduler.h"
#include "Runtime/Timeout.h"
#include "Text/PolishChunks.h"
#include "Text/PolishGuards.h"
#include "Text/PolishInstructions.h"
#include "Text/PromptShaping.h"
#include "Text/WordCompare.h"

#include <QSet>
#include <cstdlib>
#include <cxxabi.h>
#include <functional>
#include <memory>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace Polisher {

bool recordForTests = false;
std::optional<QString> lastModelOutput;
std::optional<QString> lastRefusal;

namespace {

constexpr int fewestDistinctWords = 4;    // fewer distinct words are typed as said
constexpr double longPolishBudget = 20;   // seconds for every chunk of one long dictation
constexpr double leastTimeForChunk = 1;   // a chunk is sent only with more time left than this
constexpr int timeoutsBeforeGivingUp = 2; // in a row

using Platform::LanguageModel;

bool modelAvailable() {
    return Platform::languageModel().status().isAvailable();
}

// A repeated word counts once: "no no no no" gives 1, which is under the minimum of 4 and is not
// sent to the model.
int distinctWords(const QString& text) {
    const QStringList words = Polisher::wordList(text);
    return static_cast<int>(QSet<QString>(words.cbegin(), words.cend()).size());
}

qsizetype wordCount(const QString& text) {
    return Polisher::wordList(text).size();
}

bool debugging() {
    return std::getenv("CORVANE_POLISH_DEBUG") != nullptr;
}

using Runtime::printLine;

// Strips spaces, line breaks and straight or curly double quotes from both ends, in any mix. An
// answer made only of these comes back empty: start reaches end and the second loop does not run.
QString trimmedAnswer(const QString& answer) {
    static const QString edges = u" \n\"\u201C\u201D"_s;
    qsizetype start = 0;
    qsizetype end = answer.size();
    while (start < end && edges.contains(answer[start]))
        ++start;
    while (end > start && edges.contains(answer[end - 1]))
        --end;
    return answer.mid(start, end - start);
}

// The error's type name without its namespaces or enclosing classes ("TimeoutError").
QString typeName(const std::exception& error) {
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so the deleter has to be free. When it fails
    // the status is not 0 and the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status), std::free);
    const QString name = QString::fromUtf8(status == 0 ? demangled.get() : typeid(error).name());
    const auto scope = name.lastIndexOf(u"::"_s);
    return scope < 0 ? name : name.mid(scope + 2);
}

struct Failure {
    QString type;
    QString description;
    bool timedOut = false;
};

// The timeout handler has to stand before the std::exception one, which would also catch it and
// leave timedOut false.
Failure describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TimeoutError& timeout) {
        return {typeName(timeout), QString::fromUtf8(timeout.what()), true};
    } catch (const std::exception& other) {
        return {typeName(other), QString::fromUtf8(other.what()), false};
    } catch (...) {
        return {u"unknown"_s, u"unknown error"_s, false};
    }
}

LanguageModel::GenerationOptions generationOptions() {
    LanguageModel::GenerationOptions options;
    options.temperature = 0;
    return options;
}

// The arguments are taken by value because a coroutine can outlive the caller's own strings. The
// session is a local, so it lives in the coroutine's frame until the answer is in.
Task<QString> request(QString instructions, QString prompt, std::stop_token stop) {
    auto session = Platform::languageModel().makeSession(instructions);
    co_return co_await session->respond(std::move(prompt), generationOptions(), std::move(stop));
}

void record(std::optional<QString>& hook, std::optional<QString> value) {
    if (recordForTests)
        hook = std::move(value);
}

// Only the error's type name goes to the log and the hook; the full description is printed in
// debugging alone.
Outcome skipped(const std::exception_ptr& error) {
    const Failure failure = describe(error);
    if (debugging())
        printLine(u"model error: "_s + failure.description);
    Log::info(u"polish skipped: "_s + failure.type);
    record(lastRefusal, u"skipped: "_s + failure.type);
    return {std::nullopt, true, failure.timedOut};
}

// Cuts a long transcript into chunks and polishes them one after another with the plain
// instructions, within one overall budget. A chunk that is refused, fails or gets no time is
// typed as said; nothing comes back only when no chunk at all was cleaned.
Task<std::optional<QString>> polishLong(QString text, bool asPrompt, double timeout,
                                        std::stop_token stop) {
    const QStringList pieces = chunks(text);
    auto& clock = Runtime::scheduler();
    const double start = clock.now();
    QStringList output;
    int cleaned = 0, typedAsSaid = 0, outOfTime = 0, tooLong = 0, timeoutsInRow = 0;
    for (const QString& chunk : pieces) {
        // The budget covers all chunks together: after 15 s, 5 s are left, and a chunk with a
        // timeout of 8 gets only those 5.
        const double left = longPolishBudget - (clock.now() - start);
        if (wordCount(chunk) > chunkWordLimit) {
            output << chunk;
            // After two timeouts in a row no more requests are made, so nothing resets the counter
            // and the remaining chunks stay as said.
            ++tooLong;
        } else if (left <= leastTimeForChunk || timeoutsInRow >= timeoutsBeforeGivingUp) {
            output << chunk;
            ++outOfTime;
        } else if (distinctWords(chunk) < fewestDistinctWords) {
            output << chunk;
            ++typedAsSaid;
        } else {
            // Chunks use the plain instructions even in prompt mode; shaping happens once, on the
            // joined text.
            const Outcome outcome = co_await polishOne(chunk, false, std::min(left, timeout), stop);
            // Each chunk adds exactly one piece, cleaned or not, so the output keeps the order of
            // the dictation and loses no words.
            output << outcome.text.value_or(chunk);
            if (outcome.text)
                ++cleaned;
            else
                ++typedAsSaid;
            // A refusal or another error also ends the row: timeout, refusal, timeout leaves the
            // counter at 1, and the next chunk is still tried.
            timeoutsInRow = outcome.timedOut ? timeoutsInRow + 1 : 0;
        }
    }
    Log::info(u"polish long dictation: %1 words in %2 chunks, %3 cleaned, %4 typed as said, "
              "%5 out of time, %6 too long, "_s.arg(wordCount(text))
                  .arg(pieces.size())
                  .arg(cleaned)
                  .arg(typedAsSaid)
                  .arg(outOfTime)
                  .arg(tooLong) +
              QString::asprintf("%.1f s", clock.now() - start));
    if (cleaned == 0) {
        record(lastRefusal, u"no chunk cleaned (%1 chunks)"_s.arg(pieces.size()));
        co_return std::nullopt;
    }
    // Trimmed first, so that the joining space is the only one between two pieces.
    for (QString& piece : output)
        piece = piece.trimmed();
    const QString joined = output.join(u' ');
    record(lastModelOutput, joined);
    const auto notCleaned = pieces.size() - cleaned;
    // Replaces the reason left by a single chunk: 3 cleaned of 5 records "2 of 5 chunks typed as
    // said", and 5 of 5 clears it.
    record(lastRefusal,
           notCleaned > 0
               ? std::optional<QString>(
                     u"%1 of %2 chunks typed as said"_s.arg(notCleaned).arg(pieces.size()))
               : std::nullopt);
    co_return asPrompt && !joined.contains(u'\n') ? shapePrompt(joined) : joined;
}

} // namespace

Task<Outcome> polishOne(QString text, bool asPrompt, double timeout, std::stop_token stop) {
    const QString instructions = asPrompt ? promptInstructions : cleanupInstructions;
    const QString prompt = u"Transcript: "_s + text;
    // A named operation: GCC 12 destroys a closure made inside a co_await expression twice.
    const std::function<Task<QString>(std::stop_token)> operation =
        [instructions, prompt](std::stop_token requestStop) {
            return request(instructions, prompt, std::move(requestStop));
        };
    QString answer;
    std::exception_ptr error;
    try {
        // The stop token is passed as a copy, since the plain retry below may need it again.
        answer = co_await withTimeout<QString>(timeout, operation, stop);
    } catch (...) {
        error = std::current_exception();
    }
    if (error)
        co_return skipped(error);

    answer = trimmedAnswer(answer);
    if (debugging())
        printLine(u"model: "_s + answer);
    record(lastModelOutput, answer);
    // The retry passes false for asPrompt, so it cannot come back here and there are two requests
    // at most. It gets the full timeout again, so a prompt can take up to twice that time.
    // Clearing shapeable keeps polish from turning the plain text into a prompt after all.
    if (asPrompt && listsAQuestion(text, answer)) {
        Log::info(u"polish: prompt list from a question, using plain cleanup"_s);
        Outcome plain = co_await polishOne(text, false, timeout, stop);
        plain.shapeable = false;
        co_return plain;
    }
    if (const auto reason = refusal(text, answer, asPrompt)) {
        record(lastRefusal, *reason);
        Log::info(u"polish refused (%1): %2 words in, %3 out, typed without polish"_s.arg(*reason)
                      .arg(wordCount(text))
                      .arg(wordCount(answer)));
        // A refusal has no text and timedOut stays false, which is how polishLong tells it from a
        // slow model.
        co_return Outcome();
    }
    Outcome accepted;
    accepted.text = answer;
    co_return accepted;
}

Task<std::optional<QString>> polish(QString text, bool asPrompt, double timeout,
                                    std::stop_token stop) {
    // Cleared before the early return below, so a text that is never sent does not show the values
    // of the polish before it.
    if (recordForTests) {
        lastModelOutput.reset();
        lastRefusal.reset();
    }
    if (!modelAvailable() || distinctWords(text) < fewestDistinctWords)
        co_return std::nullopt;
    // A text of exactly chunkWordLimit words still goes as one request.
    if (wordCount(text) > chunkWordLimit)
        co_return co_await polishLong(std::move(text), asPrompt, timeout, std::move(stop));
    const Outcome outcome = co_await polishOne(text, asPrompt, timeout, std::move(stop));
    // An answer that already has line breaks keeps its layout and is not shaped.
    if (outcome.text && asPrompt && outcome.shapeable && !outcome.text->contains(u'\n'))
        co_return shapePrompt(*outcome.text);
    co_return outcome.text;
}

// Prepares the cleanup instructions, which long dictations use in prompt mode too.
void prewarm() {
    if (modelAvailable())
        Platform::languageModel().makeSession(cleanupInstructions)->prewarm();
}

std::optional<QString> unavailableReason() {
    const auto status = Platform::languageModel().status();
    if (status.isAvailable())
        return std::nullopt;
    // The platform's own explanation wins over the sentences below, which are chosen by reason.
    if (!status.explanation.isEmpty())
        return status.explanation;
    switch (status.reason) {
    case LanguageModel::UnavailableReason::deviceNotEligible:
        return u"No on-device language model on this system."_s;
    case LanguageModel::UnavailableReason::appleIntelligenceNotEnabled:
        return u"Turn on the on-device language model in your settings to use this."_s;
    case LanguageModel::UnavailableReason::modelNotReady:
        return u"The on-device language model is still downloading."_s;
    case LanguageModel::UnavailableReason::other:
        break;
    }
    return u"The on-device language model isn't available right now."_s;
}

} // namespace Polisher
