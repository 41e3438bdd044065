/*
 * Puts pocketsphinx behind the speech-recognition interface. loadModels checks that the model's
 * files exist and loads them into one decoder; a recogniser takes that model set in initialize,
 * and each transcribe call runs a whole recording through the decoder as one utterance, then reads
 * words, times and confidences back from its segments. Recognisers given the same model set share
 * its decoder, which holds the utterance in progress, so their transcriptions must not overlap.
 * Voice activity and vocabulary work are handed on to other classes.
 */
#include "Platform/Linux/PocketsphinxSpeech.h"

#include "Platform/Linux/PocketsphinxBooster.h"
#include "Platform/Linux/SherpaSileroVad.h"
#include "Platform/SpeechModels.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <pocketsphinx.h>

namespace Platform::Linux {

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

// Run before the decoder is made, because ps_init answers only with null on failure, while this
// error can name what is missing.
void requireFiles(const ModelFiles& files) {
    // The acoustic model is a folder, and its "mdef" file stands for the whole of it; a fault in
    // the folder's other files shows only when ps_init loads them.
    if (!QFileInfo(files.acoustic + "/mdef").isFile())
        throw Error("no acoustic model in " + files.acoustic);
    for (const QString& file : {files.language, files.dictionary})
        if (!QFileInfo(file).isFile())
            throw Error("missing model file " + file);
}

// The loaded decoder: acoustic model, language model and dictionary.
class PocketsphinxModels : public SpeechRecognition::Models {
public:
    explicit PocketsphinxModels(const ModelFiles& files) {
        // These byte arrays are named so that the pointers from constData stay valid through the
        // cmd_ln_init call.
        const QByteArray acoustic = files.acoustic.toUtf8();
        const QByteArray language = files.language.toUtf8();
        const QByteArray dictionary = files.dictionary.toUtf8();
        // The front end's own silence removal would drop frames and shift every word's time.
        // Fewer Gaussians per frame, caps on active models and words, no second flat pass and a
        // short phone-loop lookahead that prunes words the next frames rule out keep decoding
        // near a tenth of real time with the same word error rate on clean and noisy test speech;
        // a longer lookahead loses words in noise.
        config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-lm",
                             language.constData(), "-dict", dictionary.constData(), "-logfn",
                             "/dev/null", "-remove_silence", "no", "-topn", "3", "-maxhmmpf",
                             "2500", "-fwdflat", "no", "-maxwpf", "10", "-pl_window", "5", nullptr);
        if (!config)
            throw Error("the recogniser's configuration was refused");
        decoder = ps_init(config);
        if (!decoder) {
            // The destructor does not run when a constructor throws, so the configuration has to
            // be freed here.
            cmd_ln_free_r(config);
            throw Error("the recogniser could not load its model");
        }
    }
    ~PocketsphinxModels() override {
        ps_free(decoder);
        // The decoder keeps its own reference to the configuration; this gives back the one
        // cmd_ln_init returned.
        cmd_ln_free_r(config);
    }
    PocketsphinxModels(const PocketsphinxModels&) = delete;
    PocketsphinxModels& operator=(const PocketsphinxModels&) = delete;

    SpeechRecognition::ModelVersion version() const override {
        return SpeechRecognition::ModelVersion::v2;
    }

    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
};

// Empty, since what the decoder remembers lives in the shared ps_decoder_t; it exists because the
// interface asks for a state object.
class PocketsphinxState : public SpeechRecognition::DecoderState {};

// Dictionary words carry their pronunciation's number ("read(2)"); fillers are bracketed.
std::optional<QString> spokenWord(const char* word) {
    // "read(2)" gives "read", "<sil>" gives nothing, and a word without a parenthesis is returned
    // whole.
    const QString text = QString::fromUtf8(word);
    if (text.startsWith('<') || text.startsWith('['))
        return std::nullopt;
    const auto variant = text.indexOf('(');
    return variant > 0 ? text.left(variant) : text;
}

// Clamping comes before scaling, as a value beyond the 16-bit range would not survive the cast:
// 1.5 becomes 32767, -1.0 becomes -32767 and 0.5 becomes 16384 after rounding.
std::vector<std::int16_t> toPcm16(const std::vector<float>& samples) {
    std::vector<std::int16_t> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float sample) {
        return static_cast<std::int16_t>(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    });
    return pcm;
}

class PocketsphinxRecognizer : public SpeechRecognition::Recognizer {
public:
    void initialize(std::shared_ptr<SpeechRecognition::Models> given) override {
        // The cast gives null both for another engine's model set and for a null pointer, so
        // either is refused here and not at the first transcription.
        models = std::dynamic_pointer_cast<PocketsphinxModels>(given);
        if (!models)
            throw Error("the model set is not pocketsphinx's");
    }

    std::unique_ptr<SpeechRecognition::DecoderState> makeDecoderState(int) override {
        return std::make_unique<PocketsphinxState>();
    }

    // The decoder state and the optional text are ignored, so nothing the caller passes besides
    // the samples affects the result. After cleanup the models are gone and a call throws until
    // initialize is called again.
    SpeechRecognition::Transcription transcribe(const std::vector<float>& samples,
                                                SpeechRecognition::DecoderState&,
                                                std::optional<QString>) override {
        if (!models)
            throw Error("the recogniser has no model");
        ps_decoder_t* decoder = models->decoder;
        const auto pcm = toPcm16(samples);
        if (ps_start_utt(decoder) < 0)
            throw Error("the recogniser could not start");
        // FALSE keeps the search running as the samples go in, and TRUE says that they are the
        // complete utterance, which lets the features be normalised over all of it.
        const int processed = ps_process_raw(decoder, pcm.data(), pcm.size(), FALSE, TRUE);
        // ps_end_utt is called first, whatever ps_process_raw answered: an utterance left open
        // would make the next ps_start_utt fail on this shared decoder.
        if (ps_end_utt(decoder) < 0 || processed < 0)
            throw Error("the recogniser failed on the samples");
        return result(decoder);
    }

    void cleanup() override { models.reset(); }

private:
    static SpeechRecognition::Transcription result(ps_decoder_t* decoder) {
        SpeechRecognition::Transcription heard;
        int32 score = 0;
        const char* hypothesis = ps_get_hyp(decoder, &score);
        // The hypothesis is null when nothing was recognised, which becomes an empty text.
        heard.text = hypothesis ? QString::fromUtf8(hypothesis) : QString();
        logmath_t* logmath = ps_get_logmath(decoder);
        std::vector<SpeechRecognition::TokenTiming> timings;
        double posteriors = 0;
        // ps_seg_next frees the iterator when it reaches the end, so the loop needs no cleanup as
        // long as it runs to its end; leaving it early would call for ps_seg_free.
        for (ps_seg_t* segment = ps_seg_iter(decoder); segment; segment = ps_seg_next(segment)) {
            const auto word = spokenWord(ps_seg_word(segment));
            if (!word)
                continue;
            int start = 0;
            int end = 0;
            ps_seg_frames(segment, &start, &end);
            int32 acoustic = 0, language = 0, backoff = 0;
            // ps_seg_prob gives a logarithm in the decoder's own base, which logmath_exp turns
            // into a plain probability; the clamp holds it within 0 to 1.
            const float posterior = static_cast<float>(std::clamp(
                logmath_exp(logmath, ps_seg_prob(segment, &acoustic, &language, &backoff)), 0.0,
                1.0));
            posteriors += posterior;
            // The end frame is the word's last one, hence the one added: frames 20 to 49 become
            // 0.20 to 0.50 seconds.
            timings.push_back(
                {*word, start * secondsPerFrame, (end + 1) * secondsPerFrame, posterior});
        }
        // The mean of the words' posteriors: the whole hypothesis's posterior falls with every
        // word and would make long sentences look unsure.
        heard.confidence = timings.empty() ? 0.0f : static_cast<float>(posteriors / timings.size());
        heard.tokenTimings = std::move(timings);
        return heard;
    }

    std::shared_ptr<PocketsphinxModels> models;
};

} // namespace

// The requested version has no effect: the folder alone decides what is loaded, and the model set
// reports v2 in every case.
std::shared_ptr<SpeechRecognition::Models> PocketsphinxSpeech::loadModels(const QString& folder,
                                                                          ModelVersion) {
    const auto files = filesIn(folder);
    requireFiles(files);
    return std::make_shared<PocketsphinxModels>(files);
}

std::shared_ptr<SpeechRecognition::Recognizer> PocketsphinxSpeech::makeRecognizer() {
    return std::make_shared<PocketsphinxRecognizer>();
}

std::shared_ptr<SpeechRecognition::VoiceActivityDetector>
PocketsphinxSpeech::makeVoiceActivityDetector() {
    return std::make_shared<SherpaSileroVad>();
}

QString PocketsphinxSpeech::keywordSpotterFolder() {
    return defaultModelFolder(ModelKind::keywordSpotter);
}

// One missing file is enough to make the answer false; contents are not looked at.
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
    // The tokenizer is made from a booster model set loaded for this call, separate from one a
    // caller already holds.
    return PocketsphinxBooster::loadTokenizer(PocketsphinxBooster::loadModels(folder));
}

std::shared_ptr<SpeechRecognition::KeywordSpotter>
PocketsphinxSpeech::makeKeywordSpotter(std::shared_ptr<KeywordSpotterModels> models, int) {
    // The blank token's number is dropped; the booster is given the models alone.
    return PocketsphinxBooster::makeSpotter(std::move(models));
}

std::shared_ptr<SpeechRecognition::Rescorer>
PocketsphinxSpeech::makeRescorer(std::shared_ptr<KeywordSpotter> spotter,
                                 const VocabularyContext& context, const RescorerConfig&,
                                 const QString&) {
    // Only the spotter and the vocabulary reach the booster; the configuration and the folder are
    // left out.
    return PocketsphinxBooster::makeRescorer(std::move(spotter), context);
}

} // namespace Platform::Linux
