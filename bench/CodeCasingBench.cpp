#include "Text/CodeCasing.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Casing commands one after the other with nothing but words between them, so that the run
// of words after each command reaches to the end of the text.
void casingCommands(benchmark::State& state) {
    const QString command = u"camel case user name is taken so we pick another "_s;
    QString text;
    while (text.size() < state.range(0))
        text += command;
    for (auto _ : state) {
        TextProcessor::ProtectedSpans spans;
        benchmark::DoNotOptimize(TextProcessor::applyCodeCasing(text, false, spans));
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

} // namespace

BENCHMARK(casingCommands)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
