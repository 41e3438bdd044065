/*
 * Plays a model store in memory: maps keyed by model kind say which models are present, damaged or
 * refused, and count what was asked. The folder plays no part in that state, so a kind is present
 * or absent in all folders alike. Damage makes a model absent, and a download that succeeds brings
 * it back.
 */
#include "Speech/Sim/SimSpeechModels.h"

namespace Speech::Sim {

namespace {
// Long enough to outlast any test; a stalled download ends only when it is stopped.
constexpr double stallSeconds = 1e9;
} // namespace

bool SimSpeechModels::modelsExist(ModelKind kind, const QString&) const {
    const auto found = present.find(kind);
    return found != present.end() && found->second;
}

std::optional<QString> SimSpeechModels::damageIn(ModelKind kind, const QString& folder) {
    ++checks[kind];
    if (!damaged[kind])
        return std::nullopt;
    // Cleared so that the damage is reported once: the first check sets `present` to false and
    // raises `setAsides` to 1, and a second check finds nothing.
    damaged[kind] = false;
    setAside(kind, folder);
    return "a simulated damaged file";
}

void SimSpeechModels::setAside(ModelKind kind, const QString&) {
    ++setAsides[kind];
    present[kind] = false;
}

// Answers only while the model is absent and was set aside at least once, so a new download ends
// the answer though the count stays.
std::optional<QString> SimSpeechModels::setAsideTo(ModelKind kind, const QString& folder) const {
    const auto found = setAsides.find(kind);
    if (modelsExist(kind, folder) || found == setAsides.end() || found->second == 0)
        return std::nullopt;
    return folder + ".damaged";
}

std::optional<Refusal> SimSpeechModels::standingRefusal(ModelKind kind, const QString&) const {
    const auto found = refusals.find(kind);
    return found == refusals.end() ? std::nullopt : std::optional(found->second);
}

Task<QString> SimSpeechModels::download(ModelKind kind, std::optional<QString> folder, bool force,
                                        ProgressHandler progress, std::stop_token stop) {
    const QString target = folder.value_or(defaultModelFolder(kind));
    if (!force && modelsExist(kind, target))
        co_return target;
    ++downloadsStarted[kind];
    handlers[kind] = progress;
    // A copy, so that changing `scripts` during a wait does not disturb a download under way.
    const Script script = scripts[kind];
    for (const auto& step : script.steps) {
        co_await Sleep(step.after, stop);
        if (progress)
            progress(step.report);
    }
    if (script.ending == Ending::stall)
        co_await Sleep(stallSeconds, stop);
    // The delays add up: steps of 1 and 2 seconds with an `endAfter` of 3 end the download after
    // 6.
    co_await Sleep(script.endAfter, stop);
    // A failure leaves `present` as it was, so a forced download that fails keeps the model
    // already there.
    if (script.ending == Ending::failure)
        throw script.description.isEmpty() ? ModelStoreError(script.failure)
                                           : ModelStoreError(script.failure, script.description);
    present[kind] = true;
    co_return target;
}

void SimSpeechModels::report(ModelKind kind, Progress progress) {
    if (auto& handler = handlers[kind])
        handler(progress);
}

} // namespace Speech::Sim
