#pragma once

#include "Speech/Linux/BoundedChild.h"
#include "Speech/SpeechRecognition.h"

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace Speech::Linux {

// A transducer model loaded and run in a child process of this program (its hidden trial-load
// mode), bounded in memory, each wait on it bounded in time, since no check of the files can
// promise that the library will not end, exhaust or hang the process that runs it. A model not
// yet proven on this computer, as its files are now, is first heard there on the trial's speech.
// A quitting application ends the child (BoundedChild::stopAll) and waits for nothing it does.
class ModelProcess {
public:
    // Starts the child on the model in `folder` and waits for its load and, for a model not yet
    // proven, its trial. Throws SpeechRecognition::UnusableModel with the reason when the trial
    // fails, and SpeechRecognition::Error when it runs past its time, when a proven model does
    // not load (its trial is forgotten), when the child is ended from outside (of a kind
    // `fromOutside` names; its trial stands) or when the application quits.
    explicit ModelProcess(const QString& folder,
                          const QString& program = QStringLiteral("/proc/self/exe"));
    ~ModelProcess();
    ModelProcess(const ModelProcess&) = delete;
    ModelProcess& operator=(const ModelProcess&) = delete;

    // The library's result for one pass over `samples`. A pass that runs past its limit, fails,
    // ends the child or answers what no speech could have said (Linux/TransducerAnswer) throws
    // SpeechRecognition::UnusableModel with the reason and forgets the model's trial; one whose
    // child is ended or stopped from outside throws SpeechRecognition::Error of a kind
    // `fromOutside` names, at once for a stop, and the trial stands. The child is gone then, and
    // later passes fail at once.
    QJsonObject decode(const std::vector<float>& samples);

    // How long a pass over `samples` (16 kHz) may take, its trial's too: as long as the speech
    // lasts, and two seconds for shorter speech. A model slower than the speech it hears keeps
    // every dictation waiting.
    static std::chrono::milliseconds passLimit(std::size_t samples);

    // The child's side: loads the model in `folder` with `load`, says so, then answers each
    // request on its input with the pass's result until the input closes. On a failure its last
    // line is the reason. Answers the exit status.
    using Pass = std::function<QJsonObject(const std::vector<float>&)>;
    static int serve(const QString& folder, const std::function<Pass(const QString&)>& load);

private:
    enum class Stage { trial, load, pass };
    bool loaded(const QDeadlineTimer& deadline);
    std::optional<QJsonObject> exchange(const std::vector<float>& samples,
                                        const QDeadlineTimer& deadline);
    [[noreturn]] void fail(Stage stage, const QString& what, std::chrono::milliseconds limit,
                           const QDeadlineTimer& deadline);
    [[noreturn]] void refuse(const Refusal& refusal);

    QString folder;
    std::unique_ptr<BoundedChild::Child> child;
};

} // namespace Speech::Linux
