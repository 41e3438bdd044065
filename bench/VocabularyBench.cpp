#include "Model/Preferences.h"
#include "Text/TextProcessor.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Made-up words from syllables, so that the entries are spread over the alphabet like names
// and product words are, and no two are alike.
class WordMaker {
public:
    explicit WordMaker(unsigned seed) : random(seed) {}

    QStringList syllables(int count) {
        static const char* const onsets[] = {"b", "k", "d", "f", "g",  "l",  "m",  "n",  "p", "r",
                                             "s", "t", "v", "z", "br", "st", "tr", "qu", "sh"};
        static const char* const vowels[] = {"a", "e", "i", "o", "u", "ai", "ou", "y"};
        static const char* const codas[] = {"", "", "n", "r", "x", "k", "l"};
        QStringList made;
        for (int i = 0; i < count; ++i)
            made << QString::fromLatin1(onsets[pick(std::size(onsets))]) +
                        QString::fromLatin1(vowels[pick(std::size(vowels))]) +
                        QString::fromLatin1(codas[pick(std::size(codas))]);
        return made;
    }

    size_t pick(size_t count) {
        return std::uniform_int_distribution<size_t>(0, count - 1)(random);
    }

private:
    std::mt19937 random;
};

struct Sample {
    std::vector<VocabEntry> entries;
    QStringList spoken; // a spoken form of some of the entries, to be dictated
};

// `count` entries: half of them with a spoken form (their syllables apart), half written only.
Sample vocabulary(int count) {
    WordMaker maker(20261212);
    Sample sample;
    QSet<QString> seen;
    while (int(sample.entries.size()) < count) {
        const QStringList parts = maker.syllables(2 + int(maker.pick(2)));
        QString written = parts.join(QString());
        written[0] = written[0].toUpper();
        if (seen.contains(written.toLower()))
            continue;
        seen.insert(written.toLower());
        VocabEntry entry;
        entry.id = QUuid::createUuid();
        entry.written = written;
        if (sample.entries.size() % 2 == 0) {
            entry.spoken = parts.join(u' ');
            if (sample.spoken.size() < 8)
                sample.spoken << entry.spoken;
        }
        sample.entries.push_back(entry);
    }
    return sample;
}

// About 100 words of ordinary speech with some of the entries said by their spoken forms and
// one misheard by a letter.
QString dictation(const Sample& sample) {
    QString text = u"so I was thinking about the release plan for next week and we should "
                   u"probably talk to the team about "_s;
    for (const auto& form : sample.spoken)
        text += form + u" and then "_s;
    QString misheard = sample.entries[1].written.toLower();
    misheard[misheard.size() - 1] = u'q';
    text += misheard + u" is the one that keeps failing on the build server when the tests run "
                       u"in parallel, so maybe we can look at it together tomorrow morning before "
                       u"the standup and decide whether to ship it or wait for another week"_s;
    return text;
}

void processWithVocabulary(benchmark::State& state) {
    const Sample sample = vocabulary(int(state.range(0)));
    const QString text = dictation(sample);
    TextOptions options;
    options.vocabulary = sample.entries;
    InsertionContext context;
    TextProcessor::process(text, options, context); // the vocabulary is prepared once
    for (auto _ : state)
        benchmark::DoNotOptimize(TextProcessor::process(text, options, context));
    state.counters["words"] = double(text.split(u' ', Qt::SkipEmptyParts).size());
}

// Loading the settings tidies the whole vocabulary; entries with punctuated forms and some
// written alike make it do all of its work.
void tidyVocabulary(benchmark::State& state) {
    Sample sample = vocabulary(int(state.range(0)));
    for (size_t i = 0; i < sample.entries.size(); i += 7) {
        sample.entries[i].spoken += u", (\"quoted\"), ~"_s;
        if (i + 3 < sample.entries.size())
            sample.entries[i + 3].written = sample.entries[i].written.toUpper();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Preferences::tidy(sample.entries));
}

} // namespace

BENCHMARK(processWithVocabulary)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(tidyVocabulary)->Arg(8000)->Unit(benchmark::kMillisecond);
