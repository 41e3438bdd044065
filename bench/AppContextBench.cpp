#include "Dictation/AppContext.h"

#include <benchmark/benchmark.h>

namespace {

// The category decision runs at every talk-key press; these are its longest paths: a terminal
// whose title is tried against every agent word, a browser title against every hint, and an
// unknown application's name against every AI application name.
void BM_CategoryOfATerminalTitle(benchmark::State& state) {
    const std::optional<QString> id = QStringLiteral("com.apple.Terminal");
    const std::optional<QString> name = QStringLiteral("Terminal");
    const std::optional<QString> title = QStringLiteral("~/Dev/project — zsh — 120×40");
    for (auto _ : state)
        benchmark::DoNotOptimize(AppContext::category(id, name, title, {}));
}
BENCHMARK(BM_CategoryOfATerminalTitle);

void BM_CategoryOfABrowserTitle(benchmark::State& state) {
    const std::optional<QString> id = QStringLiteral("com.google.Chrome");
    const std::optional<QString> name = QStringLiteral("Google Chrome");
    const std::optional<QString> title = QStringLiteral("Quarterly planning - Google Sheets");
    for (auto _ : state)
        benchmark::DoNotOptimize(AppContext::category(id, name, title, {}));
}
BENCHMARK(BM_CategoryOfABrowserTitle);

void BM_CategoryOfAnUnknownApplication(benchmark::State& state) {
    const std::optional<QString> id = QStringLiteral("com.example.spice");
    const std::optional<QString> name = QStringLiteral("Spice Notes");
    for (auto _ : state)
        benchmark::DoNotOptimize(AppContext::category(id, name, std::nullopt, {}));
}
BENCHMARK(BM_CategoryOfAnUnknownApplication);

} // namespace
