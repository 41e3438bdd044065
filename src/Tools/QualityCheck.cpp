/*
 * Puts the corpus sentences through the clean-up, judges what would be typed, and sums the
 * findings up into a pass or fail and a report. mode reads the options, and run loads the corpus
 * and hands it to a Check, whose runCase makes one Record per attempt with textRun or audioRun and
 * passes them to verdict. Sentences and attempts run one after another and raise shared counters.
 * summary reads those counters, so it follows the last sentence, and writeReport follows summary,
 * which still adds lines to the report.
 */
#include "Tools/QualityCheck.h"

#include "App/Dispatch.h"
#include "App/ProgramServices.h"
#include "Dictation/BoostGuard.h"
#include "Dictation/DictationPipeline.h"
#include "Dictation/Polisher.h"
#include "Dictation/Transcriber.h"
#include "Model/Preferences.h"
#include "Modes/ModeOptions.h"
#include "Modes/SelfTests.h"
#include "Platform/LanguageModel.h"
#include "Platform/Services.h"
#include "Platform/SettingsStore.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/DispatchQueue.h"
#include "Runtime/QueueWork.h"
#include "Runtime/Scheduler.h"
#include "Text/TextProcessor.h"
#include "Text/WordCompare.h"
#include "Tools/SpeechSynthesizer.h"
#include "Ui/ShownDates.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSysInfo>
#include <QUuid>
#include <algorithm>

namespace QualityCheck {

namespace {

constexpr char queueName[] = "tavrin.qualitycheck";
constexpr char warmUpText[] = "warming up the cleanup model before the check starts";
constexpr char noRecording[] = "couldn't make the recording with say";
constexpr char mustBePolished[] =
    "typed without cleanup on every run, but this one must be cleaned up";

using Runtime::printLine;
using Runtime::printLines;

QString shownTyped(const QString& typed) {
    return QString(typed).replace('\n', QStringLiteral(" ⏎ "));
}

// Repeats count once: "yes yes yes please" has two distinct words.
qsizetype distinctWords(const QString& text) {
    const QStringList words = Polisher::wordList(text);
    return QSet<QString>(words.begin(), words.end()).size();
}

// One run of one sentence.
struct Record {
    QString typed;
    // In text mode this is the sentence as said, since nothing was spoken.
    QString heard;
    bool polished = false;
    QStringList problems;
};

class Check {
public:
    Check(Corpus corpus, bool audio, int repeats)
        : corpus(std::move(corpus)), audio(audio), repeats(repeats),
          // Built-in settings in memory, so nothing is left beside the user's.
          prefs(Platform::scratchDefaults()),
          transcriber(ProgramServices::speech(), {}, BoostGuard::allows),
          queue(Runtime::makeSerialQueue(queueName)),
          scratch(QDir::tempPath() + "/tavrin-qualitycheck-" +
                  QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

    Task<bool> run() {
        // The folder has a random name, so two checks running at once don't overwrite each other's
        // recordings.
        QDir().mkpath(scratch);
        report = header();
        printLines(report.trimmed());
        // The result is dropped. The call takes the model's slow start on its own budget of 20 s,
        // so the first sentence doesn't have to fit it into the 4 s of an ordinary polish.
        Task<std::optional<QString>> warmUp = Polisher::polish(warmUpText, false, warmUpTimeout);
        co_await warmUp;
        for (std::size_t index = 0; index < corpus.cases.size(); ++index) {
            Task<void> sentence = runCase(index);
            co_await sentence;
        }
        const bool passed = summary();
        writeReport();
        QDir(scratch).removeRecursively();
        co_return passed;
    }

private:
    // Prints the line and keeps it in the report.
    void say(const QString& line) {
        printLine(line);
        report += line + "\n";
    }

    QString header() const {
        const QDateTime now = Runtime::scheduler().date().toLocalTime();
        QString text = "Tavrin quality check, " + ShownDates::moment(now) + ", " +
                       QSysInfo::prettyProductName() + "\n";
        if (audio)
            text += "with audio (flite's slt voice, room noise added)\n";
        // The closing blank line is for the report; the console gets the header trimmed.
        return text + QString::number(repeats) + " run(s) per sentence\n\n";
    }

    Task<void> runCase(std::size_t index) {
        // Refers into corpus, which nothing changes during the run, so it stays valid across the
        // awaits below.
        const Case& c = corpus.cases[index];
        const QString said = saidText(c.say);
        std::vector<Record> records;
        for (int attempt = 0; attempt < repeats; ++attempt) {
            Task<Record> running = audio ? audioRun(c, index, attempt, said) : textRun(c, said);
            records.push_back(co_await running);
        }
        verdict(c, int(index) + 1, said, records);
    }

    // Runs the text steps around the model: corrections, then the polish, then the final
    // processing. When the polish gives nothing, the corrected text goes on to process, so the
    // attempt still has a typed text to judge and polished records the difference.
    Task<Record> textRun(const Case& c, QString said) {
        const TextOptions options = prefs.textOptions(c.app);
        const QString corrected = TextProcessor::correctBeforePolish(said, options);
        const bool asPrompt = options.style == WritingStyle::prompt;
        Task<std::optional<QString>> polishing =
            Polisher::polish(corrected, asPrompt, asPrompt ? promptPolishTimeout : polishTimeout);
        const std::optional<QString> polished = co_await polishing;
        const InsertionContext nothingKnown;
        Record record;
        record.typed = TextProcessor::process(polished.value_or(corrected), options, nothingKnown);
        record.heard = said;
        record.polished = polished.has_value();
        record.problems = check(c, said, record.typed, false);
        co_return record;
    }

    Task<Record> audioRun(const Case& c, std::size_t index, int attempt, QString said) {
        const QString file = scratch + QStringLiteral("/%1-%2.wav").arg(index).arg(attempt);
        // Making the speech and loading the file are blocking work, so they run on the serial
        // queue while this coroutine waits. The lambda holds its own copies of the sentence and
        // the path.
        std::function<std::optional<std::vector<float>>()> make = [say = c.say, file] {
            return spokenInRoom(say, file);
        };
        Task<std::optional<std::vector<float>>> making = onQueue(*queue, std::move(make));
        std::optional<std::vector<float>> samples = co_await making;
        Record record;
        // A failed recording ends the attempt with a finding, not an exception. It returns before
        // the word counts, so it doesn't touch the miss rate.
        if (!samples) {
            record.problems << SpeechSynthesizer::refusal(c.say).value_or(noRecording);
            co_return record;
        }
        const InsertionContext nothingKnown;
        DictationPipeline::Result result;
        // Whatever the pipeline throws becomes a finding of this attempt, and the remaining
        // sentences still run.
        try {
            Task<DictationPipeline::Result> running = DictationPipeline::run(
                std::move(*samples), transcriber, c.app, nothingKnown, {}, prefs);
            result = co_await running;
        } catch (...) {
            record.problems << "the pipeline threw";
            co_return record;
        }
        record.heard = result.raw;
        record.typed = result.final;
        record.polished = result.polished.has_value();
        // Just the first attempt feeds the miss rate, so repeats don't give a sentence more
        // weight.
        if (attempt == 0) {
            wordsSaid += int(Polisher::wordList(said).size());
            wordsMissed += misheard(said, record.heard);
        }
        if (const auto lost = lostEnd(said, record.heard))
            record.problems << *lost;
        record.problems << check(c, record.heard, record.typed, true);
        co_return record;
    }

    // Counts the case's polish, and answers how its verdict line ends.
    QString countPolish(int n, const QString& said, const std::vector<Record>& records) {
        const auto polished = std::count_if(records.begin(), records.end(),
                                            [](const Record& record) { return record.polished; });
        const auto runs = qsizetype(records.size());
        // Sentences with fewer than four distinct words stay out of both totals, and so out of the
        // quarter limit in summary.
        if (distinctWords(said) < 4)
            return " (too short to polish)";
        // With 3 runs of which 2 were polished, this adds 3 and 1 and lists the sentence as mixed.
        // An attempt that ended early has polished at false and counts as unpolished.
        polishableRuns += runs;
        unpolishedRuns += runs - polished;
        if (polished > 0 && polished < runs)
            mixed << n;
        return polished == 0      ? " (typed without polish)"
               : polished == runs ? ""
                                  : " (polish refused on some runs)";
    }

    // The sentence passes when no attempt has a problem. Otherwise the first attempt with one is
    // shown, and those after it aren't listed.
    void verdict(const Case& c, int n, const QString& said, std::vector<Record>& records) {
        const QString suffix = countPolish(n, said, records);
        const bool anyPolished = std::any_of(records.begin(), records.end(),
                                             [](const Record& record) { return record.polished; });
        // One polished run is enough to meet the expectation. The finding goes on the first record
        // before the search below, which would otherwise miss it. Unset and false are treated
        // alike: neither demands anything here.
        if (c.polish.value_or(false) && !records.empty() && !anyPolished)
            records.front().problems << mustBePolished;
        const auto failing = std::find_if(records.begin(), records.end(), [](const Record& record) {
            return !record.problems.isEmpty();
        });
        const QString app = QString::fromLatin1(rawValue(c.app).data());
        say((failing == records.end() ? "ok  " : "FAIL") + QString(" #%1 ").arg(n) + app + suffix);
        if (failing == records.end()) {
            const QString typed = records.empty() ? QString() : shownTyped(records.front().typed);
            // Added to the report directly and not through say, so a passing sentence takes one
            // line on the console.
            report += "     typed: " + typed + "\n";
            return;
        }
        ++failedCases;
        say("     said:  " + said);
        if (audio)
            say("     heard: " + failing->heard);
        say("     typed: " + shownTyped(failing->typed));
        for (const QString& problem : failing->problems)
            say("     - " + problem);
    }

    bool summary() {
        const qsizetype cases = qsizetype(corpus.cases.size());
        // Multiplying avoids a rounded division, and exactly a quarter still passes: 3 of 12
        // compares 12 > 12, which is false, and 4 of 12 compares 16 > 12, which is true.
        const bool tooManyUnpolished = polishableRuns >= 1 && unpolishedRuns * 4 > polishableRuns;
        say(QString("%1 of %2 passed; polish refused %3 of %4 times")
                .arg(cases - failedCases)
                .arg(cases)
                .arg(unpolishedRuns)
                .arg(polishableRuns) +
            (tooManyUnpolished ? " (too many: over a quarter typed without polish)" : ""));
        if (!mixed.isEmpty()) {
            QStringList numbers;
            for (int n : mixed)
                numbers << QString::number(n);
            say("Polished on some runs and refused on others: #" + numbers.join(", #"));
        }
        bool missedTooMany = false;
        // Without a counted word, as when no recording could be made, there is no rate to divide
        // out and the limit doesn't apply.
        if (audio && wordsSaid >= 1) {
            const double rate = double(wordsMissed) / double(wordsSaid);
            // The limit itself passes: 5 missed of 100 is accepted, 6 is not.
            missedTooMany = rate > 0.05;
            say(QString::asprintf("speech model missed %d of %d words (%.1f%%)", wordsMissed,
                                  wordsSaid, rate * 100) +
                (missedTooMany ? " (too many: over 5%)" : ""));
        }
        const bool passed = failedCases == 0 && !tooManyUnpolished && !missedTooMany;
        say(passed ? "QUALITYCHECK OK" : "QUALITYCHECK FAILED");
        return passed;
    }

    void writeReport() const {
        // Relative to the working directory. The date is in UTC, unlike the local time in the
        // header, and a later run of the same mode on that date replaces the report.
        const QString path =
            QStringLiteral("build.noindex/quality-") + (audio ? "audio-" : "") +
            Runtime::scheduler().date().toUTC().toString(QStringLiteral("yyyy-MM-dd")) + ".txt";
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile file(path);
        const QByteArray bytes = report.toUtf8();
        // QSaveFile writes to a temporary file and moves it into place at commit, so a failed
        // write leaves an earlier report as it was. The conditions stop at the first failure, so a
        // short write is not committed.
        const bool written =
            file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        const QString shown = QFileInfo(path).absoluteFilePath();
        printLine(written ? "Report: " + shown
                          : "Report not written: " + shown + " (" + file.errorString() + ")");
    }

    Corpus corpus;
    bool audio;
    int repeats;
    Preferences prefs;
    Transcriber transcriber;
    std::unique_ptr<Runtime::DispatchQueue> queue;
    QString scratch;
    QString report;
    qsizetype failedCases = 0;
    qsizetype polishableRuns = 0;
    qsizetype unpolishedRuns = 0;
    int wordsSaid = 0;
    int wordsMissed = 0;
    // Sentence numbers counted from 1, as in the verdict lines.
    QList<int> mixed;
};

} // namespace

Task<bool> run(QString path, bool audio, int repeats) {
    auto read = readCorpus(corpusLocation(path));
    if (const auto* problem = std::get_if<QString>(&read)) {
        printLine("QUALITYCHECK FAIL: couldn't read " + path);
        printLine("  " + *problem);
        co_return false;
    }
    // Tested before a Check exists, so nothing is spoken and no report is written. The false makes
    // mode exit with 1, as a failed check does.
    if (!Platform::languageModel().status().isAvailable()) {
        printLine(skippedLine);
        co_return false;
    }
    // The running task reaches the Check through its this pointer, so the Check has to live until
    // the await is over; this local keeps it.
    auto check = std::make_unique<Check>(std::get<Corpus>(std::move(read)), audio, repeats);
    Task<bool> running = check->run();
    co_return co_await running;
}

int repeatCount(const QStringList& arguments, bool audio) {
    return int(ModeOptions::number(arguments, "--repeat").value_or(audio ? 1 : 3));
}

Task<int> mode(QStringList arguments) {
    const bool audio = arguments.contains("--audio");
    Task<bool> running = run(Dispatch::corpusPath(arguments), audio, repeatCount(arguments, audio));
    // co_await binds tighter than the conditional, so a pass gives 0 and anything else 1.
    co_return co_await running ? 0 : 1;
}

} // namespace QualityCheck
