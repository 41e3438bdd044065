#include "Speech/Linux/ModelTrial.h"

#include "Platform/AudioFile.h"
#include "Runtime/Regex.h"
#include "Runtime/Resources.h"
#include "Speech/Linux/TransducerAnswer.h"
#include "Speech/SpeechRecognition.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <csignal>
#include <cstring>

namespace Speech::Linux::ModelTrial {

namespace {

constexpr auto kind = ModelKind::transducer;
// The trial of the tiny test model runs within 768 MB of address space (the program, its
// libraries and the runtime's thread pools), and the runtime holds a model's weights about three
// times over while it loads them. A few gigabytes beyond that is room enough: an allocation past
// it is the file's doing.
constexpr qint64 gigabyte = qint64(1) << 30;
constexpr qint64 memoryBase = 3 * gigabyte;
constexpr qint64 memoryPerModelByte = 4;
constexpr qint64 recordLimit = 1 << 16;
// Raised whenever the trial asks more of a model: a record of an easier trial proves nothing.
constexpr int trialVersion = 2;

constexpr double sampleRate = 16000;

// The words of `text` in lower case: its runs of the letters a to z and the apostrophe.
QStringList wordsOf(const QString& text) {
    static const Regex notLetters(u"[^a-z']+");
    QStringList words = notLetters.split(text.toLower());
    words.removeAll(QString());
    return words;
}

QJsonObject readRecord(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > recordLimit)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

ModelStamps stampsIn(const QJsonObject& document) {
    ModelStamps stamps;
    for (const auto& item : document.value("files").toArray()) {
        const auto entry = item.toObject();
        bool sized = false, timed = false, numbered = false, changed = false;
        const FileStamp stamp{entry.value("size").toString().toLongLong(&sized),
                              entry.value("modified").toString().toLongLong(&timed),
                              entry.value("inode").toString().toULongLong(&numbered),
                              entry.value("changed").toString().toLongLong(&changed)};
        if (sized && timed && numbered && changed)
            stamps[entry.value("path").toString()] = stamp;
    }
    return stamps;
}

QJsonArray stampsAsJson(const ModelStamps& stamps) {
    QJsonArray files;
    // As text: a time in nanoseconds and an inode lose digits as JSON numbers.
    for (const auto& [path, stamp] : stamps)
        files.append(QJsonObject{{"path", path},
                                 {"size", QString::number(stamp.size)},
                                 {"modified", QString::number(stamp.modified)},
                                 {"inode", QString::number(stamp.inode)},
                                 {"changed", QString::number(stamp.changed)}});
    return files;
}

void writeRecord(const QString& path, const QJsonObject& document) {
    QSaveFile file(path);
    const QByteArray body = QJsonDocument(document).toJson();
    if (file.open(QIODevice::WriteOnly) && file.write(body) == body.size())
        file.commit();
}

ModelStamps recorded(const QString& folder) {
    const auto document = readRecord(folder + "/" + recordName);
    if (document.value("trial").toInt() != trialVersion)
        return {};
    return stampsIn(document);
}

TrialSpeech readSpeech() {
    const auto clip = Runtime::Resources::resourcePath("trial", "wav", "Speech");
    const auto words = Runtime::Resources::resourcePath("trial", "txt", "Speech");
    const auto audio = clip ? Platform::AudioFile::readWav(*clip) : std::nullopt;
    QFile text(words.value_or(QString()));
    if (!audio || audio->sampleRate != sampleRate || audio->channels != 1 || !words ||
        !text.open(QIODevice::ReadOnly))
        throw SpeechRecognition::Error(
            "the trial's speech (Speech/trial.wav and trial.txt among the resources) cannot be "
            "read");
    return {audio->samples, wordsOf(QString::fromUtf8(text.readAll()))};
}

QString said(const BoundedChild::Outcome& outcome) {
    return outcome.lastError.isEmpty() ? QString() : " (it said: " + outcome.lastError + ")";
}

// How the child's line names each kind of refusal.
const std::pair<RefusalKind, QString> kindNames[]{
    {RefusalKind::engine, "engine"},
    {RefusalKind::slow, "slow"},
    {RefusalKind::memory, "memory"},
    {RefusalKind::crashed, "crashed"},
    {RefusalKind::deaf, "deaf"},
    {RefusalKind::meaningless, "meaningless"},
    {RefusalKind::unknownMarks, "unknown-marks"},
    {RefusalKind::overlong, "overlong"},
    {RefusalKind::repeating, "repeating"},
    {RefusalKind::wordless, "wordless"},
    {RefusalKind::missing, "missing"},
    {RefusalKind::damaged, "damaged"},
    {RefusalKind::mismatched, "mismatched"},
    {RefusalKind::endedFromOutside, "ended-from-outside"},
    {RefusalKind::endedOutOfMemory, "ended-out-of-memory"},
};

// The signals a process raises on itself by its own fault: a bad access or instruction, a
// failed check that aborts. Any other that ends it came from outside.
bool ownFault(int signal) {
    for (const int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS})
        if (signal == own)
            return true;
    return false;
}

QString signalNamed(int signal) {
    return "signal " + QString::number(signal) + " (" + QString::fromLocal8Bit(strsignal(signal)) +
           ")";
}

QString nameOf(RefusalKind kind) {
    for (const auto& [named, name] : kindNames)
        if (named == kind)
            return name;
    return "engine";
}

// The refusal a child's line gives after the mark: a kind this program does not name leaves
// the whole line as the reason, of the engine's kind.
Refusal refusalIn(const QString& said) {
    const auto colon = said.indexOf(": ");
    for (const auto& [kind, name] : kindNames)
        if (colon > 0 && said.left(colon) == name)
            return {kind, said.mid(colon + 2)};
    return {RefusalKind::engine, said};
}

} // namespace

qint64 memoryLimit(const QString& folder) {
    qint64 bytes = 0;
    for (const auto& file : modelFiles(kind))
        bytes += QFile(folder + "/" + file).size();
    return memoryBase + memoryPerModelByte * bytes;
}

const TrialSpeech& speech() {
    static const TrialSpeech bundled = readSpeech();
    return bundled;
}

std::optional<Refusal> refusal(const QJsonObject& heard, const TrialSpeech& speech) {
    if (auto unfit = TransducerAnswer::fault(heard, speech.samples.size()))
        return unfit;
    const QString seconds = QString::number(double(speech.samples.size()) / sampleRate, 'f', 1);
    for (const auto& word : wordsOf(TransducerAnswer::textOf(heard)))
        if (speech.words.contains(word))
            return std::nullopt;
    return Refusal{RefusalKind::deaf, "it heard none of the words of " + seconds + " s of speech"};
}

std::optional<ModelStamps> trustedStamps(const QString& folder) {
    auto stamps = ModelManifest::stamp(kind, folder);
    if (stamps.size() != std::size_t(modelFiles(kind).size()))
        return std::nullopt;
    for (const auto& [path, stamp] : stamps)
        if (!stamp.trusted())
            return std::nullopt;
    return stamps;
}

bool proven(const QString& folder, const ModelStamps& stamps) {
    return recorded(folder) == stamps;
}

void record(const QString& folder, const ModelStamps& stamps) {
    // Files changed while the trial ran are tried again at the next load.
    if (ModelManifest::stamp(kind, folder) != stamps)
        return;
    writeRecord(folder + "/" + recordName,
                QJsonObject{{"trial", trialVersion}, {"files", stampsAsJson(stamps)}});
}

void forget(const QString& folder) {
    QFile::remove(folder + "/" + recordName);
}

void recordRefusal(const QString& folder, const Refusal& refusal, const ModelStamps& stamps) {
    writeRecord(folder + "/" + refusalRecordName, QJsonObject{{"refusal", nameOf(refusal.kind)},
                                                              {"reason", refusal.reason},
                                                              {"files", stampsAsJson(stamps)}});
}

std::optional<Refusal> recordedRefusal(const QString& folder, const ModelStamps& stamps) {
    const auto document = readRecord(folder + "/" + refusalRecordName);
    if (stamps.empty() || stampsIn(document) != stamps)
        return std::nullopt;
    return refusalIn(document.value("refusal").toString() + ": " +
                     document.value("reason").toString());
}

void forgetRefusal(const QString& folder) {
    QFile::remove(folder + "/" + refusalRecordName);
}

Refusal reasonFor(const BoundedChild::Outcome& outcome, const QString& what,
                  std::chrono::milliseconds limit) {
    using Ending = BoundedChild::Outcome::Ending;
    switch (outcome.ending) {
    case Ending::timedOut:
        return {RefusalKind::slow, what + " took longer than " +
                                       QString::number(double(limit.count()) / 1000, 'g', 3) +
                                       " s"};
    case Ending::signalled:
        if (ownFault(outcome.code))
            return {RefusalKind::crashed,
                    what + " was ended by " + signalNamed(outcome.code) + said(outcome)};
        // The system ends the process that holds the most memory when the computer runs out.
        if (outcome.memoryRanOut && outcome.code == SIGKILL)
            return {RefusalKind::endedOutOfMemory, what + " was ended by " +
                                                       signalNamed(outcome.code) +
                                                       " as this computer ran out of memory"};
        return {RefusalKind::endedFromOutside,
                what + " was ended from outside by " + signalNamed(outcome.code)};
    case Ending::exited:
        if (outcome.lastLine.startsWith(QString::fromLatin1(refusedMark)))
            return refusalIn(outcome.lastLine.mid(refusedMark.size()));
        return {RefusalKind::crashed,
                what + " ended with status " + QString::number(outcome.code) + said(outcome)};
    case Ending::held:
        return {RefusalKind::endedFromOutside, what + " was stopped from outside"};
    case Ending::stopped:
        break;
    }
    return {RefusalKind::engine, what + " was stopped"};
}

QByteArray refusalLine(const Refusal& refusal) {
    return refusedMark + nameOf(refusal.kind).toUtf8() + ": " +
           BoundedChild::readable(refusal.reason.toUtf8()).toUtf8();
}

} // namespace Speech::Linux::ModelTrial
