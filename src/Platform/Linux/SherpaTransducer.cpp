/*
 * Turns samples into text, timed words and confidences by calling sherpa-onnx through its C
 * interface. loadModels checks the folder's files, fills a configuration struct laid out by hand
 * and has the library create a recogniser, which the Models object owns. A Recognizer must be
 * given that object by initialize before transcribe; each pass then opens its own stream, decodes
 * it and builds words from the JSON result. Nothing is carried from one pass to the next.
 */
#include "Platform/Linux/SherpaTransducer.h"

#include "Platform/Linux/OnnxModelFile.h"
#include "Platform/Linux/SherpaLibrary.h"
#include "Platform/SpeechModels.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>

namespace Platform::Linux::SherpaTransducer {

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
// Padding counts as part of the layout: four pointers take 32 bytes and three 32-bit numbers 12,
// and the 44 are rounded up to 48 to keep pointers aligned.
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
    // An array of five pointers lies in memory just as five pointer fields would, so files that
    // are not filled in need no names.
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
// The library reads each field by its offset, so one that is moved, dropped or widened here can
// shift those after it.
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
// A changed total shows that fields no longer match; two of the same size swapped would still give
// 608, so their order has to be compared by hand when the library's version changes.
static_assert(sizeof(RecognizerConfig) == 608, "the 1.13.8 layout");

// What create, createStream and resultJson return is owned by the caller, who gives it back
// through the matching destroy function.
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
    // C symbols carry no types, so each signature declared in Library has to match the library's
    // own; a mismatch would show only once the function is called.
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

// The number of tokens, after checking that tokens.txt names each with its line's number and
// ends with the blank token.
int tokenCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error("cannot read " + path);
    int count = 0;
    QByteArray last;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // The number follows the last space, so a token that itself holds a space stays whole.
        const auto space = line.lastIndexOf(' ');
        bool number = false;
        // On the first line count is 0, which is also what toInt gives for text that is no number;
        // the flag tells the two apart. A line without a space gives -1 and is refused too.
        if (space <= 0 || line.mid(space + 1).toInt(&number) != count || !number)
            throw Error("tokens.txt is damaged at line " + QString::number(count + 1));
        last = line.left(space);
        ++count;
    }
    // A file without tokens leaves this empty and is refused here.
    if (last != "<blk>")
        throw Error("tokens.txt does not end with the blank token");
    return count;
}

int metadataNumber(const QHash<QByteArray, QByteArray>& metadata, const char* key) {
    bool number = false;
    // A missing key gives an empty value, which toInt refuses as it does other text that is no
    // number. Zero is let through.
    const int value = metadata.value(key).toInt(&number);
    if (!number || value < 0)
        throw Error(QString("the encoder lacks its ") + key);
    return value;
}

void check(const QString& folder) {
    // QFileInfo gives size 0 for a file that does not exist, so missing and empty files are
    // refused alike.
    for (const QString& name : files())
        if (QFileInfo(folder + "/" + name).size() <= 0)
            throw Error("missing model file " + folder + "/" + name);
    // This count includes the blank, which comes last: with a vocab_size of 1024 the file has to
    // hold 1025 tokens, <blk> being number 1024.
    const int tokens = tokenCount(folder + "/tokens.txt");
    const auto encoder = OnnxModelFile::metadata(folder + "/encoder.int8.onnx");
    // The values are dropped: what counts is that each key is there as a number that is not
    // negative.
    for (const char* key : {"subsampling_factor", "pred_rnn_layers", "pred_hidden"})
        metadataNumber(encoder, key);
    // NeMo counts its vocabulary without the blank token.
    if (metadataNumber(encoder, "vocab_size") + 1 != tokens)
        throw Error("tokens.txt does not match the encoder's vocabulary");
    for (const char* name : {"decoder.int8.onnx", "joiner.int8.onnx"})
        OnnxModelFile::metadata(folder + "/" + name);
}

// ---- The model set and the recogniser

class Models : public SpeechRecognition::Models {
public:
    Models(const QString& folder, int threads) {
        check(folder);
        const auto& sherpa = library();
        // The configuration holds bare pointers into these four byte arrays, so they have to live
        // until create returns; temporaries would leave the pointers dangling.
        const QByteArray encoder = (folder + "/encoder.int8.onnx").toUtf8();
        const QByteArray decoder = (folder + "/decoder.int8.onnx").toUtf8();
        const QByteArray joiner = (folder + "/joiner.int8.onnx").toUtf8();
        const QByteArray tokens = (folder + "/tokens.txt").toUtf8();
        // The braces zero the whole struct, so pointers not set below are null and numbers are 0.
        RecognizerConfig config{};
        config.model.transducer = {encoder.constData(), decoder.constData(), joiner.constData()};
        config.model.tokens = tokens.constData();
        config.model.numThreads = threads;
        config.model.provider = "cpu";
        config.model.modelType = "nemo_transducer";
        config.decodingMethod = "greedy_search";
        // When this is null the constructor throws, and a destructor does not run for an object
        // whose constructor threw, so destroy is not called with null.
        recognizer = sherpa.create(&config);
        if (!recognizer)
            throw Error("sherpa-onnx refused the transducer model in " + folder);
    }
    // Each Recognizer shares ownership of its Models, so the library's recogniser outlives the
    // passes that use it.
    ~Models() override { library().destroy(recognizer); }
    Models(const Models&) = delete;
    Models& operator=(const Models&) = delete;

    SpeechRecognition::ModelVersion version() const override {
        return SpeechRecognition::ModelVersion::v2;
    }
    QString name() const override { return "the transducer (parakeet-tdt-0.6b-v2)"; }

    const void* recognizer = nullptr;
};

// Holds nothing: the interface asks for a state, and transcribe does not read it.
class State : public SpeechRecognition::DecoderState {};

// Word pieces start a word with U+2581; a word's time runs from its first piece's start to its
// last piece's end, and its confidence is the mean probability of its pieces.
std::vector<SpeechRecognition::TokenTiming> words(const QJsonObject& result) {
    // The four arrays run in parallel, one entry for each piece. Where one is shorter, at gives an
    // undefined value, which reads as 0 for a time and as minus infinity for a log probability,
    // hence as probability 0.
    const auto tokens = result.value("tokens").toArray();
    const auto starts = result.value("timestamps").toArray();
    const auto durations = result.value("durations").toArray();
    const auto logProbabilities = result.value("ys_log_probs").toArray();
    std::vector<SpeechRecognition::TokenTiming> made;
    // The number of pieces in the word being built, whose confidence holds their sum until the
    // word is complete.
    int pieces = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        QString piece = tokens[i].toString();
        const double start = starts.at(i).toDouble();
        const double end = start + durations.at(i).toDouble();
        const float probability = float(std::exp(logProbabilities.at(i).toDouble(-INFINITY)));
        // The mark has to be looked for before the next line removes it.
        const bool opens = piece.startsWith(QChar(0x2581)) || piece.startsWith(' ');
        piece.remove(QChar(0x2581));
        // The first piece opens a word even without a mark, so back below never meets an empty
        // list. Opening a word completes the one before, whose sum becomes a mean: pieces at 0.9
        // and 0.7 give 1.6 / 2 = 0.8.
        if (opens || made.empty()) {
            if (!made.empty())
                made.back().confidence /= float(pieces);
            made.push_back({piece.trimmed(), start, end, probability});
            pieces = 1;
            continue;
        }
        made.back().token += piece;
        // A piece with a short or absent duration must not pull the word's end back: after an end
        // at 1.4, a piece at 1.3 lasting 0.05 leaves 1.4.
        made.back().endTime = std::max(made.back().endTime, end);
        made.back().confidence += probability;
        ++pieces;
    }
    // No later piece completes the last word, so its mean is taken here.
    if (!made.empty())
        made.back().confidence /= float(pieces);
    return made;
}

class Recognizer : public SpeechRecognition::Recognizer {
public:
    void initialize(std::shared_ptr<SpeechRecognition::Models> given) override {
        // A set of another kind makes the cast null. The member is overwritten before the check,
        // so after a refusal the earlier set is gone too and transcribe throws until initialize
        // succeeds.
        models = std::dynamic_pointer_cast<Models>(given);
        if (!models)
            throw Error("the model set is not the transducer's");
    }

    std::unique_ptr<SpeechRecognition::DecoderState> makeDecoderState(int) override {
        return std::make_unique<State>();
    }

    // The samples have to be taken at 16000 a second, the rate the stream is told. The two unnamed
    // arguments have no effect.
    SpeechRecognition::Transcription transcribe(const std::vector<float>& samples,
                                                SpeechRecognition::DecoderState&,
                                                std::optional<QString>) override {
        if (!models)
            throw Error("the recogniser has no model");
        const auto& sherpa = library();
        const void* stream = sherpa.createStream(models->recognizer);
        if (!stream)
            throw Error("sherpa-onnx could not start a pass");
        sherpa.acceptWaveform(stream, 16000, samples.data(), std::int32_t(samples.size()));
        sherpa.decode(models->recognizer, stream);
        const char* json = sherpa.resultJson(stream);
        // The text is copied and parsed before it is given back, so result depends on neither the
        // text nor the stream.
        const auto result = QJsonDocument::fromJson(QByteArray(json)).object();
        sherpa.destroyJson(json);
        sherpa.destroyStream(stream);
        return transcription(result);
    }

    void cleanup() override { models.reset(); }

private:
    static SpeechRecognition::Transcription transcription(const QJsonObject& result) {
        SpeechRecognition::Transcription heard;
        heard.text = result.value("text").toString().trimmed();
        heard.tokenTimings = words(result);
        // Each word weighs the same however many pieces it has: words at 0.8 and 0.6 give 0.7.
        double confidence = 0;
        for (const auto& word : *heard.tokenTimings)
            confidence += word.confidence;
        // Without words the mean would divide by zero, so the confidence is 0.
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
    // hardware_concurrency may give 0 when the number is unknown, which the lower bound turns into
    // 1. Six threads give 3; sixteen give 8, held to 4.
    return std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
}

std::shared_ptr<SpeechRecognition::Models> loadModels(const QString& folder, int threads) {
    return std::make_shared<Models>(folder, threads);
}

bool isTransducer(const SpeechRecognition::Models& models) {
    // The cast asks for the Models class defined above, the same test initialize makes.
    return dynamic_cast<const Models*>(&models) != nullptr;
}

std::shared_ptr<SpeechRecognition::Recognizer> makeRecognizer() {
    return std::make_shared<Recognizer>();
}

} // namespace Platform::Linux::SherpaTransducer
