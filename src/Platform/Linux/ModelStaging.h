#pragma once

#include "Platform/SpeechModels.h"

#include <QLockFile>
#include <QString>
#include <memory>

namespace Platform::Linux {

// A hidden staging folder beside a model's folder, ".<name>.partial-XXXXXX", where a fetch
// gathers the model's files. A lock file beside it is held while the fetch runs, so a sweep can
// tell a live folder from one a killed process left behind. Removed when the fetch ends, unless
// it was moved into place.
class ModelStaging {
public:
    // Throws ModelStoreError when the folder cannot be made.
    ModelStaging(const QString& parent, const QString& modelName);
    ~ModelStaging();
    ModelStaging(const ModelStaging&) = delete;
    ModelStaging& operator=(const ModelStaging&) = delete;

    const QString& path() const { return folder; }

    // Removes every staging folder under `parent` whose fetch no longer runs.
    static void sweep(const QString& parent);
    // Moves what is in `folder` of `kind`'s files and its manifest into ".<name>.damaged" beside
    // it (replacing an older one), so a fetch can put the model in again.
    static void setAside(ModelKind kind, const QString& folder);

private:
    std::unique_ptr<QLockFile> lock;
    QString folder;
};

} // namespace Platform::Linux
