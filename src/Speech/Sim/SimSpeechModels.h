#pragma once

#include "Runtime/Visibility.h"
#include "Speech/SpeechModels.h"

#include <map>
#include <vector>

namespace Speech::Sim {

// A model store whose models are present or not as a test says, and whose downloads follow a
// script: progress reports after delays on the scheduler, then success (the model becomes
// present), a failure with a chosen error, or a stall that lasts until the download is stopped.
class TAVRIN_EXPORT SimSpeechModels : public SpeechModels {
public:
    struct Step {
        double after = 0; // seconds after the previous step
        Progress report;
    };
    enum class Ending { success, failure, stall };
    struct Script {
        std::vector<Step> steps;
        Ending ending = Ending::success;
        double endAfter = 0; // seconds after the last step
        ModelFailure failure = ModelFailure::noConnection;
        // What the failure says; a transfer failure's usual words when empty.
        QString description;
    };

    bool modelsExist(ModelKind kind, const QString& folder) const override;
    // A simulated store holds no files put in by hand.
    std::optional<QString> incompleteBecause(ModelKind, const QString&) const override {
        return std::nullopt;
    }
    // A model a test marked damaged is set aside: absent until downloaded again.
    std::optional<QString> damageIn(ModelKind kind, const QString& folder) override;
    void setAside(ModelKind kind, const QString& folder) override;
    // A model set aside is kept in a simulated folder of the same name with ".damaged" after it.
    std::optional<QString> setAsideTo(ModelKind kind, const QString& folder) const override;
    // A refusal stands until a test says the files changed, by dropping it from `refusals`.
    void noteRefusal(ModelKind kind, const QString&, const Refusal& refusal) override {
        refusals[kind] = refusal;
    }
    std::optional<Refusal> standingRefusal(ModelKind kind, const QString&) const override;
    void forgetRefusal(ModelKind kind, const QString&) override { refusals.erase(kind); }
    void recordModels(ModelKind kind, const QString&) override { ++recorded[kind]; }
    void removeLeftovers() override { ++leftoverSweeps; }
    Task<QString> download(ModelKind kind, std::optional<QString> folder, bool force,
                           ProgressHandler progress, std::stop_token stop) override;
    QString repositoryHost() const override { return host; }
    // Simulated fetches run on the scheduler alone: nothing outlives the process's memory.
    void stopFetches(double) override {}

    // Delivers a report through the handler of the latest download of `kind`, as a report the
    // package sent late would arrive.
    void report(ModelKind kind, Progress progress);

    std::map<ModelKind, bool> present;
    std::map<ModelKind, bool> damaged;
    std::map<ModelKind, int> checks;
    std::map<ModelKind, int> setAsides;
    std::map<ModelKind, int> recorded;
    std::map<ModelKind, Refusal> refusals;
    int leftoverSweeps = 0;
    std::map<ModelKind, Script> scripts;
    std::map<ModelKind, int> downloadsStarted;
    QString host = "models.tavrin.invalid";

private:
    std::map<ModelKind, ProgressHandler> handlers;
};

} // namespace Speech::Sim
