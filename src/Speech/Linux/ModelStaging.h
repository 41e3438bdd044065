#pragma once

#include "Speech/SpeechModels.h"

#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

namespace Speech::Linux {

// A hidden staging folder beside a model's folder, ".<name>.partial-XXXXXX", where a fetch
// gathers the model's files. A lock file beside it is held while the fetch runs, so a sweep can
// tell a live folder from one a killed process left behind, and a marker file inside it tells
// it from anything else of that name. Removed when the fetch ends, unless it was moved into place.
class ModelStaging {
public:
    // Throws ModelStoreError when the folder cannot be made.
    ModelStaging(const QString& parent, const QString& modelName);
    ~ModelStaging();
    ModelStaging(const ModelStaging&) = delete;
    ModelStaging& operator=(const ModelStaging&) = delete;

    const QString& path() const { return folder; }
    // The marker's name inside a staging folder; a model moved into place drops it.
    static const QString marker;

    // Removes the staging folders of the model `modelName` under `parent` whose fetch no longer
    // runs; a folder without the marker is not ours and stays.
    static void sweep(const QString& parent, const QString& modelName);
    // Moves what is in `folder` of `kind`'s files and its manifest into ".<name>.damaged" beside
    // it (replacing an older one), so a fetch can put the model in again, and answers that folder
    // when a file went there; the records of a trial or refusal of those files are removed.
    // Whatever else has that name (a link, a file) is renamed out of the way, never followed or
    // emptied; where nothing can be kept, the files are removed.
    static std::optional<QString> setAside(ModelKind kind, const QString& folder);
    // ".<name>.damaged" beside `folder`.
    static QString asideFolder(const QString& folder);

private:
    std::unique_ptr<QLockFile> lock;
    QString folder;
};

} // namespace Speech::Linux
