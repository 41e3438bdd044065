/*
 * Hands out recognisers that reply with scripted texts and note the length of each clip.
 * Recognisers from several loads draw on the same queue, so a text goes to whichever asks first.
 * They hold the shared state themselves and go on working after the package is gone.
 */
#include "Speech/Sim/ScriptedStreamingRecognition.h"

#include "Speech/SpeechRecognition.h"

#include <functional>

namespace Speech::Sim {

// The script and the record, shared with the recognisers made, which may run on any thread.
struct ScriptedStreamingRecognition::Shared {
    mutable std::mutex lock;
    Script script;
    Record record;
};

namespace {

// Works through a function because `Shared` is private to the package, so this class could not
// name it.
class ScriptedRecognizer : public StreamingRecognition::Recognizer {
public:
    explicit ScriptedRecognizer(std::function<QString(std::size_t)> hear) : hear(std::move(hear)) {}
    QString transcribe(const std::vector<float>& samples) override { return hear(samples.size()); }

private:
    std::function<QString(std::size_t)> hear;
};

} // namespace

ScriptedStreamingRecognition::ScriptedStreamingRecognition() : shared(std::make_shared<Shared>()) {}

std::shared_ptr<StreamingRecognition::Recognizer>
ScriptedStreamingRecognition::load(const QString& folder) {
    const std::lock_guard guard(shared->lock);
    // Thrown before the folder is noted, so `loadedFolders` lists only loads that got past the
    // scripted failure.
    if (shared->script.loadFailure)
        throw SpeechRecognition::Error(*shared->script.loadFailure);
    shared->record.loadedFolders << folder;
    return std::make_shared<ScriptedRecognizer>([shared = shared](std::size_t length) {
        const std::lock_guard guard(shared->lock);
        // Noted before the queue is looked at, so clips that hear nothing count too.
        shared->record.clipLengths.push_back(length);
        if (shared->script.heard.empty())
            return QString();
        QString next = shared->script.heard.front();
        shared->script.heard.pop_front();
        return next;
    });
}

ScriptedStreamingRecognition::Script& ScriptedStreamingRecognition::script() {
    return shared->script;
}

ScriptedStreamingRecognition::Record ScriptedStreamingRecognition::record() const {
    const std::lock_guard guard(shared->lock);
    return shared->record;
}

} // namespace Speech::Sim
