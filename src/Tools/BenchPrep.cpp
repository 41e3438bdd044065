/*
 * Speaks a fixed set of sentences with a fixed set of voices and leaves the results as benchmark
 * clips in one folder. prep walks every voice, sentence and rendition, hands each combination to a
 * serial queue and waits for it before starting the next. render does the blocking work there: it
 * has the speaker write a scratch file, reads the samples back, writes the clip and reports how
 * many clips it wrote, which prep adds up. Noisy clips are mixed from the clean samples, so two
 * spoken renditions give up to three clips, 288 for 8 voices and 12 sentences.
 */
#include "Tools/BenchPrep.h"

#include "Modes/SelfTests.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/QueueWork.h"
#include "Tools/Bench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

namespace Bench {

using SpeechSynthesizer::Program;

// The index becomes the v number in the clip names, so reordering entries changes which voice an
// existing clip name stands for.
const std::array<PrepVoice, 8> voices{{
    {"Samantha", {Program::flite, "slt"}},
    {"Daniel", {Program::espeakNg, "en-gb-x-rp"}},
    {"Karen", {Program::espeakNg, "en-gb-x-gbcwmd+f2"}},
    {"Moira", {Program::espeakNg, "en-gb-scotland+f3"}},
    {"Aman", {Program::flite, "awb"}},
    {"Eddy (English (US))", {Program::flite, "kal16"}},
    {"Flo (English (US))", {Program::espeakNg, "en-us+f4"}},
    {"Reed (English (US))", {Program::flite, "rms"}},
}};

const std::array<QString, 12> sentences{
    "Can you send me the quarterly report by Thursday afternoon?",
    "I pushed the fix to the dev branch, so the build should pass now.",
    "Remind me to call Dorran about the Brimwell pitch tomorrow at nine.",
    "The API returns a four oh four when the user ID is missing.",
    "Let's meet at the library on the second floor around three thirty.",
    "Honestly I think the new design looks way cleaner than the old one.",
    "Add milk, eggs, bread and a bag of coffee filters to the grocery list.",
    "We need to migrate the database before we deploy to production.",
    "My flight lands in Wenmoor at seven forty five on Friday night.",
    "Could you double check the numbers in the second paragraph for me?",
    "The Parakeet model runs on the Neural Engine, so it barely uses the battery.",
    "Thanks for the notes from class, they really helped me study for the exam.",
};

namespace {

void say(const QString& line) {
    Runtime::printLine(line);
}

struct Rendition {
    QString condition;
    std::optional<int> wordsPerMinute; // the voice's own pace when absent
};
const Rendition renditions[] = {{"clean", std::nullopt}, {"fast", 230}};
constexpr float noisySnr = 10;

// What one rendition of one sentence wrote: 0, 1 or 2 clips.
int render(const QString& folder, std::size_t a, std::size_t c, const Rendition& rendition,
           const Speaker& speak) {
    const QString stem = QString("v%1-s%2").arg(a).arg(c);
    const QString base = QDir(folder).filePath(stem + "-" + rendition.condition);
    // The speech lands beside the clip only for as long as it takes to read it back.
    const QString scratch = base + ".speaking";
    // A failed program may leave part of a file behind, so the scratch file goes on this path too.
    if (speak(sentences[c], scratch, voices[a].voice, rendition.wordsPerMinute) != 0) {
        QFile::remove(scratch);
        return 0;
    }
    std::vector<float> samples;
    try {
        samples = SelfTests::loadSamples(scratch);
    } catch (const std::exception&) {
        QFile::remove(scratch);
        return 0;
    }
    QFile::remove(scratch);
    int written = write(samples, sentences[c], base) ? 1 : 0;
    // Noise goes on the samples already read, so the voice speaks once for both clips. The last
    // argument differs for each pair while there are at most 100 sentences: voice 3 and sentence 7
    // give 307.
    if (rendition.condition == "clean") {
        const auto noisy = addNoise(samples, noisySnr, a * 100 + c);
        written += write(noisy, sentences[c], QDir(folder).filePath(stem + "-noisy")) ? 1 : 0;
    }
    return written;
}

} // namespace

Task<bool> prep(QString dir, Speaker speak) {
    const QString folder = QDir(dir).absolutePath();
    if (!QDir().mkpath(folder)) {
        say("BENCH PREP FAIL: couldn't make the folder " + dir +
            (QFileInfo(folder).exists() ? ": a file of that name is there" : QString()));
        co_return false;
    }
    const auto queue = Runtime::makeSerialQueue("tavrin.bench.prep");
    int count = 0;
    for (std::size_t a = 0; a < voices.size(); ++a)
        for (std::size_t c = 0; c < sentences.size(); ++c)
            for (const Rendition& rendition : renditions) {
                // The captured references stay valid because the loop does not move on until the
                // awaited rendition has finished.
                Task<int> rendering =
                    onQueue<int>(*queue, [&] { return render(folder, a, c, rendition, speak); });
                count += co_await rendering;
            }
    // One clip is enough for success; renditions that failed only lower the count.
    if (count == 0)
        say("BENCH PREP FAIL: no clip was made in " + dir +
            ": no voice could speak, or the files could not be written");
    else
        say("BENCH PREP OK: " + QString::number(count) + " clips in " + dir);
    co_return count > 0;
}

} // namespace Bench
