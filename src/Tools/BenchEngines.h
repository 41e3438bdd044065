#pragma once

#include "Runtime/DispatchQueue.h"
#include "Runtime/Task.h"
#include "Speech/SpeechRecognition.h"
#include "Speech/StreamingRecognition.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class Transcriber;

// The speech engines the benchmark compares, each behind one interface so that it can be
// loaded, timed and fed clips without knowing what is inside.
namespace Bench {

class Engine {
public:
    virtual ~Engine() = default;
    // Printed in the report and matched by the "--only" filter.
    virtual QString name() const = 0;
    // Makes the engine ready: its model fetched when missing, then loaded. Throws what the
    // model store or the recogniser throws.
    virtual Task<void> load() = 0;
    // What the engine hears in one clip, given as its file and its 16 kHz mono samples; each
    // engine uses one of the two. Throws what the recogniser throws.
    virtual Task<QString> transcribe(QString url, std::vector<float> samples) = 0;
};

using Roster = std::vector<std::unique_ptr<Engine>>;

// The proper names and terms of the clip maker's sentences, which the hinted engine is given.
extern const QStringList vocabulary;

// The streaming zipformer transducer from the model hub, fed each clip a chunk at a time as a
// microphone would, then told the input has finished.
class StreamingTransducer : public Engine {
public:
    StreamingTransducer();
    QString name() const override;
    Task<void> load() override;
    Task<QString> transcribe(QString url, std::vector<float> samples) override;

private:
    std::shared_ptr<Runtime::DispatchQueue> queue;
    std::shared_ptr<Speech::StreamingRecognition::Recognizer> manager;
};

// The transducer model of the dictation (version two, 8-bit encoder) from the model hub, with a
// fresh decoder state for every clip so that clips never influence each other.
class ParakeetV2 : public Engine {
public:
    ParakeetV2();
    QString name() const override;
    Task<void> load() override;
    Task<QString> transcribe(QString url, std::vector<float> samples) override;

private:
    std::shared_ptr<Runtime::DispatchQueue> queue;
    std::shared_ptr<Speech::SpeechRecognition::Recognizer> manager;
    int layers = 2;
};

// pocketsphinx with the model the application uses, copied from the distribution on first use;
// with hints, the vocabulary booster is given them as its terms.
class PocketsphinxEngine : public Engine {
public:
    explicit PocketsphinxEngine(QStringList hints = {});
    ~PocketsphinxEngine() override;
    QString name() const override;
    Task<void> load() override;
    Task<QString> transcribe(QString url, std::vector<float> samples) override;

private:
    QStringList hints;
    std::unique_ptr<Transcriber> transcriber;
};

// The engines in the order they are loaded and reported.
Roster roster();

} // namespace Bench
