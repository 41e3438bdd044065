/*
 * Turns whole clips into text with sherpa-onnx's online recogniser. Loading first checks the model
 * files against each other, then builds one recogniser that is kept for the object's life. Each
 * transcription opens a stream of its own on that recogniser, feeds it audio while decoding
 * whatever is ready, closes the input and reads the text from the JSON result. The library's
 * functions are reached through a table bound once, on first use.
 */
#include "Speech/Linux/SherpaStreamingTransducer.h"

#include "Speech/Linux/OnnxModelFile.h"
#include "Speech/Linux/SherpaLibrary.h"
#include "Speech/Linux/SherpaTransducer.h"
#include "Speech/SpeechModels.h"
#include "Speech/SpeechRecognition.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdint>

namespace Speech::Linux {

namespace {

using Error = SpeechRecognition::Error;

// The online recogniser's configuration as the library's C interface lays it out. Only the
// transducer, the tokens and the run settings are filled in; everything else stays empty.
extern "C" {
// As these structs cross the C interface, members may not be reordered, dropped or retyped, even
// those that are never set: each one fixes the offsets of those after it.
struct OnlineTransducerConfig {
    const char* encoder;
    const char* decoder;
    const char* joiner;
};
struct TwoFiles {
    const char* first;
    const char* second;
};
struct OneFile {
    const char* model;
};
struct OnlineModelConfig {
    OnlineTransducerConfig transducer;
    TwoFiles paraformer;
    OneFile zipformer2Ctc;
    const char* tokens;
    std::int32_t numThreads;
    const char* provider;
    std::int32_t debug;
    const char* modelType;
    const char* modelingUnit;
    const char* bpeVocab;
    const char* tokensBuffer;
    std::int32_t tokensBufferSize;
    OneFile nemoCtc;
    OneFile toneCtc;
};
struct FeatureConfig {
    std::int32_t sampleRate;
    std::int32_t featureDim;
};
struct CtcFstDecoderConfig {
    const char* graph;
    std::int32_t maxActive;
};
struct HomophoneConfig {
    const char* files[3];
};
struct OnlineRecognizerConfig {
    FeatureConfig features;
    OnlineModelConfig model;
    const char* decodingMethod;
    std::int32_t maxActivePaths;
    std::int32_t enableEndpoint;
    float rule1MinTrailingSilence;
    float rule2MinTrailingSilence;
    float rule3MinUtteranceLength;
    const char* hotwordsFile;
    float hotwordsScore;
    CtcFstDecoderConfig ctcFstDecoder;
    const char* ruleFsts;
    const char* ruleFars;
    float blankPenalty;
    const char* hotwordsBuffer;
    std::int32_t hotwordsBufferSize;
    HomophoneConfig homophones;
};
}
// With 8-byte pointers this is 8 bytes for the features, 136 for the model and 128 for the rest,
// padding included. The check catches a missing or resized member, but not two members of equal
// size that have been swapped.
static_assert(sizeof(OnlineRecognizerConfig) == 272, "the 1.13.8 layout");

// Signatures are not checked when an address is bound, so each must agree with the library's
// declaration. A failed binding leaves its message in `failure`, which SherpaLibrary::calls throws
// on every use.
struct Library {
    const void* (*create)(const OnlineRecognizerConfig*) = nullptr;
    void (*destroy)(const void*) = nullptr;
    const void* (*createStream)(const void*) = nullptr;
    void (*destroyStream)(const void*) = nullptr;
    void (*acceptWaveform)(const void*, std::int32_t, const float*, std::int32_t) = nullptr;
    void (*inputFinished)(const void*) = nullptr;
    std::int32_t (*isReady)(const void*, const void*) = nullptr;
    void (*decode)(const void*, const void*) = nullptr;
    const char* (*resultJson)(const void*, const void*) = nullptr;
    void (*destroyJson)(const char*) = nullptr;
    QString failure;
};

Library open() {
    Library library;
    SherpaLibrary::bind("SherpaOnnxCreateOnlineRecognizer", library.create);
    SherpaLibrary::bind("SherpaOnnxDestroyOnlineRecognizer", library.destroy);
    SherpaLibrary::bind("SherpaOnnxCreateOnlineStream", library.createStream);
    SherpaLibrary::bind("SherpaOnnxDestroyOnlineStream", library.destroyStream);
    SherpaLibrary::bind("SherpaOnnxOnlineStreamAcceptWaveform", library.acceptWaveform);
    SherpaLibrary::bind("SherpaOnnxOnlineStreamInputFinished", library.inputFinished);
    SherpaLibrary::bind("SherpaOnnxIsOnlineStreamReady", library.isReady);
    SherpaLibrary::bind("SherpaOnnxDecodeOnlineStream", library.decode);
    SherpaLibrary::bind("SherpaOnnxGetOnlineStreamResultAsJson", library.resultJson);
    SherpaLibrary::bind("SherpaOnnxDestroyOnlineStreamResultJson", library.destroyJson);
    return library;
}

const Library& library() {
    return SherpaLibrary::calls(open);
}

constexpr int sampleRate = 16000;
// 1600 samples.
constexpr std::size_t chunk = sampleRate / 10;
// Silence after the clip: the encoder sees the last words only once a whole chunk with some
// right context follows them.
constexpr std::size_t tailPadding = sampleRate * 66 / 100;

// The number of tokens, after checking that tokens.txt names each with its line's number and
// starts with the blank token, as the library expects.
int tokenCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error("cannot read " + path);
    int count = 0;
    QByteArray first;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // The number follows the last space, so a token may itself contain spaces.
        const auto space = line.lastIndexOf(' ');
        bool number = false;
        // The first token must carry 0, the next 1, and so on. toInt gives 0 for text that is no
        // number, which would pass on the first line, hence the separate flag. A `space` of 0 or
        // less means that the token or the separator is missing.
        if (space <= 0 || line.mid(space + 1).toInt(&number) != count || !number)
            throw Error("tokens.txt is damaged at line " + QString::number(count + 1));
        if (count == 0)
            first = line.left(space);
        ++count;
    }
    // A file without any tokens ends up here too, as `first` is then still empty.
    if (first != "<blk>")
        throw Error("tokens.txt does not start with the blank token");
    return count;
}

// A list of positive numbers, one per encoder stack, all lists as long as the first.
void requireNumbers(const QHash<QByteArray, QByteArray>& metadata, const QString& part,
                    const char* key, qsizetype stacks) {
    // A missing key splits into one empty value, which is no number; a `stacks` of 0 would accept
    // a list of any length.
    const auto values = metadata.value(key).split(',');
    const bool numbers = std::all_of(values.begin(), values.end(), [](const QByteArray& value) {
        bool number = false;
        return value.trimmed().toInt(&number) > 0 && number;
    });
    if (!metadata.contains(key) || !numbers || (stacks > 0 && values.size() != stacks))
        throw Error("the " + part + " lacks its " + key);
}

// What the library reads of the files, where a fault would end the process.
void check(const QString& folder) {
    // The list is used by position: encoder, decoder, joiner, tokens. A change to its order must
    // be followed here and in the constructor below.
    const auto& files = modelFiles(ModelKind::streamingTransducer);
    // A file that does not exist has size 0, so this catches missing and empty files alike.
    for (const QString& name : files)
        if (QFileInfo(folder + "/" + name).size() <= 0)
            throw Error("missing model file " + folder + "/" + name);
    const int tokens = tokenCount(folder + "/tokens.txt");
    const auto encoder = OnnxModelFile::metadata(folder + "/" + files[0]);
    // The length of encoder_dims sets the number of stacks: "192,256,384" makes it 3, and each of
    // the other per-stack lists must then hold three numbers.
    const qsizetype stacks = encoder.value("encoder_dims").split(',').size();
    for (const char* key : {"encoder_dims", "query_head_dims", "value_head_dims", "num_heads",
                            "num_encoder_layers", "cnn_module_kernels", "left_context_len"})
        requireNumbers(encoder, "encoder", key, stacks);
    // These are single values, so a list of two or more is refused.
    for (const char* key : {"T", "decode_chunk_len"})
        requireNumbers(encoder, "encoder", key, 1);
    const auto decoder = OnnxModelFile::metadata(folder + "/" + files[1]);
    for (const char* key : {"vocab_size", "context_size"})
        requireNumbers(decoder, "decoder", key, 1);
    // The count includes the blank token, and so must vocab_size: 500 lines in tokens.txt need a
    // vocab_size of 500.
    if (decoder.value("vocab_size").toInt() != tokens)
        throw Error("tokens.txt does not match the decoder's vocabulary");
    OnnxModelFile::metadata(folder + "/" + files[2]);
}

// Owns the library's recogniser. What is heard in a clip lives in the stream made for it, so
// nothing carries over from one clip to the next.
class OnlineRecognizer : public StreamingRecognition::Recognizer {
public:
    explicit OnlineRecognizer(const QString& folder) {
        // This must stay ahead of create(), which may end the process on a faulty file instead of
        // returning null.
        check(folder);
        const auto& sherpa = library();
        const auto& files = modelFiles(ModelKind::streamingTransducer);
        // The configuration takes bare pointers into these four arrays, so they must stay in scope
        // until create() has returned.
        const QByteArray encoder = (folder + "/" + files[0]).toUtf8();
        const QByteArray decoder = (folder + "/" + files[1]).toUtf8();
        const QByteArray joiner = (folder + "/" + files[2]).toUtf8();
        const QByteArray tokens = (folder + "/" + files[3]).toUtf8();
        // Zeroed first, so that every path not set below is null and endpoint detection is off: a
        // pause does not split the clip.
        OnlineRecognizerConfig config{};
        config.features = {sampleRate, 80};
        config.model.transducer = {encoder.constData(), decoder.constData(), joiner.constData()};
        config.model.tokens = tokens.constData();
        config.model.numThreads = SherpaTransducer::threads();
        config.model.provider = "cpu";
        config.model.modelType = "zipformer2";
        config.decodingMethod = "greedy_search";
        recognizer = sherpa.create(&config);
        // Throwing from the constructor means that the destructor does not run, so it never sees a
        // null recogniser.
        if (!recognizer)
            throw Error("sherpa-onnx refused the streaming model in " + folder);
    }
    ~OnlineRecognizer() override { library().destroy(recognizer); }
    OnlineRecognizer(const OnlineRecognizer&) = delete;
    OnlineRecognizer& operator=(const OnlineRecognizer&) = delete;

    QString transcribe(const std::vector<float>& samples) override {
        const auto& sherpa = library();
        const void* stream = sherpa.createStream(recognizer);
        if (!stream)
            throw Error("sherpa-onnx could not start a pass");
        // A clip of 4000 samples goes in as 1600, 1600 and 800. An empty clip skips the loop and
        // is decoded from the silence alone.
        for (std::size_t from = 0; from < samples.size(); from += chunk) {
            const auto length = std::min(chunk, samples.size() - from);
            sherpa.acceptWaveform(stream, sampleRate, samples.data() + from, std::int32_t(length));
            decodeReady(stream);
        }
        // 10560 zeros, or 0.66 s. They must go in before inputFinished, after which the stream
        // takes no more audio.
        const std::vector<float> tail(tailPadding, 0.0f);
        sherpa.acceptWaveform(stream, sampleRate, tail.data(), std::int32_t(tail.size()));
        sherpa.inputFinished(stream);
        // The silence and the end of the input can make further frames ready, so decoding has to
        // run once more before the result is read.
        decodeReady(stream);
        const char* json = sherpa.resultJson(recognizer, stream);
        // The text is parsed into Qt's own objects before the library's string is freed; the
        // result must not be read from `json` after that.
        const auto result = QJsonDocument::fromJson(QByteArray(json)).object();
        sherpa.destroyJson(json);
        sherpa.destroyStream(stream);
        return result.value("text").toString().trimmed();
    }

private:
    // One piece of audio may complete no decoding step or several, so this asks again after each
    // step. decode() may only be called while the stream is ready.
    void decodeReady(const void* stream) const {
        const auto& sherpa = library();
        while (sherpa.isReady(recognizer, stream))
            sherpa.decode(recognizer, stream);
    }

    // Freed once, by the destructor, which is why copying is ruled out.
    const void* recognizer = nullptr;
};

} // namespace

std::shared_ptr<StreamingRecognition::Recognizer>
SherpaStreamingTransducer::load(const QString& folder) {
    return std::make_shared<OnlineRecognizer>(folder);
}

} // namespace Speech::Linux
