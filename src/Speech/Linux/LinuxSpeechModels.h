#pragma once

#include "Runtime/Visibility.h"
#include "Speech/Linux/ModelHubFetch.h"
#include "Speech/Linux/ModelManifest.h"
#include "Speech/Linux/ModelTransfer.h"
#include "Speech/SpeechModels.h"

#include <QUrl>

namespace Speech::Linux {

// The model store on disk. The transducer model comes from the model hub; pocketsphinx's models
// from the copy the distribution installed on this machine when it has one, else from the model
// repository. Either way a model's files are gathered in a hidden staging folder beside the
// model's folder and moved into place only once complete and checked, under a lock that
// overlapping fetches (of this or another process) share, with a manifest of their sizes and
// digests.
class TAVRIN_EXPORT LinuxSpeechModels : public SpeechModels {
public:
    struct Sources {
        QString distributionFolder; // holds "en-us/", "en-us.lm.bin", "cmudict-en-us.dict"
        QUrl repository;            // the model repository's base
        QUrl hub;                   // the model hub's base
        TransferLimits limits;
        ModelRecords pinned = ModelManifest::pocketsphinxFiles();
        ModelHubFetch::FreeSpace freeSpace = availableSpace;
    };
    // The distribution's folder, the repository (TAVRIN_MODEL_REPOSITORY replaces it) and the
    // hub (TAVRIN_MODEL_HUB replaces it).
    static Sources defaultSources();
    static qint64 availableSpace(const QString& folder);

    LinuxSpeechModels();
    explicit LinuxSpeechModels(Sources sources);

    bool modelsExist(ModelKind kind, const QString& folder) const override;
    std::optional<QString> incompleteBecause(ModelKind kind, const QString& folder) const override;
    std::optional<QString> damageIn(ModelKind kind, const QString& folder) override;
    void setAside(ModelKind kind, const QString& folder) override;
    std::optional<QString> setAsideTo(ModelKind kind, const QString& folder) const override;
    void noteRefusal(ModelKind kind, const QString& folder, const Refusal& refusal) override;
    std::optional<Refusal> standingRefusal(ModelKind kind, const QString& folder) const override;
    void forgetRefusal(ModelKind kind, const QString& folder) override;
    void recordModels(ModelKind kind, const QString& folder) override;
    void removeLeftovers() override;
    Task<QString> download(ModelKind kind, std::optional<QString> folder, bool force,
                           ProgressHandler progress, std::stop_token stop) override;
    QString repositoryHost() const override;
    // Fetches of every store of the process; stopped as the application is about to quit too.
    void stopFetches(double seconds) override;

    // One fetch under way.
    struct Job;

private:
    // What the model's files must be: the install manifest's records, else the pinned ones.
    ModelRecords expected(ModelKind kind, const QString& folder) const;
    // The first of the model's files in `folder` that is missing, empty or of another size than
    // installed.
    std::optional<QString> firstFault(ModelKind kind, const QString& folder) const;
    void fetch(ModelKind kind, const QString& target, bool force, const ProgressHandler& progress,
               Job& job) const;
    ModelRecords gather(ModelKind kind, const QString& stagingFolder,
                        const ProgressHandler& progress, Job& job) const;
    bool distributionHas(ModelKind kind) const;
    ModelRecords copyFromDistribution(ModelKind kind, const QString& stagingFolder,
                                      const ProgressHandler& progress, const Job& job) const;
    void install(ModelKind kind, const QString& stagingFolder, const QString& target,
                 bool force) const;

    Sources sources;
};

} // namespace Speech::Linux
