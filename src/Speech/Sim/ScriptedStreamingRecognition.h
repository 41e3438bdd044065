#pragma once

#include "Runtime/Visibility.h"
#include "Speech/StreamingRecognition.h"

#include <QStringList>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace Speech::Sim {

// A streaming recogniser that answers from a script: a load fails with the scripted description,
// else every clip hears the next scripted text (nothing once they run out), and what it was
// given is kept.
class TAVRIN_EXPORT ScriptedStreamingRecognition : public StreamingRecognition {
public:
    struct Script {
        std::optional<QString> loadFailure;
        std::deque<QString> heard;
    };
    struct Record {
        QStringList loadedFolders;
        std::vector<std::size_t> clipLengths;
    };

    ScriptedStreamingRecognition();
    std::shared_ptr<Recognizer> load(const QString& folder) override;

    Script& script();
    Record record() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared;
};

} // namespace Speech::Sim
