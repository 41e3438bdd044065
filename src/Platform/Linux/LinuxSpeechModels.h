#pragma once

#include "Platform/SpeechModels.h"

#include <QUrl>

namespace Platform::Linux {

// The model store on disk. A model comes from the copy the distribution installed on this
// machine when it has one, else from the model repository. Either way its files are gathered
// in a hidden staging folder beside the model's folder and moved into place only once complete,
// under a lock that overlapping fetches (of this or another process) share.
class LinuxSpeechModels : public SpeechModels {
public:
    struct Sources {
        QString distributionFolder; // holds "en-us/", "en-us.lm.bin", "cmudict-en-us.dict"
        QUrl repository;            // the model repository's base
        double stallSeconds = 30;   // a transfer that receives nothing this long has timed out
    };
    // The distribution's folder, and the repository (TAVRIN_MODEL_REPOSITORY replaces it).
    static Sources defaultSources();

    LinuxSpeechModels();
    explicit LinuxSpeechModels(Sources sources);

    bool modelsExist(ModelKind kind, const QString& folder) const override;
    Task<QString> download(ModelKind kind, std::optional<QString> folder, bool force,
                           ProgressHandler progress, std::stop_token stop) override;
    QString repositoryHost() const override;

private:
    struct Job;
    void fetch(ModelKind kind, const QString& target, bool force, const ProgressHandler& progress,
               Job& job) const;
    bool distributionHas(ModelKind kind) const;
    void copyFromDistribution(ModelKind kind, const QString& stagingFolder,
                              const ProgressHandler& progress, const Job& job) const;
    void install(ModelKind kind, const QString& stagingFolder, const QString& target,
                 bool force) const;

    Sources sources;
};

} // namespace Platform::Linux
