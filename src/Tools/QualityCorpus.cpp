/*
 * Loads the corpus of test sentences and makes the noisy recordings spoken from them. readCorpus
 * reads the file and decode turns its JSON into cases. A faulty field throws a Problem, which
 * decode catches and returns as text with the case's number, so one bad case refuses the whole
 * corpus. On the speech side, spokenInRoom has a sentence spoken into a file, loads it back and
 * lays it into noise with roomRecording.
 */
#include "Tools/QualityCorpus.h"

#include "Modes/SelfTests.h"
#include "Runtime/Regex.h"
#include "Runtime/RegularFile.h"
#include "Runtime/Resources.h"
#include "Tools/Bench.h"
#include "Tools/SpeechSynthesizer.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace QualityCheck {

namespace {

constexpr std::size_t leadIn = 4800; // 0.3 s
constexpr std::size_t tail = 9600;   // 0.6 s

// What is wrong with one case, thrown while decoding it.
struct Problem {
    QString text;
};

QString categoryNames() {
    QStringList names;
    for (const auto category : allAppCategories)
        names << QString::fromLatin1(rawValue(category).data());
    return names.join(", ");
}

// An optional field: absent and null both leave it unset.
bool given(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return !value.isUndefined() && !value.isNull();
}

std::optional<bool> optionalBool(const QJsonObject& object, const QString& key) {
    if (!given(object, key))
        return std::nullopt;
    if (!object.value(key).isBool())
        throw Problem{'"' + key + "\" must be true or false"};
    return object.value(key).toBool();
}

std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    if (!given(object, key))
        return std::nullopt;
    if (!object.value(key).isString())
        throw Problem{'"' + key + "\" must be text"};
    return object.value(key).toString();
}

std::optional<QStringList> optionalStrings(const QJsonObject& object, const QString& key) {
    if (!given(object, key))
        return std::nullopt;
    const QJsonValue value = object.value(key);
    QStringList strings;
    // The first item that isn't text ends the loop, and the count then gives it away: ["a", 5,
    // "b"] yields 1 text of 3 and is refused. An empty list is accepted.
    if (value.isArray())
        for (const QJsonValue& item : value.toArray()) {
            if (!item.isString())
                break;
            strings << item.toString();
        }
    if (!value.isArray() || strings.size() != value.toArray().size())
        throw Problem{'"' + key + "\" must be a list of texts"};
    return strings;
}

Case decodeCase(const QJsonValue& value) {
    if (!value.isObject())
        throw Problem{"must be an object"};
    const QJsonObject object = value.toObject();
    Case decoded;
    if (!object.value("say").isString())
        throw Problem{object.contains("say") ? "\"say\" must be text" : "\"say\" is missing"};
    decoded.say = object.value("say").toString();
    // A missing or non-text value becomes an empty string here; the isString test below refuses it
    // whatever this lookup finds.
    const auto app = appCategoryFromRaw(object.value("app").toString().toStdString());
    if (!object.value("app").isString() || !app)
        throw Problem{"\"app\" must be one of " + categoryNames()};
    decoded.app = *app;
    decoded.list = optionalBool(object, "list");
    decoded.ends = optionalString(object, "ends");
    decoded.keep = optionalStrings(object, "keep");
    decoded.drop = optionalStrings(object, "drop");
    decoded.polish = optionalBool(object, "polish");
    decoded.noBreak = optionalStrings(object, "noBreak");
    return decoded;
}

} // namespace

QString corpusLocation(const QString& path) {
    // A path other than the default is taken as it stands, even when it doesn't exist. The default
    // one falls back to the shipped copy, and if that is missing too, the path comes back
    // unchanged so the error names what was asked for.
    if (path != QLatin1String(defaultCorpusPath) || QFileInfo::exists(path))
        return path;
    const QString shipped = QDir::cleanPath(Runtime::Resources::resourcesFolder() + "/../" + path);
    return QFileInfo::exists(shipped) ? shipped : path;
}

std::variant<Corpus, QString> decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return QString("bad JSON at offset %1: %2").arg(error.offset).arg(error.errorString());
    // A document that isn't an object gives an empty one here, so the lookup can come before the
    // test.
    const QJsonValue cases = document.object().value("cases");
    if (!document.isObject() || !cases.isArray())
        return QString("the file must hold one object with a list of \"cases\"");
    Corpus corpus;
    const QJsonArray array = cases.toArray();
    for (qsizetype index = 0; index < array.size(); ++index) {
        try {
            corpus.cases.push_back(decodeCase(array[index]));
        } catch (const Problem& problem) {
            // A problem with a field starts with its quoted name and takes a colon, as in: case 3:
            // "say" is missing. Others read straight on, as in: case 3 must be an object.
            const QString separator = problem.text.startsWith('"') ? ": " : " ";
            return QString("case %1").arg(index + 1) + separator + problem.text;
        }
    }
    return corpus;
}

std::variant<Corpus, QString> readCorpus(const QString& path) {
    const auto read = Runtime::readRegularFile(path, corpusSizeLimit);
    if (!read.bytes)
        return read.problem;
    return decode(*read.bytes);
}

QString saidText(const QString& say) {
    // The blanks after a command go with it, so "Hello [[slnc 300]] there" becomes "Hello there"
    // with one space.
    static const Regex command(uR"(\[\[[^\]]*\]\][ \t\n\x0B\f\r]*)");
    return command.replaced(say, {});
}

bool speak(const QString& text, const QString& path) {
    return SpeechSynthesizer::speak(text, path) == 0;
}

// A second of speech, 16000 samples, becomes 30400: 4800 of noise, the speech over noise, then
// 9600 of noise. The bed starts at a constant 0.02 that is taken off again after addNoise, which
// leaves the change it made, scaled to a twentieth.
std::vector<float> roomRecording(const std::vector<float>& speech) {
    const std::size_t length = speech.size() + leadIn + tail;
    std::vector<float> bed = Bench::addNoise(std::vector<float>(length, 0.02f), 0, 7);
    for (float& sample : bed)
        sample = (sample - 0.02f) * 0.05f;
    for (std::size_t k = 0; k < speech.size(); ++k)
        bed[leadIn + k] += speech[k];
    return bed;
}

std::optional<std::vector<float>> spokenInRoom(const QString& say, const QString& file) {
    if (!speak(say, file))
        return std::nullopt;
    std::vector<float> samples;
    try {
        samples = SelfTests::loadSamples(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Going on without samples would return a recording of bare noise as if the sentence had been
    // spoken.
    if (samples.empty())
        return std::nullopt;
    return roomRecording(samples);
}

} // namespace QualityCheck
