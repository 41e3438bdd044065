/*
 * Times the text processor alone on a transcript built to trigger many of its rules. Text,
 * vocabulary and insertion context are prepared before the loop, so an iteration covers one call
 * and the disposal of its result. The argument is the wanted number of words, which also feeds the
 * reported item rate.
 */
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
    // Skipping empty parts ignores the trailing space, which is there to keep repeated sentences
    // apart. The count is 44.
    const int perSentence = int(sentence.split(u' ', Qt::SkipEmptyParts).size());
    QString text;
    // Only whole sentences are added, so the length rounds up: 100 asks for three copies, or 132
    // words, and 1000 for 23 copies, or 1012 words.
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
