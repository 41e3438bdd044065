#include "Text/TextProcessor.h"

#include <QStringList>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A dictation-like transcript of about `words` words: fillers, stutters, commands, a list, a
// correction, vocabulary words spoken and misheard.
QString transcript(int words) {
    const QString sentence =
        u"um so I think we should meet the the team tomorrow at five, actually six, and "
        u"then uh deploy the para keet build to brightwav new line can you send the notes "
        u"number one milk number two eggs camel case user name is taken. "_s;
    const int perSentence = int(sentence.split(u' ', Qt::SkipEmptyParts).size());
    QString text;
    for (int written = 0; written < words; written += perSentence)
        text += sentence;
    return text;
}

TextOptions options() {
    TextOptions options;
    const auto entry = [](const char* written, const char* spoken) {
        VocabEntry e;
        e.written = QString::fromUtf8(written);
        e.spoken = QString::fromUtf8(spoken);
        return e;
    };
    options.vocabulary = {entry("Parakeet", ""),        entry("Brightwave", ""),
                          entry("QRSV", "q r s v"),     entry("btop", "b top"),
                          entry(".zshrc", "z s h r c"), entry("Theseus", ""),
                          entry("spotify_player", ""),  entry("~/Dev", "tilde slash dev")};
    return options;
}

void processTranscript(benchmark::State& state) {
    const QString text = transcript(int(state.range(0)));
    const TextOptions settings = options();
    InsertionContext context;
    context.known = true;
    context.previousCharacter = u"e"_s;
    context.recent = u"the end"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(TextProcessor::process(text, settings, context));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(processTranscript)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
#include "Text/SpokenCorrections.h"
#include "Text/ProtectedSpans.h"
namespace {
template <class F> void stage(benchmark::State& state, F f) {
    const QString text = transcript(100);
    for (auto _ : state) benchmark::DoNotOptimize(f(text));
}
void sCasing(benchmark::State& s) { stage(s, [](const QString& t){ TextProcessor::ProtectedSpans p; return TextProcessor::applyCodeCasing(t, false, p);}); }
void sVoice(benchmark::State& s) { stage(s, [](const QString& t){ return TextProcessor::applyVoiceCommands(t);}); }
void sFill(benchmark::State& s) { stage(s, [](const QString& t){ return TextProcessor::removeFillers(t);}); }
void sCorr(benchmark::State& s) { stage(s, [](const QString& t){ return TextProcessor::applySpokenCorrections(t);}); }
void sCorrOnly(benchmark::State& s) { stage(s, [](const QString& t){ return TextProcessor::applyCorrections(t);}); }
void sLists(benchmark::State& s) { stage(s, [](const QString& t){ return TextProcessor::formatLists(t);}); }
void sVocab(benchmark::State& s) { auto o = options(); stage(s, [&](const QString& t){ return TextProcessor::applyVocabulary(t, o.vocabulary);}); }
void sStut(benchmark::State& s) { stage(s, [](const QString& t){ return TextProcessor::removeStutters(t);}); }
void sFormal(benchmark::State& s) { stage(s, [](const QString& t){ return TextProcessor::formal(t);}); }
void sKeep(benchmark::State& s) { auto o = options(); stage(s, [&](const QString& t){ return TextProcessor::keepVocabularyCase(t, o.vocabulary);}); }
}
BENCHMARK(sCasing); BENCHMARK(sVoice); BENCHMARK(sFill); BENCHMARK(sCorr); BENCHMARK(sCorrOnly); BENCHMARK(sLists); BENCHMARK(sVocab); BENCHMARK(sStut); BENCHMARK(sFormal); BENCHMARK(sKeep);
