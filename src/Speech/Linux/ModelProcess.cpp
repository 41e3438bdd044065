#include "Speech/Linux/ModelProcess.h"

#include "Speech/Linux/ModelTrial.h"
#include "Speech/Linux/TransducerAnswer.h"
#include "Speech/SpeechRecognition.h"

#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>

namespace Speech::Linux {

namespace {

using namespace std::chrono_literals;
using Error = SpeechRecognition::Error;

constexpr double sampleRate = 16000;
// A pass may take as long as the speech it hears lasts: a model fit to dictate with hears speech
// several times faster than it is spoken, and one slower than that keeps every dictation waiting
// longer than the user spoke. Shorter speech may take this long, the runtime's threads taking a
// moment to wake whatever its length.
constexpr auto shortestPassLimit = 2s;
// The child's line once the model has loaded.
const QByteArray readyLine = QByteArrayLiteral("ready");
// A request: the number of samples, then the samples, as this computer keeps them.
using Count = quint32;
// Two hours of speech: a count past it is no request of this program's.
constexpr Count largestRequest = Count(2 * 3600 * sampleRate);

QString secondsOf(std::size_t samples) {
    return QString::number(double(samples) / sampleRate, 'f', 1);
}

QByteArray request(const std::vector<float>& samples) {
    const Count count = Count(samples.size());
    QByteArray bytes(qsizetype(sizeof count + samples.size() * sizeof(float)), Qt::Uninitialized);
    std::memcpy(bytes.data(), &count, sizeof count);
    std::memcpy(bytes.data() + sizeof count, samples.data(), samples.size() * sizeof(float));
    return bytes;
}

// In the child: all of `size` bytes from the input; false at its end.
bool readInput(void* into, std::size_t size) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const auto count = ::read(STDIN_FILENO, bytes, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes += count;
        size -= std::size_t(count);
    }
    return true;
}

bool nextRequest(std::vector<float>& samples) {
    Count count = 0;
    if (!readInput(&count, sizeof count) || count > largestRequest)
        return false;
    samples.resize(count);
    return readInput(samples.data(), count * sizeof(float));
}

const QString outOfMemory = QStringLiteral("it needed more memory than a speech model takes");

void say(const QByteArray& line) {
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

ModelProcess::ModelProcess(const QString& folder, const QString& program) : folder(folder) {
    const auto stamps = ModelTrial::trustedStamps(folder);
    const bool proven = stamps && ModelTrial::proven(folder, *stamps);
    // Read before the child starts: without its speech there is no trial to run.
    const ModelTrial::TrialSpeech* speech = proven ? nullptr : &ModelTrial::speech();
    const QDeadlineTimer deadline(ModelTrial::timeLimit);
    child = std::make_unique<BoundedChild::Child>(program, QStringList{ModelTrial::flag, folder},
                                                  ModelTrial::memoryLimit(folder));
    const Stage stage = proven ? Stage::load : Stage::trial;
    const QString what = proven ? "its load" : "its trial load";
    if (!loaded(deadline))
        fail(stage, what, ModelTrial::timeLimit, deadline);
    if (proven)
        return;
    // The trial's pass is held to a dictation's bound: a model slower than the speech it hears
    // would keep every dictation waiting.
    const auto limit = passLimit(speech->samples.size());
    const QDeadlineTimer passDeadline(std::min(QDeadlineTimer(limit), deadline));
    const auto heard = exchange(speech->samples, passDeadline);
    if (!heard && !deadline.hasExpired())
        fail(stage, "its trial pass over " + secondsOf(speech->samples.size()) + " s of speech",
             limit, passDeadline);
    if (!heard)
        fail(stage, what, ModelTrial::timeLimit, deadline);
    if (const auto refused = ModelTrial::refusal(*heard, *speech)) {
        child.reset();
        throw SpeechRecognition::UnusableModel(*refused);
    }
    if (stamps)
        ModelTrial::record(folder, *stamps);
}

ModelProcess::~ModelProcess() = default;

std::chrono::milliseconds ModelProcess::passLimit(std::size_t samples) {
    return std::max<std::chrono::milliseconds>(
        shortestPassLimit, std::chrono::milliseconds(qint64(double(samples) / sampleRate * 1000)));
}

QJsonObject ModelProcess::decode(const std::vector<float>& samples) {
    if (!child)
        throw Error("the transducer's process has ended");
    const auto limit = passLimit(samples.size());
    const QDeadlineTimer deadline(limit);
    auto heard = exchange(samples, deadline);
    if (!heard)
        fail(Stage::pass, "its pass over " + secondsOf(samples.size()) + " s of speech", limit,
             deadline);
    if (const auto unfit = TransducerAnswer::fault(*heard, samples.size()))
        refuse(*unfit);
    return std::move(*heard);
}

void ModelProcess::refuse(const Refusal& refusal) {
    child.reset();
    ModelTrial::forget(folder);
    throw SpeechRecognition::UnusableModel(refusal);
}

bool ModelProcess::loaded(const QDeadlineTimer& deadline) {
    while (const auto line = child->readLine(deadline))
        if (line->trimmed() == readyLine)
            return true;
    return false;
}

// The child's answer to `samples`; nothing when it did not give one in time.
std::optional<QJsonObject> ModelProcess::exchange(const std::vector<float>& samples,
                                                  const QDeadlineTimer& deadline) {
    if (!child->write(request(samples), deadline))
        return std::nullopt;
    // Anything else the libraries write on the output is passed over.
    while (const auto line = child->readLine(deadline))
        if (line->startsWith('{'))
            return QJsonDocument::fromJson(*line).object();
    return std::nullopt;
}

void ModelProcess::fail(Stage stage, const QString& what, std::chrono::milliseconds limit,
                        const QDeadlineTimer& deadline) {
    const auto outcome = child->end(deadline);
    child.reset();
    const Refusal refusal = ModelTrial::reasonFor(outcome, what, limit);
    if (outcome.ending == BoundedChild::Outcome::Ending::stopped)
        throw Error(refusal.reason);
    // An end from outside says nothing of the files: what they proved stands.
    if (fromOutside(refusal.kind))
        throw Error(refusal);
    // A trial past its time may be a busy computer's: the files stay where they are.
    if (stage == Stage::trial && refusal.kind != RefusalKind::slow)
        throw SpeechRecognition::UnusableModel(refusal);
    if (stage == Stage::trial)
        throw Error(refusal);
    // It passed its trial, and has failed since: it is tried again at its next load.
    ModelTrial::forget(folder);
    if (stage == Stage::load)
        throw Error(refusal);
    throw SpeechRecognition::UnusableModel(refusal);
}

int ModelProcess::serve(const QString& folder, const std::function<Pass(const QString&)>& load) {
    Refusal refusal;
    try {
        const Pass pass = load(folder);
        say(readyLine);
        std::vector<float> samples;
        while (nextRequest(samples))
            say(QJsonDocument(pass(samples)).toJson(QJsonDocument::Compact));
        return 0;
    } catch (const std::bad_alloc&) {
        refusal = {RefusalKind::memory, outOfMemory};
    } catch (const SpeechRecognition::Error& error) {
        refusal = error.refusal();
    } catch (const std::exception& error) {
        refusal.reason = QString::fromUtf8(error.what());
    }
    // The runtime's arena says so in words of its own.
    if (refusal.reason.contains("Failed to allocate memory"))
        refusal = {RefusalKind::memory, outOfMemory};
    // On a line of its own, whatever the libraries left unfinished.
    say("\n" + ModelTrial::refusalLine(refusal));
    return 1;
}

} // namespace Speech::Linux
