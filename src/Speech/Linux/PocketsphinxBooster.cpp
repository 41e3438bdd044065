/*
 * Finds vocabulary terms in recorded speech with pocketsphinx's keyword search and puts them in
 * place of recognised words that sound like them. Models turns text into phones and is shared by
 * the tokenizer, the spotter and, through the spotter, the rescorer. Spotter turns samples into a
 * table of scores by frame and term; Rescorer reads runs of scored frames as detections, compares
 * the phones of the words beneath them with the term's, and rebuilds the text. The models must be
 * loaded first, then a spotter made from them, then a rescorer from that spotter, and each step
 * refuses an object of another implementation.
 */
#include "Speech/Linux/PocketsphinxBooster.h"

#include "Runtime/Regex.h"
#include "Speech/ClipParts.h"
#include "Speech/Linux/FliteLexicon.h"
#include "Speech/Linux/PocketsphinxLog.h"
#include "Speech/Linux/PocketsphinxModelCheck.h"
#include "Speech/Linux/PronouncingDictionary.h"

#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <pocketsphinx.h>

namespace Speech::Linux::PocketsphinxBooster {

namespace {

using Error = SpeechRecognition::Error;
// One frame is 160 samples in spot(), so samples are taken to come at 16,000 a second.
constexpr double secondsPerFrame = 0.01;
// Marks a frame where a term was not heard. It lies far below real log scores, so detections() can
// tell the two apart by a fraction of it.
constexpr float notSpotted = -1e30f;
// A spotted term lasts at least this long per phone and scores at least this well.
constexpr double secondsPerPhone = 0.05;
// A natural logarithm: exp(-0.22) is about 0.80.
constexpr float surest = -0.22f;

// Atomic because dictionaryReads() looks at it without the lock under which sharedModels() builds
// a Models.
std::atomic<int> reads{0};

class Models : public SpeechRecognition::KeywordSpotterModels {
public:
    explicit Models(const QString& folder)
        : folder(folder),
          pronunciations(PronouncingDictionary::read(folder + "/cmudict-en-us.dict")) {
        ++reads;
    }
    // Tokens are phones, not words, so the vocabulary is the 40 entries of phones().
    int vocabularySize() const override { return static_cast<int>(phones().size()); }

    // The phones of a text, word by word; nothing when a word has none.
    QStringList phonesOf(const QString& text) const {
        // Applied after lowercasing, so "Wi-Fi!" is looked up as "wi-fi". One word without phones
        // empties the whole answer, since a term with a part missing would be matched as a shorter
        // one.
        static const Regex unspoken(u"[^a-z0-9'-]");
        QStringList result;
        for (const QString& word : text.toLower().split(' ', Qt::SkipEmptyParts)) {
            const QStringList found = phonesOfWord(unspoken.replaced(word, {}));
            if (found.isEmpty())
                return {};
            result << found;
        }
        return result;
    }

    QString folder;

private:
    // The dictionary's own entry, hyphen and all ("able-bodied"), or the word written without
    // its hyphens ("wi-fi"); else each part on its own, so that a double-barrelled name the
    // dictionary lacks is sounded out as its two names rather than as one made-up word.
    QStringList phonesOfWord(const QString& word) const {
        // The copy matters: QString::remove changes the string it is called on, and the split
        // below still needs the hyphens.
        for (const QString& written : {word, QString(word).remove('-')})
            if (QStringList found = pronunciations.phonesOf(written); !found.isEmpty())
                return found;
        QStringList result;
        // A part is looked up in the dictionary before flite is asked. One part without phones
        // leaves the whole word without them.
        for (const QString& part : word.split('-', Qt::SkipEmptyParts)) {
            QStringList found = pronunciations.phonesOf(part);
            if (found.isEmpty())
                found = soundedOut(part);
            if (found.isEmpty())
                return {};
            result << found;
        }
        return result;
    }

    // Screen words come back at every dictation; flite is asked about each once.
    QStringList soundedOut(const QString& word) const {
        // Held while flite works, so two threads cannot both sound out the same word; others wait
        // meanwhile. An empty answer is stored too, so a word flite cannot say is not asked about
        // again.
        std::lock_guard guard(soundedLock);
        const auto known = sounded.constFind(word);
        if (known != sounded.constEnd())
            return *known;
        return *sounded.insert(word, FliteLexicon::phonesOf(word));
    }

    PronouncingDictionary pronunciations;
    // Mutable, with the cache below, because the lookups that fill it are const.
    mutable std::mutex soundedLock;
    mutable QHash<QString, QStringList> sounded;
};

// One dictionary per folder for the life of the process: every booster shares it.
std::shared_ptr<Models> sharedModels(const QString& folder) {
    // Also held while the dictionary is read, so two first calls for a folder cannot load it
    // twice. If loading throws, nothing is stored and the next call tries afresh.
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<Models>> loaded;
    std::lock_guard guard(lock);
    if (auto known = loaded.value(folder))
        return known;
    auto made = std::make_shared<Models>(folder);
    loaded.insert(folder, made);
    return made;
}

class Tokenizer : public SpeechRecognition::Tokenizer {
public:
    explicit Tokenizer(std::shared_ptr<Models> models) : models(std::move(models)) {}
    std::vector<int> encode(const QString& text) override {
        std::vector<int> ids;
        // An id is the phone's position in phones(). A text with a word that has no phones gives
        // no ids at all.
        for (const QString& phone : models->phonesOf(text))
            ids.push_back(static_cast<int>(phones().indexOf(phone)));
        return ids;
    }

private:
    std::shared_ptr<Models> models;
};

// The spotter's threshold is low, so that it reports every place where a term may have been
// said; the rescorer keeps the sure ones.
QString threshold(qsizetype phoneCount) {
    // Twelve powers of ten per phone: three phones give 1e-36, and from seven phones up, where 12
    // * 7 = 84, the cap gives 1e-80.
    return QString("1e-%1").arg(std::min<qsizetype>(80, 12 * phoneCount));
}

// Owns one decoder, whose word list and current search carry over from one spot() to the next.
// Nothing here locks them, so calls on one spotter must not overlap.
class Spotter : public SpeechRecognition::KeywordSpotter {
public:
    explicit Spotter(std::shared_ptr<Models> given) : models(std::move(given)) {
        // Done before the config and decoder exist, so an exception from here leaves nothing to
        // free.
        PocketsphinxModelCheck::checkAcousticModel(models->folder + "/en-us");
        const QByteArray acoustic = (models->folder + "/en-us").toUtf8();
        // The spotter hears only the terms it is given, each added with its phones, so its
        // decoder starts from the one word its first search needs rather than holding the
        // whole pronouncing dictionary again.
        QTemporaryFile firstWords;
        // Flushed because the decoder opens the file by its name and would miss bytes still in the
        // buffer. The file disappears when the constructor ends, by which time ps_init has read
        // it.
        if (!firstWords.open() || firstWords.write("placeholder P L EY S HH OW L D ER\n") < 0 ||
            !firstWords.flush())
            throw Error("the keyword spotter could not write its word list");
        const QByteArray dictionary = firstWords.fileName().toUtf8();
        silencePocketsphinxLog();
        // Batch normalisation takes its mean over the whole utterance, which fits spot() handing
        // over the clip in a single call. The keyphrase must be the word in the list written
        // above, and the closing nullptr ends the variable arguments.
        config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.constData(), "-dict",
                             dictionary.constData(), "-remove_silence", "no", "-cmn", "batch",
                             "-keyphrase", "placeholder", nullptr);
        decoder = config ? ps_init(config) : nullptr;
        if (!decoder) {
            // A constructor that throws does not get its destructor run, so the config is released
            // by hand.
            if (config)
                cmd_ln_free_r(config);
            throw Error("the keyword spotter could not load its model");
        }
    }
    // The decoder holds its own reference to the config, so both are released.
    ~Spotter() override {
        ps_free(decoder);
        cmd_ln_free_r(config);
    }
    Spotter(const Spotter&) = delete;
    Spotter& operator=(const Spotter&) = delete;

    // Builds the keyword list from the terms and their aliases, runs the clip through the decoder
    // as one utterance, then writes the score of each segment found into its term's column. The
    // last argument is not used.
    SpeechRecognition::SpotResult spot(const std::vector<float>& samples,
                                       const SpeechRecognition::VocabularyContext& context,
                                       std::optional<float>) override {
        QString keys;
        // Leads from a keyword back to the term's index. An alias carries its term's index, so
        // hearing the alias counts as hearing the term.
        QHash<QString, int> termOfWord;
        for (std::size_t term = 0; term < context.terms.size(); ++term) {
            QStringList forms{context.terms[term].text};
            if (context.terms[term].aliases)
                forms << *context.terms[term].aliases;
            for (int form = 0; form < forms.size(); ++form) {
                // A form that cannot be sounded out is left out; the term can still be found by
                // its other forms.
                const QStringList sounds = models->phonesOf(forms[form]);
                if (sounds.isEmpty())
                    continue;
                // Named by its phones: a word once added keeps its pronunciation for the life
                // of the decoder, so a name must never stand for two.
                const QString word = "boost_" + sounds.join('_').toLower();
                if (!added.contains(word)) {
                    // FALSE puts off updating the search, which search() builds afterwards from
                    // the full list.
                    ps_add_word(decoder, word.toUtf8().constData(),
                                sounds.join(' ').toUtf8().constData(), FALSE);
                    added.insert(word);
                }
                // One line per keyword, with its threshold between slashes: "K AE T" gives
                // "boost_k_ae_t /1e-36/".
                keys += word + " /" + threshold(sounds.size()) + "/\n";
                termOfWord.insert(word, static_cast<int>(term));
            }
        }
        // Whole frames only: 16,000 samples give 100. They are counted over the full clip, so the
        // silence left out of the search below still has its rows, marked as not spotted.
        const std::size_t frames = samples.size() / 160;
        SpeechRecognition::SpotResult result;
        result.frameDuration = secondsPerFrame;
        result.logProbabilities.assign(frames,
                                       std::vector<float>(context.terms.size(), notSpotted));
        // Reached when there are no terms or none has phones. It also means that search() is not
        // given an empty list.
        if (termOfWord.isEmpty())
            throw Error("the keyword spotter refused the terms");
        // The search over the terms is built again only when they change: the same screen
        // and vocabulary give the same list from one dictation to the next.
        if (keys != searched)
            search(keys);
        // Of the digital silence a clip ends with it hears what the recogniser hears: the rest
        // holds no term and costs the search as much as speech.
        std::vector<std::int16_t> pcm(ClipParts::heardLength(samples));
        // Clamped before scaling, as a sample beyond 1 would not fit 16 bits: 0.5 becomes 16384,
        // and 1.7 becomes 32767.
        std::transform(samples.begin(), samples.begin() + std::ptrdiff_t(pcm.size()), pcm.begin(),
                       [](float sample) {
                           return static_cast<std::int16_t>(
                               std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767));
                       });
        ps_start_utt(decoder);
        // FALSE asks for the search to run now, TRUE says that this is the complete utterance.
        ps_process_raw(decoder, pcm.data(), pcm.size(), FALSE, TRUE);
        ps_end_utt(decoder);
        logmath_t* logmath = ps_get_logmath(decoder);
        // ps_seg_next frees the iterator when it reaches the end, so leaving this loop early would
        // need a ps_seg_free.
        for (ps_seg_t* segment = ps_seg_iter(decoder); segment; segment = ps_seg_next(segment)) {
            const auto term =
                termOfWord.value(QString::fromUtf8(ps_seg_word(segment)).trimmed(), -1);
            if (term < 0)
                continue;
            int start = 0, end = 0;
            ps_seg_frames(segment, &start, &end);
            int32 acoustic = 0, language = 0, backoff = 0;
            // The decoder's scores are in its own log base; they are turned into natural
            // logarithms, the scale of `surest`.
            const float score = static_cast<float>(
                logmath_log_to_ln(logmath, ps_seg_prob(segment, &acoustic, &language, &backoff)));
            // The end frame is inclusive, and the range is clipped to the rows of the table. The
            // lower bound on the score keeps a spotted frame above notSpotted itself.
            for (int frame = std::max(start, 0); frame <= end && frame < static_cast<int>(frames);
                 ++frame)
                result.logProbabilities[frame][term] = std::max(score, notSpotted / 2);
        }
        return result;
    }

    // Public for the rescorer, which must sound out words with the same dictionary as the spotter.
    std::shared_ptr<Models> models;

private:
    void search(const QString& keys) {
        // Cleared first, so that after a failure the next spot() builds the search again: its keys
        // are not empty and so differ from this.
        searched.clear();
        QTemporaryFile list;
        if (!list.open() || list.write(keys.toUtf8()) < 0 || !list.flush() ||
            ps_set_kws(decoder, "boost", list.fileName().toUtf8().constData()) < 0 ||
            ps_set_search(decoder, "boost") < 0)
            throw Error("the keyword spotter refused the terms");
        searched = keys;
    }

    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    // Mirrors the boost words in the decoder's dictionary, and like it only grows.
    QSet<QString> added;
    // The keyword list of the search now in place, or empty when there is none.
    QString searched;
};

bool isVowel(const QString& phone) {
    static const QStringList vowels{"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER",
                                    "EY", "IH", "IY", "OW", "OY", "UH", "UW"};
    return vowels.contains(phone);
}

// The manner of a consonant: stops, fricatives, affricates, nasals, liquids, glides.
int manner(const QString& phone) {
    // The numbers serve as group labels and are compared only for equality. A phone not listed,
    // such as SIL, gets -1 and shares no manner with a listed consonant.
    static const QHash<QString, int> manners{
        {"P", 0},  {"B", 0},  {"T", 0}, {"D", 0},  {"K", 0},  {"G", 0},  {"F", 1},  {"V", 1},
        {"TH", 1}, {"DH", 1}, {"S", 1}, {"Z", 1},  {"SH", 1}, {"ZH", 1}, {"HH", 1}, {"CH", 2},
        {"JH", 2}, {"M", 3},  {"N", 3}, {"NG", 3}, {"L", 4},  {"R", 4},  {"W", 5},  {"Y", 5}};
    return manners.value(phone, -1);
}

// Swapping one vowel for another, or consonants made the same way, costs less than other swaps:
// a recogniser that misses a name mostly hears words that sound the same but for such phones.
double substitution(const QString& a, const QString& b) {
    if (a == b)
        return 0;
    if (isVowel(a) && isVowel(b))
        return 0.5;
    // P for B, both stops, costs 0.4; P for M, a stop for a nasal, costs 0.9.
    if (!isVowel(a) && !isVowel(b))
        return manner(a) == manner(b) ? 0.4 : 0.9;
    return 1;
}

// One minus the weighted edit distance over the longer length, from 0 to 1. "K AE T" against "B AE
// T" costs 0.4, giving 1 - 0.4 / 3, about 0.87. Two empty lists give 0 rather than 1, so texts
// without phones do not count as alike.
double similarity(const QStringList& a, const QStringList& b) {
    const auto longest = std::max(a.size(), b.size());
    if (longest == 0)
        return 0;
    // A single row of the distance table: row[j] is the cost of turning the phones of `a` taken so
    // far into the first j of `b`.
    std::vector<double> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = static_cast<double>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        double diagonal = row[0];
        row[0] = static_cast<double>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because the next column needs it as its diagonal.
            const double above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + substitution(a[i - 1], b[j - 1])});
            diagonal = above;
        }
    }
    return 1.0 - row[b.size()] / static_cast<double>(longest);
}

struct Swap {
    std::size_t first = 0; // token range, inclusive
    std::size_t last = 0;
    int term = 0;
    double similarity = 0;
};

// Keeps its own copy of the context. Its terms must stand in the order they had for spot(), since
// a term's index is its column in the scores.
class Rescorer : public SpeechRecognition::Rescorer {
public:
    Rescorer(std::shared_ptr<Spotter> spotter, SpeechRecognition::VocabularyContext context)
        : spotter(std::move(spotter)), context(std::move(context)) {}

    // Gathers a candidate swap for each sure detection, keeps the best that do not overlap, then
    // writes the text anew from the tokens. The unnamed float is not used.
    SpeechRecognition::RescoreResult
    rescore(const QString& text, const std::vector<SpeechRecognition::TokenTiming>& timings,
            const SpeechRecognition::SpotResult& spotted, float, double margin,
            float minimumSimilarity) override {
        std::vector<Swap> swaps;
        for (std::size_t term = 0; term < context.terms.size(); ++term)
            for (const auto& [start, end] : detections(spotted, term))
                if (auto swap = bestSwap(timings, term, start, end, margin, minimumSimilarity))
                    swaps.push_back(*swap);
        // The most alike come first, so they win contested words: of swaps over words 2 to 3 at
        // 0.9 and 3 to 4 at 0.8, the second is dropped because word 3 is taken.
        std::sort(swaps.begin(), swaps.end(),
                  [](const Swap& a, const Swap& b) { return a.similarity > b.similarity; });
        // For each token, the index in `kept` of the swap that covers it, or -1.
        std::vector<int> owner(timings.size(), -1);
        std::vector<Swap> kept;
        for (const auto& swap : swaps) {
            if (std::any_of(owner.begin() + swap.first, owner.begin() + swap.last + 1,
                            [](int taken) { return taken >= 0; }))
                continue;
            // Filled before the push, while kept.size() is still the index this swap is about to
            // get.
            std::fill(owner.begin() + swap.first, owner.begin() + swap.last + 1,
                      static_cast<int>(kept.size()));
            kept.push_back(swap);
        }
        // Without a swap the text goes back exactly as it came; otherwise it is the tokens joined
        // by single spaces.
        SpeechRecognition::RescoreResult result{text, false, {}};
        if (kept.empty())
            return result;
        QStringList words;
        for (std::size_t i = 0; i < timings.size(); ++i) {
            if (owner[i] < 0) {
                words << timings[i].token;
                continue;
            }
            const Swap& swap = kept[owner[i]];
            // The term is written once, at the first token of its run; the other tokens of the run
            // are dropped.
            if (i != swap.first)
                continue;
            QStringList heard;
            for (std::size_t j = swap.first; j <= swap.last; ++j)
                heard << timings[j].token;
            // The term's own spelling is written, even when an alias was what the spotter heard.
            words << context.terms[swap.term].text;
            result.replacements.push_back({heard.join(' '), context.terms[swap.term].text, true});
        }
        result.text = words.join(' ');
        result.changed = true;
        return result;
    }

private:
    // The sure detections of a term: long enough for its phones and scored well. The spotter
    // runs at a low threshold, so these two tests do the sorting.
    std::vector<std::pair<double, double>> detections(const SpeechRecognition::SpotResult& spotted,
                                                      std::size_t term) const {
        // The token count stands for the number of phones: six of them ask for at least 0.3
        // seconds.
        const double shortest =
            secondsPerPhone * static_cast<double>(context.terms[term].ctcTokenIds.size());
        std::vector<std::pair<double, double>> found;
        std::optional<std::size_t> start;
        // Goes one step past the last frame, where `on` is false, so that a run lasting to the end
        // is closed as well.
        for (std::size_t frame = 0; frame <= spotted.logProbabilities.size(); ++frame) {
            const bool on = frame < spotted.logProbabilities.size() &&
                            spotted.logProbabilities[frame][term] > notSpotted / 4;
            if (on && !start)
                start = frame;
            if (!on && start) {
                // The end is the first frame no longer on: frames 20 to 49 give 0.20 to 0.50
                // seconds.
                const double from = *start * spotted.frameDuration;
                const double to = frame * spotted.frameDuration;
                // The first frame's score is enough, as spot() writes one score over all frames of
                // a segment.
                if (to - from >= shortest && spotted.logProbabilities[*start][term] >= surest)
                    found.emplace_back(from, to);
                start.reset();
            }
        }
        return found;
    }

    // The run of heard words lying under a detection whose phones are most like the term's.
    std::optional<Swap> bestSwap(const std::vector<SpeechRecognition::TokenTiming>& timings,
                                 std::size_t term, double start, double end, double margin,
                                 float minimumSimilarity) const {
        std::vector<std::size_t> under;
        for (std::size_t i = 0; i < timings.size(); ++i) {
            const double overlap =
                std::min(end, timings[i].endTime) - std::max(start, timings[i].startTime);
            const double length = timings[i].endTime - timings[i].startTime;
            // A word counts when over half of it lies inside the detection and it sticks out by no
            // more than the margin. For a detection from 1.0 to 1.6 with margin 0.2, a word from
            // 0.9 to 1.2 counts: 0.2 of its 0.3 seconds overlap.
            if (overlap > 0.5 * length && timings[i].startTime >= start - margin &&
                timings[i].endTime <= end + margin)
                under.push_back(i);
        }
        if (under.empty())
            return std::nullopt;
        const auto& wanted = context.terms[term];
        // A minimum set on the term itself takes the place of the general one.
        const double needed = wanted.minimumSimilarity.value_or(minimumSimilarity);
        const QStringList target = spotter->models->phonesOf(wanted.text);
        std::optional<Swap> best;
        // Tries each unbroken run: three words give six, from single words to all three. A name is
        // often heard as several words, or as part of what lies there.
        for (std::size_t a = 0; a < under.size(); ++a)
            for (std::size_t b = a; b < under.size(); ++b) {
                QStringList heardWords;
                // Walks the timings themselves, so a token between the two ends is included even
                // if it was not picked, as the swap will replace the whole range.
                for (std::size_t i = under[a]; i <= under[b]; ++i)
                    heardWords << timings[i].token;
                const QString heard = heardWords.join(' ');
                // The term is already in the text, apart from case at most. Giving up on the whole
                // detection, even with a candidate in hand, keeps a neighbouring word from being
                // turned into a second copy.
                if (heard.compare(wanted.text, Qt::CaseInsensitive) == 0)
                    return std::nullopt;
                const double alike = similarity(spotter->models->phonesOf(heard), target);
                // A tie keeps the run found earlier.
                if (alike >= needed && (!best || alike > best->similarity))
                    best = Swap{under[a], under[b], static_cast<int>(term), alike};
            }
        return best;
    }

    std::shared_ptr<Spotter> spotter;
    SpeechRecognition::VocabularyContext context;
};

} // namespace

// The order fixes the token ids, so a phone inserted in the middle would shift the ids after it.
// The vowels and consonants named in isVowel() and manner() are spelled as here.
const QStringList& phones() {
    static const QStringList all{"AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH",
                                 "EH", "ER", "EY", "F",  "G",  "HH", "IH", "IY", "JH", "K",
                                 "L",  "M",  "N",  "NG", "OW", "OY", "P",  "R",  "S",  "SH",
                                 "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH", "SIL"};
    return all;
}

std::shared_ptr<SpeechRecognition::KeywordSpotterModels> loadModels(const QString& folder) {
    return sharedModels(folder);
}

// Counts dictionaries loaded, not calls: boosters sharing a folder add one between them.
int dictionaryReads() {
    return reads;
}

std::shared_ptr<SpeechRecognition::Tokenizer>
loadTokenizer(std::shared_ptr<SpeechRecognition::KeywordSpotterModels> models) {
    // A null pointer casts to null and is refused in the same way as another implementation's
    // models.
    auto ours = std::dynamic_pointer_cast<Models>(models);
    if (!ours)
        throw Error("the keyword-spotter models are not pocketsphinx's");
    return std::make_shared<Tokenizer>(ours);
}

std::shared_ptr<SpeechRecognition::KeywordSpotter>
makeSpotter(std::shared_ptr<SpeechRecognition::KeywordSpotterModels> models) {
    auto ours = std::dynamic_pointer_cast<Models>(models);
    if (!ours)
        throw Error("the keyword-spotter models are not pocketsphinx's");
    // Each call builds a decoder of its own; only the models are shared.
    return std::make_shared<Spotter>(ours);
}

std::shared_ptr<SpeechRecognition::Rescorer>
makeRescorer(std::shared_ptr<SpeechRecognition::KeywordSpotter> spotter,
             const SpeechRecognition::VocabularyContext& context) {
    auto ours = std::dynamic_pointer_cast<Spotter>(spotter);
    if (!ours)
        throw Error("the keyword spotter is not pocketsphinx's");
    // The rescorer shares ownership of the spotter, so the phones it looks up stay available after
    // the caller lets go.
    return std::make_shared<Rescorer>(ours, context);
}

} // namespace Speech::Linux::PocketsphinxBooster
