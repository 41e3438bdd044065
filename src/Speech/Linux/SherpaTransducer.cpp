#include "Speech/Linux/SherpaTransducer.h"

#include "Runtime/Regex.h"
#include "Speech/Linux/ModelProcess.h"
#include "Speech/Linux/OnnxModelFile.h"
#include "Speech/Linux/SherpaLibrary.h"
#include "Speech/Linux/TransducerAnswer.h"
#include "Speech/SpeechModels.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>

namespace Speech::Linux::SherpaTransducer {

namespace {

using Error = SpeechRecognition::Error;

// The offline recogniser's configuration as the library's C interface lays it out. Only the
// transducer, the tokens and the run settings are filled in; every other model stays empty, and
// the empty decoding method is the library's greedy search.
extern "C" {
struct FeatureConfig {
    std::int32_t sampleRate;
    std::int32_t featureDim;
};
struct TransducerConfig {
    const char* encoder;
    const char* decoder;
    const char* joiner;
};
struct OneFile {
    const char* model;
};
struct WhisperConfig {
    const char* encoder;
    const char* decoder;
    const char* language;
    const char* task;
    std::int32_t tailPaddings;
    std::int32_t tokenTimestamps;
    std::int32_t segmentTimestamps;
};
struct SenseVoiceConfig {
    const char* model;
    const char* language;
    std::int32_t useItn;
};
struct MoonshineConfig {
    const char* files[5];
};
struct TwoFiles {
    const char* files[2];
};
struct CanaryConfig {
    const char* files[4];
    std::int32_t usePnc;
};
struct FunAsrNanoConfig {
    const char* files[6];
    std::int32_t maxNewTokens;
    float temperature;
    float topP;
    std::int32_t seed;
    const char* language;
    std::int32_t itn;
    const char* hotwords;
};
struct Qwen3AsrConfig {
    const char* files[4];
    std::int32_t maxTotalLength;
    std::int32_t maxNewTokens;
    float temperature;
    float topP;
    std::int32_t seed;
    const char* hotwords;
};
struct CohereConfig {
    const char* files[3];
    std::int32_t usePunctuation;
    std::int32_t useItn;
};
struct ModelConfig {
    TransducerConfig transducer;
    OneFile paraformer;
    OneFile nemoCtc;
    WhisperConfig whisper;
    OneFile tdnn;
    const char* tokens;
    std::int32_t numThreads;
    std::int32_t debug;
    const char* provider;
    const char* modelType;
    const char* modelingUnit;
    const char* bpeVocab;
    const char* telespeechCtc;
    SenseVoiceConfig senseVoice;
    MoonshineConfig moonshine;
    TwoFiles fireRedAsr;
    OneFile dolphin;
    OneFile zipformerCtc;
    CanaryConfig canary;
    OneFile wenetCtc;
    OneFile omnilingual;
    OneFile medAsr;
    FunAsrNanoConfig funAsrNano;
    OneFile fireRedAsrCtc;
    Qwen3AsrConfig qwen3Asr;
    CohereConfig cohereTranscribe;
};
struct LanguageModelConfig {
    const char* model;
    float scale;
};
struct HomophoneConfig {
    const char* files[3];
};
struct RecognizerConfig {
    FeatureConfig features;
    ModelConfig model;
    LanguageModelConfig languageModel;
    const char* decodingMethod;
    std::int32_t maxActivePaths;
    const char* hotwordsFile;
    float hotwordsScore;
    const char* ruleFsts;
    const char* ruleFars;
    float blankPenalty;
    HomophoneConfig homophones;
};
}
static_assert(sizeof(RecognizerConfig) == 608, "the 1.13.8 layout");

struct Library {
    const void* (*create)(const RecognizerConfig*) = nullptr;
    void (*destroy)(const void*) = nullptr;
    const void* (*createStream)(const void*) = nullptr;
    void (*destroyStream)(const void*) = nullptr;
    void (*acceptWaveform)(const void*, std::int32_t, const float*, std::int32_t) = nullptr;
    void (*decode)(const void*, const void*) = nullptr;
    const char* (*resultJson)(const void*) = nullptr;
    void (*destroyJson)(const char*) = nullptr;
    QString failure;
};

Library open() {
    Library library;
    SherpaLibrary::bind("SherpaOnnxCreateOfflineRecognizer", library.create);
    SherpaLibrary::bind("SherpaOnnxDestroyOfflineRecognizer", library.destroy);
    SherpaLibrary::bind("SherpaOnnxCreateOfflineStream", library.createStream);
    SherpaLibrary::bind("SherpaOnnxDestroyOfflineStream", library.destroyStream);
    SherpaLibrary::bind("SherpaOnnxAcceptWaveformOffline", library.acceptWaveform);
    SherpaLibrary::bind("SherpaOnnxDecodeOfflineStream", library.decode);
    SherpaLibrary::bind("SherpaOnnxGetOfflineStreamResultAsJson", library.resultJson);
    SherpaLibrary::bind("SherpaOnnxDestroyOfflineStreamResultJson", library.destroyJson);
    return library;
}

const Library& library() {
    return SherpaLibrary::calls(open);
}

// ---- What the library needs of the files, checked before it sees them

using Unusable = SpeechRecognition::UnusableModel;
using OnnxModelFile::Tensor;

// Files that are no parts of one model.
Unusable mismatched(const QString& why) {
    return Unusable(RefusalKind::mismatched, why);
}

// A vocabulary of this size is no speech model's.
constexpr qint64 largestTokenFile = 4 << 20;

// The mark sentencepiece puts before a word's first piece (U+2581, in UTF-8).
const QByteArray boundaryMark = QByteArrayLiteral("\xe2\x96\x81");

// A character one byte away from the word-boundary mark is the mark damaged: it still reads as
// text, but the words it opened run into the ones before them.
bool startsWithDamagedMark(const QByteArray& token) {
    if (token.size() < boundaryMark.size())
        return false;
    int differing = 0;
    for (qsizetype i = 0; i < boundaryMark.size(); ++i)
        differing += token[i] != boundaryMark[i];
    return differing == 1;
}

bool isUtf8(const QByteArray& line) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(line);
    return !decoder.hasError();
}

Unusable damagedAt(int line, const QString& why = {}) {
    return Unusable(RefusalKind::damaged, "tokens.txt is damaged at line " + QString::number(line) +
                                              (why.isEmpty() ? QString() : ": " + why));
}

// The number of tokens, after checking that tokens.txt is UTF-8 text that names each token once,
// as one word with its line's number, keeps its word-boundary marks whole and ends with the
// blank token. The library reads it word by word and ends the process when its count or its
// blank token is not what the encoder says; a NUL, a byte that is not UTF-8 or a broken mark
// would empty or garble every transcript instead.
int tokenCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error("cannot read " + path);
    if (file.size() > largestTokenFile)
        throw mismatched("tokens.txt is too large to be a vocabulary");
    int count = 0;
    int lineNumber = 0;
    int firstBlank = 0; // the first of the blank lines since the last token; trailing ones are fine
    bool marked = false;
    QByteArray last;
    QSet<QByteArray> seen;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        ++lineNumber;
        if (line.isEmpty()) {
            firstBlank = firstBlank ? firstBlank : lineNumber;
            continue;
        }
        if (firstBlank)
            throw damagedAt(firstBlank);
        if (line.contains('\0'))
            throw damagedAt(lineNumber, "it holds a NUL byte");
        if (!isUtf8(line))
            throw damagedAt(lineNumber, "it is not UTF-8 text");
        const auto space = line.lastIndexOf(' ');
        const QByteArray token = line.left(space);
        bool number = false;
        if (space <= 0 || line.mid(space + 1).toInt(&number) != count || !number ||
            token.simplified() != token || token.contains(' ') || seen.contains(token))
            throw damagedAt(lineNumber);
        if (startsWithDamagedMark(token))
            throw damagedAt(lineNumber, "its word-boundary mark is broken");
        marked = marked || token.startsWith(boundaryMark);
        seen.insert(token);
        last = token;
        ++count;
    }
    if (last != "<blk>")
        throw mismatched("tokens.txt does not end with the blank token");
    if (!marked)
        throw mismatched("tokens.txt has no word-boundary mark");
    return count;
}

// The library sizes its buffers and sums by the metadata's counts: none of a speech model's comes
// near this, and sums of such counts stay well inside an int.
constexpr int largestCount = 1 << 20;

Unusable beyondAnyModel(const char* key, const QByteArray& value) {
    return mismatched(QString("the encoder's ") + key + " " + QString::fromUtf8(value) +
                      " is beyond any speech model's");
}

// The count the metadata gives for `key`: a number from 0 to `largest`.
int countOf(const char* key, const QByteArray& given, int largest) {
    bool number = false;
    const int value = given.toInt(&number);
    static const Regex digits(u"^[0-9]+\\n?\\z");
    // All digits, but for a final line feed, and still no int: a count too large to read.
    if (!number && digits.contains(QString::fromLatin1(given)))
        throw beyondAnyModel(key, given);
    if (!number || value < 0)
        throw mismatched(QString("the encoder's ") + key + " \"" + QString::fromUtf8(given) +
                         "\" is not a count");
    if (value > largest)
        throw beyondAnyModel(key, given);
    return value;
}

int metadataNumber(const QHash<QByteArray, QByteArray>& metadata, const char* key,
                   int largest = largestCount) {
    const QByteArray given = metadata.value(key);
    if (given.isEmpty())
        throw mismatched(QString("the encoder lacks its ") + key);
    return countOf(key, given, largest);
}

// A number the library reads only when it is given, and ends the process on when it is negative.
int optionalNumber(const QHash<QByteArray, QByteArray>& metadata, const char* key, int fallback,
                   int largest = largestCount) {
    const QByteArray given = metadata.value(key);
    return given.isEmpty() ? fallback : countOf(key, given, largest);
}

// The library's mel banks read past their buffer once a band is narrower than the spacing of its
// short window's spectrum, which happens from about 192 features on; no model uses more than 128.
constexpr int largestFeatureCount = 128;

// The features the library computes for the model: 64 for a GigaAM model, else the metadata's
// feat_dim when positive, else its default of 80.
int featureCount(const QHash<QByteArray, QByteArray>& metadata) {
    constexpr int gigaAmFeatures = 64, defaultFeatures = 80;
    const bool gigaAm = optionalNumber(metadata, "is_giga_am", 0) != 0;
    const int named = optionalNumber(metadata, "feat_dim", 0, largestFeatureCount);
    return gigaAm ? gigaAmFeatures : named > 0 ? named : defaultFeatures;
}

// The library normalises features per feature or not at all ("NA" is none); it ends the
// process at the first pass on any other way.
void checkNormalization(const QHash<QByteArray, QByteArray>& metadata) {
    const QByteArray given = metadata.value("normalize_type");
    if (!given.isEmpty() && given != "NA" && given != "per_feature")
        throw mismatched("the encoder's normalize_type \"" + QString::fromUtf8(given) +
                         "\" is not one sherpa-onnx can apply");
}

// What one of the three files must take in and give out, in the order the library passes them:
// a name where the model gives its own (the rest are the exporter's), an element type (0: any)
// and a rank. The library reads as many outputs as listed, so a file with fewer would have it
// read past them.
struct Slot {
    const char* name;
    int type;
    std::size_t rank;
};
struct Role {
    const char* file;
    const char* part;
    std::vector<Slot> inputs;
    std::vector<Slot> outputs;
};

const Role& encoderRole() {
    using namespace OnnxModelFile;
    static const Role role{"encoder.int8.onnx",
                           "encoder",
                           {{"audio_signal", float32, 3}, {"length", int64, 1}},
                           {{nullptr, float32, 3}, {nullptr, int64, 1}}};
    return role;
}

const Role& decoderRole() {
    using namespace OnnxModelFile;
    static const Role role{
        "decoder.int8.onnx",
        "decoder",
        {{"targets", int32, 2},
         {"target_length", int32, 1},
         {nullptr, float32, 3},
         {nullptr, float32, 3}},
        {{nullptr, float32, 3}, {nullptr, 0, 1}, {nullptr, float32, 3}, {nullptr, float32, 3}}};
    return role;
}

const Role& joinerRole() {
    using namespace OnnxModelFile;
    static const Role role{"joiner.int8.onnx",
                           "joiner",
                           {{"encoder_outputs", float32, 3}, {"decoder_outputs", float32, 3}},
                           {{nullptr, float32, 4}}};
    return role;
}

bool fits(const Tensor& tensor, const Slot& slot) {
    return (!slot.name || tensor.name == slot.name) &&
           (!slot.type || tensor.elementType == slot.type) && tensor.shape.size() == slot.rank;
}

QString names(const std::vector<Tensor>& tensors) {
    QStringList listed;
    for (const auto& tensor : tensors)
        listed << QString::fromUtf8(tensor.name);
    return listed.join(", ");
}

// The file in `folder` that must play `role`, read and checked for it.
OnnxModelFile::Model checkedPart(const QString& folder, const Role& role) {
    auto model = OnnxModelFile::read(folder + "/" + role.file);
    const bool inputsFit =
        model.inputs.size() == role.inputs.size() &&
        std::equal(role.inputs.begin(), role.inputs.end(), model.inputs.begin(),
                   [](const Slot& slot, const Tensor& tensor) { return fits(tensor, slot); });
    const bool outputsFit =
        model.outputs.size() >= role.outputs.size() &&
        std::equal(role.outputs.begin(), role.outputs.end(), model.outputs.begin(),
                   [](const Slot& slot, const Tensor& tensor) { return fits(tensor, slot); });
    if (!inputsFit || !outputsFit)
        throw mismatched(QString(role.file) + " is not a transducer's " + role.part +
                         ": its inputs are " + names(model.inputs) + " and its outputs " +
                         names(model.outputs));
    return model;
}

// Two sizes agree unless both are given and differ.
bool agree(std::optional<qint64> a, std::optional<qint64> b) {
    return !a || !b || *a == *b;
}

// A TDT model's joiner scores the tokens and then how many frames to skip; the library takes a
// model for one when its url says "tdt", and ends the process when the joiner's number of scores
// (-1 when the file leaves it open) does not fit that.
void checkScores(const QHash<QByteArray, QByteArray>& metadata, std::optional<qint64> scores,
                 int tokens) {
    const bool durations = metadata.value("url").contains("tdt");
    if (scores && *scores < tokens)
        throw mismatched("the encoder, decoder and joiner are not parts of one model");
    if (durations && scores == tokens)
        throw mismatched("the encoder's url names a TDT model, but the joiner scores no durations");
    if (!durations && !scores)
        throw mismatched(
            "the joiner's number of scores is left open, which only a TDT model allows");
    if (!durations && *scores != tokens)
        throw mismatched("the joiner scores durations, but the encoder's url does not name a TDT "
                         "model");
}

// Every rule of the library's that ends the process, checked before it sees the files.
void check(const QString& folder) {
    for (const QString& name : files())
        if (QFileInfo(folder + "/" + name).size() <= 0)
            throw Unusable(RefusalKind::missing, "missing model file " + folder + "/" + name);
    const int tokens = tokenCount(folder + "/tokens.txt");
    const auto encoder = checkedPart(folder, encoderRole());
    const auto& metadata = encoder.metadata;
    metadataNumber(metadata, "subsampling_factor");
    const int layers = metadataNumber(metadata, "pred_rnn_layers");
    const int hidden = metadataNumber(metadata, "pred_hidden");
    // NeMo counts its vocabulary without the blank token.
    if (metadataNumber(metadata, "vocab_size") + 1 != tokens)
        throw mismatched("tokens.txt does not match the encoder's vocabulary");
    if (!agree(encoder.inputs[0].shape[1], featureCount(metadata)))
        throw mismatched("the encoder does not take the features its metadata names");
    checkNormalization(metadata);
    const auto decoder = checkedPart(folder, decoderRole());
    for (std::size_t state : {2, 3})
        if (!agree(decoder.inputs[state].shape[0], layers) ||
            !agree(decoder.inputs[state].shape[2], hidden))
            throw mismatched("the decoder's state does not match the encoder's metadata");
    const auto joiner = checkedPart(folder, joinerRole());
    if (!agree(joiner.inputs[0].shape[1], encoder.outputs[0].shape[1]) ||
        !agree(joiner.inputs[1].shape[1], decoder.outputs[0].shape[1]))
        throw mismatched("the encoder, decoder and joiner are not parts of one model");
    checkScores(metadata, joiner.outputs[0].shape[3], tokens);
}

// ---- The model set and the recogniser

// The runtime's own words, which end in a line break, as the one line a reason is.
QString runtimeSaid(const std::exception& error) {
    return QString::fromUtf8(error.what()).simplified();
}

// The library's result as JSON. It writes a score that is not a finite number as "nan" or "inf",
// which JSON has no word for: such a score becomes null, and so stays apart from every number.
QJsonObject resultOf(const QByteArray& text) {
    QJsonParseError error{};
    const auto parsed = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::NoError)
        return parsed.object();
    // Between ASCII white space, brackets, commas and colons.
    static const Regex nonFinite(
        u"(?<=[\\[,:\\t\\n\\x0B\\f\\r ])[-+]?(nan|inf)(?=[\\],\\t\\n\\x0B\\f\\r ])",
        Regex::caseInsensitive);
    return QJsonDocument::fromJson(nonFinite.replaced(QString::fromUtf8(text), "null").toUtf8())
        .object();
}

// The model set, whichever process runs it.
class Models : public SpeechRecognition::Models {
public:
    SpeechRecognition::ModelVersion version() const override {
        return SpeechRecognition::ModelVersion::v2;
    }
    QString name() const override { return "the transducer (parakeet-tdt-0.6b-v2)"; }

    // The library's result for one pass over `samples`.
    virtual QJsonObject decode(const std::vector<float>& samples) = 0;
};

// The model loaded by the library in this process.
class ModelsHere : public Models {
public:
    ModelsHere(const QString& folder, int threads) {
        check(folder);
        const auto& sherpa = library();
        const QByteArray encoder = (folder + "/encoder.int8.onnx").toUtf8();
        const QByteArray decoder = (folder + "/decoder.int8.onnx").toUtf8();
        const QByteArray joiner = (folder + "/joiner.int8.onnx").toUtf8();
        const QByteArray tokens = (folder + "/tokens.txt").toUtf8();
        RecognizerConfig config{};
        config.model.transducer = {encoder.constData(), decoder.constData(), joiner.constData()};
        config.model.tokens = tokens.constData();
        config.model.numThreads = threads;
        config.model.provider = "cpu";
        config.model.modelType = "nemo_transducer";
        config.decodingMethod = "greedy_search";
        // The library's runtime reports a model it cannot run by throwing.
        try {
            recognizer = sherpa.create(&config);
        } catch (const std::exception& error) {
            throw Unusable(RefusalKind::engine,
                           "sherpa-onnx could not load it: " + runtimeSaid(error));
        }
        if (!recognizer)
            throw Unusable(RefusalKind::engine,
                           "sherpa-onnx refused the transducer model in " + folder);
        // A model whose parts do not work together fails on its first pass: better here than
        // on the first dictation.
        try {
            decode(std::vector<float>(silentSamples, 0.0f));
        } catch (const std::exception& error) {
            sherpa.destroy(recognizer);
            throw Unusable(RefusalKind::engine,
                           "it failed on a moment of silence: " + runtimeSaid(error));
        }
    }
    ~ModelsHere() override { library().destroy(recognizer); }
    ModelsHere(const ModelsHere&) = delete;
    ModelsHere& operator=(const ModelsHere&) = delete;

    QJsonObject decode(const std::vector<float>& samples) override {
        const auto& sherpa = library();
        const void* stream = sherpa.createStream(recognizer);
        if (!stream)
            throw Error("sherpa-onnx could not start a pass");
        const auto freeStream = qScopeGuard([&] { sherpa.destroyStream(stream); });
        sherpa.acceptWaveform(stream, 16000, samples.data(), std::int32_t(samples.size()));
        sherpa.decode(recognizer, stream);
        const char* json = sherpa.resultJson(stream);
        const QByteArray text(json);
        sherpa.destroyJson(json);
        return resultOf(text);
    }

private:
    // Half a second at 16 kHz.
    static constexpr std::size_t silentSamples = 8000;
    const void* recognizer = nullptr;
};

// The model run by the library in a child process, so that whatever the library does with it
// cannot end, exhaust or hang this one. Its files are checked here first, which gives the reason
// for a refusal without starting a child.
class ModelsApart : public Models {
public:
    explicit ModelsApart(const QString& folder) : process((check(folder), folder)) {}

    QJsonObject decode(const std::vector<float>& samples) override {
        return process.decode(samples);
    }

private:
    ModelProcess process;
};

class State : public SpeechRecognition::DecoderState {};

// Word pieces start a word with U+2581, and a piece that holds the mark further in starts a word
// there too; a word's time runs from its first piece's start to its last piece's end, and its
// confidence is the mean probability of its pieces.
std::vector<SpeechRecognition::TokenTiming> words(const QJsonObject& result) {
    const auto tokens = result.value("tokens").toArray();
    const auto starts = result.value("timestamps").toArray();
    const auto durations = result.value("durations").toArray();
    const auto logProbabilities = result.value("ys_log_probs").toArray();
    std::vector<SpeechRecognition::TokenTiming> made;
    int pieces = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QStringList parts = tokens[i].toString().split(QChar(0x2581));
        const double start = starts.at(i).toDouble();
        const double end = start + durations.at(i).toDouble();
        const float probability = float(std::exp(logProbabilities.at(i).toDouble(-INFINITY)));
        for (qsizetype part = 0; part < parts.size(); ++part) {
            // A piece that begins with the mark adds nothing to the word before it.
            if (part == 0 && parts.size() > 1 && parts[0].isEmpty())
                continue;
            const QString& piece = parts[part];
            if (part > 0 || piece.startsWith(' ') || made.empty()) {
                if (!made.empty())
                    made.back().confidence /= float(pieces);
                made.push_back({piece.trimmed(), start, end, probability});
                pieces = 1;
                continue;
            }
            made.back().token += piece;
            made.back().endTime = std::max(made.back().endTime, end);
            made.back().confidence += probability;
            ++pieces;
        }
    }
    if (!made.empty())
        made.back().confidence /= float(pieces);
    for (auto& word : made)
        word.token = TransducerAnswer::asText(word.token);
    return made;
}

class Recognizer : public SpeechRecognition::Recognizer {
public:
    void initialize(std::shared_ptr<SpeechRecognition::Models> given) override {
        models = std::dynamic_pointer_cast<Models>(given);
        if (!models)
            throw Error("the model set is not the transducer's");
    }

    std::unique_ptr<SpeechRecognition::DecoderState> makeDecoderState(int) override {
        return std::make_unique<State>();
    }

    SpeechRecognition::Transcription transcribe(const std::vector<float>& samples,
                                                SpeechRecognition::DecoderState&,
                                                std::optional<QString>) override {
        if (!models)
            throw Error("the recogniser has no model");
        return transcription(models->decode(samples));
    }

    void cleanup() override { models.reset(); }

private:
    static SpeechRecognition::Transcription transcription(const QJsonObject& result) {
        SpeechRecognition::Transcription heard;
        heard.text = TransducerAnswer::textOf(result);
        heard.tokenTimings = words(result);
        double confidence = 0;
        for (const auto& word : *heard.tokenTimings)
            confidence += word.confidence;
        heard.confidence = heard.tokenTimings->empty()
                               ? 0.0f
                               : float(confidence / double(heard.tokenTimings->size()));
        return heard;
    }

    std::shared_ptr<Models> models;
};

} // namespace

const QStringList& files() {
    return modelFiles(ModelKind::transducer);
}

QString defaultFolder() {
    return defaultModelFolder(ModelKind::transducer);
}

bool present(const QString& folder) {
    return speechModels().modelsExist(ModelKind::transducer, folder);
}

int threads() {
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
}

std::shared_ptr<SpeechRecognition::Models> loadModels(const QString& folder) {
    return std::make_shared<ModelsApart>(folder);
}

std::shared_ptr<SpeechRecognition::Models> loadHere(const QString& folder, int threads) {
    return std::make_shared<ModelsHere>(folder, threads);
}

int trialLoad(const QString& folder) {
    return ModelProcess::serve(folder, [](const QString& tried) -> ModelProcess::Pass {
        auto models = std::make_shared<ModelsHere>(tried, threads());
        return [models](const std::vector<float>& samples) {
            return models->decode(samples);
        };
    });
}

bool isTransducer(const SpeechRecognition::Models& models) {
    return dynamic_cast<const Models*>(&models) != nullptr;
}

std::shared_ptr<SpeechRecognition::Recognizer> makeRecognizer() {
    return std::make_shared<Recognizer>();
}

} // namespace Speech::Linux::SherpaTransducer
