#include "Speech/Linux/PocketsphinxSpeech.h"

#include "Speech/ClipParts.h"
#include "Speech/Linux/BoundedChild.h"
#include "Speech/Linux/ModelLock.h"
#include "Speech/Linux/PocketsphinxBooster.h"
#include "Speech/Linux/PocketsphinxLog.h"
#include "Speech/Linux/PocketsphinxModelCheck.h"
#include "Speech/Linux/RecognizerWordList.h"
#include "Speech/Linux/SherpaSileroVad.h"
#include "Speech/Linux/SherpaTransducer.h"
#include "Speech/SpeechModels.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <cmn.h>
#include <fe.h>
#include <feat.h>
#include <future>
#include <malloc.h>
#include <pocketsphinx.h>
#include <span>

namespace Speech::Linux {

namespace {

using Error = SpeechRecognition::Error;

// Pocketsphinx measures time in frames of 10 ms.
constexpr double secondsPerFrame = 0.01;

struct ModelFiles {
    QString acoustic;
    QString language;
    QString dictionary;
};

ModelFiles filesIn(const QString& folder) {
    return {folder + "/en-us", folder + "/en-us.lm.bin", folder + "/cmudict-en-us.dict"};
}

void requireFiles(const ModelFiles& files) {
    if (!QFileInfo(files.acoustic + "/mdef").isFile())
        throw Error("no acoustic model in " + files.acoustic);
    for (const QString& file : {files.language, files.dictionary})
        if (!QFileInfo(file).isFile())
            throw Error("missing model file " + file);
    PocketsphinxModelCheck::checkAcousticModel(files.acoustic);
}

// Every result in order, once all have finished: an error leaves only then, so no work is left
// running on what the caller owns.
template <class T> std::vector<T> allOf(std::vector<std::future<T>>& pending) {
    std::vector<T> results;
    std::exception_ptr failure;
    for (auto& result : pending) {
        try {
            results.push_back(result.get());
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return results;
}

using Config = std::unique_ptr<cmd_ln_t, decltype(&cmd_ln_free_r)>;

// The front end's own silence removal would drop frames and shift every word's time. Fewer
// Gaussians per frame, caps on active models and words, no second flat pass and a short
// phone-loop lookahead that prunes words the next frames rule out keep decoding near a tenth of
// real time with the same word error rate on clean and noisy test speech; a longer lookahead
// loses words in noise.
Config decoderConfig(const QByteArray& acoustic) {
    Config config(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(),
                              "-remove_silence", "no", "-topn", "3", "-maxhmmpf", "2500",
                              "-fwdflat", "no", "-maxwpf", "10", "-pl_window", "5", nullptr),
                  &cmd_ln_free_r);
    if (!config)
        throw Error("the recogniser's configuration was refused");
    return config;
}

// Read as the decoder itself would read it, with a log base like its own; nothing when it
// cannot be read.
ngram_model_t* readLanguageModel(const QByteArray& path, cmd_ln_t* config) {
    logmath_t* logBase = logmath_init(cmd_ln_float_r(config, "-logbase"), 0, FALSE);
    ngram_model_t* model = ngram_model_read(config, path.constData(), NGRAM_AUTO, logBase);
    logmath_free(logBase);
    return model;
}

ps_decoder_t* initialized(cmd_ln_t* config, const QString& words) {
    cmd_ln_set_str_r(config, "-dict", words.toUtf8().constData());
    return ps_init(config);
}

// One decoder: acoustic model, language model and dictionary.
class Decoder {
public:
    explicit Decoder(const ModelFiles& files)
        : config(decoderConfig(files.acoustic.toUtf8())),
          // The decoder writes to its configuration while it loads, so the language model
          // read beside it has one of its own.
          languageConfig(decoderConfig(files.acoustic.toUtf8())) {
        const QByteArray language = files.language.toUtf8();
        const QString kept = RecognizerWordList::keptPath(files.language, files.dictionary);
        ngram_model_t* model = nullptr;
        if (QFileInfo(kept).isFile()) {
            auto reading = std::async(std::launch::async, [&] {
                return readLanguageModel(language, languageConfig.get());
            });
            decoder = initialized(config.get(), kept);
            model = reading.get();
        } else {
            model = readLanguageModel(language, languageConfig.get());
        }
        auto freeDecoder = qScopeGuard([this] {
            if (decoder)
                ps_free(decoder);
        });
        if (!model)
            throw Error("the recogniser could not load its language model");
        auto freeModel = qScopeGuard([model] { ngram_model_free(model); });
        if (!decoder) {
            const auto written = RecognizerWordList::write(model, files.language, files.dictionary);
            decoder = initialized(config.get(), written.path);
        }
        if (!decoder)
            throw Error("the recogniser could not load its model");
        if (ps_set_lm(decoder, "words", model) < 0 || ps_set_search(decoder, "words") < 0)
            throw Error("the recogniser could not load its language model");
        freeDecoder.dismiss();
    }
    ~Decoder() { ps_free(decoder); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    Config config;
    Config languageConfig;
    ps_decoder_t* decoder = nullptr;
};

// The loaded decoders, made side by side too.
class PocketsphinxModels : public SpeechRecognition::Models {
public:
    PocketsphinxModels(const ModelFiles& files, int count) {
        silencePocketsphinxLog();
        std::vector<std::future<std::unique_ptr<Decoder>>> made;
        for (int k = 0; k < count; ++k)
            made.push_back(std::async(std::launch::async,
                                      [files] { return std::make_unique<Decoder>(files); }));
        decoders = allOf(made);
        // Each decoder loads on a thread of its own, whose memory pool keeps what the loading
        // freed; hand it back rather than hold it for the life of the app.
        malloc_trim(0);
    }

    SpeechRecognition::ModelVersion version() const override {
        return SpeechRecognition::ModelVersion::v2;
    }
    QString name() const override { return "pocketsphinx (en-us)"; }

    std::vector<std::unique_ptr<Decoder>> decoders;
};

class PocketsphinxState : public SpeechRecognition::DecoderState {};

// A part of a clip is decoded with a cepstral mean given to it, which the front end applies only
// in its live mode; the decoder's own mode comes back afterwards.
class CmnKind {
public:
    CmnKind(feat_t* features, cmn_type_t kind) : features(features), kept(features->cmn) {
        features->cmn = kind;
    }
    ~CmnKind() { features->cmn = kept; }
    CmnKind(const CmnKind&) = delete;
    CmnKind& operator=(const CmnKind&) = delete;

private:
    feat_t* features;
    cmn_type_t kept;
};

// Silence after a part that is not the clip's last, 0.1 s.
constexpr std::size_t partEnding = 1600;

// The mean of the clip's cepstra, worked out by the decoder's front end between utterances.
std::vector<mfcc_t> cepstralMean(ps_decoder_t* decoder, std::span<const std::int16_t> pcm) {
    fe_t* frontEnd = ps_get_fe(decoder);
    const auto width = std::size_t(fe_get_output_size(frontEnd));
    constexpr std::size_t block = 256;
    std::vector<mfcc_t> cepstra(block * width);
    std::vector<mfcc_t*> rows(block);
    for (std::size_t row = 0; row < block; ++row)
        rows[row] = cepstra.data() + row * width;
    std::vector<double> sum(width, 0);
    std::size_t frames = 0;
    const auto add = [&](int32 count) {
        for (int32 row = 0; row < count; ++row)
            for (std::size_t i = 0; i < width; ++i)
                sum[i] += MFCC2FLOAT(rows[std::size_t(row)][i]);
        frames += std::size_t(count);
    };
    fe_start_utt(frontEnd);
    const std::int16_t* next = pcm.data();
    std::size_t left = pcm.size();
    for (int32 made = int32(block); left > 0 && made > 0;) {
        made = int32(block);
        if (fe_process_frames(frontEnd, &next, &left, rows.data(), &made, nullptr) < 0)
            throw Error("the recogniser's front end failed on the samples");
        add(made);
    }
    int32 last = 0;
    fe_end_utt(frontEnd, rows.front(), &last);
    add(last);
    std::vector<mfcc_t> mean(width);
    for (std::size_t i = 0; i < width; ++i)
        mean[i] = FLOAT2MFCC(frames ? sum[i] / double(frames) : 0.0);
    return mean;
}

// Dictionary words carry their pronunciation's number ("read(2)"); fillers are bracketed.
std::optional<QString> spokenWord(const char* word) {
    const QString text = QString::fromUtf8(word);
    if (text.startsWith('<') || text.startsWith('['))
        return std::nullopt;
    const auto variant = text.indexOf('(');
    return variant > 0 ? text.left(variant) : text;
}

std::vector<std::int16_t> toPcm16(std::span<const float> samples) {
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float sample) {
        return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    });
    return pcm;
}

// Samples of an utterance decoded as they come, a second at a time: handed more at once, the
// decoder's live mode drops the words past its feature buffer, some seconds in.
void feed(ps_decoder_t* decoder, std::span<const std::int16_t> pcm) {
    constexpr std::size_t second = 16000;
    for (std::size_t at = 0; at < pcm.size(); at += second) {
        const auto piece = pcm.subspan(at, std::min(second, pcm.size() - at));
        if (ps_process_raw(decoder, piece.data(), piece.size(), FALSE, FALSE) < 0)
            throw Error("the recogniser failed on the samples");
    }
}

class PocketsphinxRecognizer : public SpeechRecognition::Recognizer {
public:
    void initialize(std::shared_ptr<SpeechRecognition::Models> given) override {
        models = std::dynamic_pointer_cast<PocketsphinxModels>(given);
        if (!models)
            throw Error("the model set is not pocketsphinx's");
    }

    std::unique_ptr<SpeechRecognition::DecoderState> makeDecoderState(int) override {
        return std::make_unique<PocketsphinxState>();
    }

    ~PocketsphinxRecognizer() override { dropOpening(); }

    SpeechRecognition::Transcription transcribe(const std::vector<float>& samples,
                                                SpeechRecognition::DecoderState&,
                                                std::optional<QString>) override {
        if (!models)
            throw Error("the recogniser has no model");
        const auto pcm = toPcm16(std::span(samples.data(), ClipParts::heardLength(samples)));
        const auto parts =
            ClipParts::split(std::span(samples.data(), pcm.size()), int(models->decoders.size()));
        ps_decoder_t* first = models->decoders.front()->decoder;
        if (parts.size() > 1)
            dropOpening();
        else if (continueOpening(pcm))
            return transcription(hypothesis(first), heardWords(first));
        if (parts.size() == 1) {
            auto words = decode(first, pcm);
            return transcription(hypothesis(first), std::move(words));
        }
        const auto mean = cepstralMean(first, pcm);
        std::vector<std::future<std::vector<ClipParts::Word>>> decoding;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            ps_decoder_t* decoder = models->decoders[k]->decoder;
            std::vector<std::int16_t> part(pcm.begin() + std::ptrdiff_t(parts[k].begin),
                                           pcm.begin() + std::ptrdiff_t(parts[k].end));
            // A part that stops inside speech gets a moment of silence to end its last word in;
            // without it a noisy part may find no way to end and give no words at all.
            if (k + 1 < parts.size())
                part.resize(part.size() + partEnding);
            decoding.push_back(std::async(
                k == 0 ? std::launch::deferred : std::launch::async,
                [decoder, part = std::move(part), mean] { return decode(decoder, part, mean); }));
        }
        auto words = ClipParts::join(parts, allOf(decoding));
        QStringList text;
        for (const auto& word : words)
            text << word.text;
        return transcription(text.join(' '), std::move(words));
    }

    void cleanup() override {
        dropOpening();
        models.reset();
    }

    // Decodes the opening on the first decoder while the rest of the clip is still being
    // recorded. Only a clip heard in one pass: parts are decoded side by side from their start.
    // A longer opening of the same clip carries on from what was heard, so a long dictation is
    // mostly decoded by the time the key comes up.
    void hearOpening(const std::vector<float>& samples) override {
        if (!models || samples.empty() ||
            ClipParts::split(samples, int(models->decoders.size())).size() != 1) {
            dropOpening();
            return;
        }
        ps_decoder_t* decoder = models->decoders.front()->decoder;
        // The decoding owns its samples too: the opening may be handed on while it runs. Of
        // digital silence at its end it hears what it would hear of the clip's.
        const auto pcm = std::make_shared<const std::vector<std::int16_t>>(
            toPcm16(std::span(samples.data(), ClipParts::heardLength(samples))));
        // A shorter opening of the same clip brings nothing new.
        if (opening && startsWith(*opening->pcm, *pcm))
            return;
        if (opening && startsWith(*pcm, *opening->pcm)) {
            std::vector<std::int16_t> rest(pcm->begin() + std::ptrdiff_t(opening->pcm->size()),
                                           pcm->end());
            opening->pcm = pcm;
            opening->fed =
                std::async(std::launch::async, [decoder, rest = std::move(rest),
                                                before = std::move(opening->fed)]() mutable {
                    before.get();
                    feed(decoder, rest);
                });
            return;
        }
        dropOpening();
        opening.emplace(pcm, ps_get_feat(decoder)->cmn);
        opening->fed = std::async(std::launch::async, [decoder, pcm] {
            // The mean takes in the silence the clip will end with, as the clip's own would.
            std::vector<std::int16_t> ended(*pcm);
            ended.resize(pcm->size() + ClipParts::quietEnding);
            const auto mean = cepstralMean(decoder, ended);
            ps_get_feat(decoder)->cmn = CMN_LIVE;
            if (ps_start_stream(decoder) < 0 || ps_start_utt(decoder) < 0)
                throw Error("the recogniser could not start");
            cmn_live_set(ps_get_feat(decoder)->cmn_struct, mean.data());
            feed(decoder, *pcm);
        });
    }

private:
    // A clip's opening being decoded ahead of the clip, and the normalisation the first decoder
    // goes back to afterwards.
    struct Opening {
        Opening(std::shared_ptr<const std::vector<std::int16_t>> pcm, cmn_type_t kept)
            : pcm(std::move(pcm)), kept(kept) {}
        std::shared_ptr<const std::vector<std::int16_t>> pcm;
        cmn_type_t kept;
        std::future<void> fed;
    };

    // Whether the clip begins with the opening heard ahead; then its decoder has the rest and
    // has ended the utterance.
    bool continueOpening(std::span<const std::int16_t> pcm) {
        if (!opening)
            return false;
        Opening early = std::move(*opening);
        opening.reset();
        ps_decoder_t* decoder = models->decoders.front()->decoder;
        feat_t* features = ps_get_feat(decoder);
        const auto restore = qScopeGuard([&] { features->cmn = early.kept; });
        bool started = true;
        try {
            early.fed.get();
        } catch (const Error&) {
            started = false;
        }
        const auto& heard = *early.pcm;
        const bool continues = started && startsWith(pcm, heard);
        const auto rest = pcm.subspan(continues ? heard.size() : pcm.size());
        bool fed = continues;
        try {
            if (continues)
                feed(decoder, rest);
        } catch (const Error&) {
            fed = false;
        }
        const bool ended = ps_end_utt(decoder) >= 0;
        return fed && ended;
    }

    static bool startsWith(std::span<const std::int16_t> pcm,
                           std::span<const std::int16_t> opening) {
        return pcm.size() >= opening.size() &&
               std::equal(opening.begin(), opening.end(), pcm.begin());
    }

    // Leaves the first decoder as it was before an opening was heard.
    void dropOpening() {
        if (!opening)
            return;
        Opening early = std::move(*opening);
        opening.reset();
        try {
            early.fed.get();
            ps_end_utt(models->decoders.front()->decoder);
        } catch (const Error&) {
        }
        ps_get_feat(models->decoders.front()->decoder)->cmn = early.kept;
    }

    static QString hypothesis(ps_decoder_t* decoder) {
        int32 score = 0;
        const char* text = ps_get_hyp(decoder, &score);
        return text ? QString::fromUtf8(text) : QString();
    }

    // With a cepstral mean, the part is normalised by the whole clip's mean, as one pass over
    // the clip would normalise it, rather than by its own.
    static std::vector<ClipParts::Word> decode(ps_decoder_t* decoder,
                                               std::span<const std::int16_t> pcm,
                                               std::optional<std::vector<mfcc_t>> mean = {}) {
        feat_t* features = ps_get_feat(decoder);
        const CmnKind kind(features, mean ? CMN_LIVE : features->cmn);
        // Word times count from the start of the stream, which an utterance fed in pieces
        // moves on.
        if (ps_start_stream(decoder) < 0 || ps_start_utt(decoder) < 0)
            throw Error("the recogniser could not start");
        if (mean)
            cmn_live_set(features->cmn_struct, mean->data());
        const int processed = ps_process_raw(decoder, pcm.data(), pcm.size(), FALSE, TRUE);
        if (ps_end_utt(decoder) < 0 || processed < 0)
            throw Error("the recogniser failed on the samples");
        return heardWords(decoder);
    }

    // The words of the utterance the decoder ended last.
    static std::vector<ClipParts::Word> heardWords(ps_decoder_t* decoder) {
        logmath_t* logmath = ps_get_logmath(decoder);
        std::vector<ClipParts::Word> words;
        for (ps_seg_t* segment = ps_seg_iter(decoder); segment; segment = ps_seg_next(segment)) {
            const auto word = spokenWord(ps_seg_word(segment));
            if (!word)
                continue;
            int start = 0;
            int end = 0;
            ps_seg_frames(segment, &start, &end);
            int32 acoustic = 0, language = 0, backoff = 0;
            const auto posterior = static_cast<float>(std::clamp(
                logmath_exp(logmath, ps_seg_prob(segment, &acoustic, &language, &backoff)), 0.0,
                1.0));
            words.push_back(
                {*word, start * secondsPerFrame, (end + 1) * secondsPerFrame, posterior});
        }
        return words;
    }

    static SpeechRecognition::Transcription transcription(QString text,
                                                          std::vector<ClipParts::Word> words) {
        SpeechRecognition::Transcription heard;
        heard.text = std::move(text);
        std::vector<SpeechRecognition::TokenTiming> timings;
        double posteriors = 0;
        for (auto& word : words) {
            posteriors += word.posterior;
            timings.push_back({std::move(word.text), word.start, word.end, word.posterior});
        }
        // The mean of the words' posteriors: the whole hypothesis's posterior falls with every
        // word and would make long sentences look unsure.
        heard.confidence = timings.empty() ? 0.0f : static_cast<float>(posteriors / timings.size());
        heard.tokenTimings = std::move(timings);
        return heard;
    }

    std::shared_ptr<PocketsphinxModels> models;
    // Declared after the models: it is dropped first, while its decoder is still there.
    std::optional<Opening> opening;
};

// The recogniser of whichever model set it is given.
class ChosenRecognizer : public SpeechRecognition::Recognizer {
public:
    void initialize(std::shared_ptr<SpeechRecognition::Models> models) override {
        if (!models)
            throw Error("the recogniser has no model");
        chosen = SherpaTransducer::isTransducer(*models)
                     ? SherpaTransducer::makeRecognizer()
                     : std::make_shared<PocketsphinxRecognizer>();
        chosen->initialize(std::move(models));
    }
    std::unique_ptr<SpeechRecognition::DecoderState> makeDecoderState(int layers) override {
        return ready().makeDecoderState(layers);
    }
    SpeechRecognition::Transcription transcribe(const std::vector<float>& samples,
                                                SpeechRecognition::DecoderState& state,
                                                std::optional<QString> language) override {
        return ready().transcribe(samples, state, std::move(language));
    }
    void cleanup() override {
        if (chosen)
            chosen->cleanup();
    }
    void hearOpening(const std::vector<float>& samples) override {
        if (chosen)
            chosen->hearOpening(samples);
    }

private:
    SpeechRecognition::Recognizer& ready() {
        if (!chosen)
            throw Error("the recogniser has no model");
        return *chosen;
    }

    std::shared_ptr<SpeechRecognition::Recognizer> chosen;
};

} // namespace

PocketsphinxSpeech::PocketsphinxSpeech(int decoders) : decoders(std::max(decoders, 1)) {}

// The store's presence check: every file there, each of the size its listing gave.
std::optional<QString> PocketsphinxSpeech::transducerModel() {
    const QString folder = defaultModelFolder(ModelKind::transducer);
    return speechModels().modelsExist(ModelKind::transducer, folder) ? std::optional(folder)
                                                                     : std::nullopt;
}

std::shared_ptr<SpeechRecognition::Models> PocketsphinxSpeech::loadModels(const QString& folder,
                                                                          ModelVersion) {
    if (SherpaTransducer::present(folder))
        return SherpaTransducer::loadModels(folder);
    const auto files = filesIn(folder);
    requireFiles(files);
    return std::make_shared<PocketsphinxModels>(files, decoders);
}

void PocketsphinxSpeech::stopForQuit() {
    BoundedChild::stopAll();
    ModelLock::stopWaits();
}

std::shared_ptr<SpeechRecognition::Recognizer> PocketsphinxSpeech::makeRecognizer() {
    return std::make_shared<ChosenRecognizer>();
}

std::shared_ptr<SpeechRecognition::VoiceActivityDetector>
PocketsphinxSpeech::makeVoiceActivityDetector() {
    return std::make_shared<SherpaSileroVad>();
}

QString PocketsphinxSpeech::keywordSpotterFolder() {
    return defaultModelFolder(ModelKind::keywordSpotter);
}

bool PocketsphinxSpeech::keywordSpotterPresent(const QString& folder) {
    const auto& files = modelFiles(ModelKind::keywordSpotter);
    return std::all_of(files.begin(), files.end(), [&](const QString& file) {
        return QFileInfo(folder + "/" + file).isFile();
    });
}

std::shared_ptr<SpeechRecognition::KeywordSpotterModels>
PocketsphinxSpeech::loadKeywordSpotterModels(const QString& folder) {
    return PocketsphinxBooster::loadModels(folder);
}

std::shared_ptr<SpeechRecognition::Tokenizer>
PocketsphinxSpeech::loadTokenizer(const QString& folder) {
    return PocketsphinxBooster::loadTokenizer(PocketsphinxBooster::loadModels(folder));
}

std::shared_ptr<SpeechRecognition::KeywordSpotter>
PocketsphinxSpeech::makeKeywordSpotter(std::shared_ptr<KeywordSpotterModels> models, int) {
    return PocketsphinxBooster::makeSpotter(std::move(models));
}

std::shared_ptr<SpeechRecognition::Rescorer>
PocketsphinxSpeech::makeRescorer(std::shared_ptr<KeywordSpotter> spotter,
                                 const VocabularyContext& context, const RescorerConfig&,
                                 const QString&) {
    return PocketsphinxBooster::makeRescorer(std::move(spotter), context);
}

} // namespace Speech::Linux
