/*
 * Carries one sentence from recording to verdict and collects what happens in an Outcome.
 * oneSentence fills it step by step, judge adds the problems it finds, and block turns the whole
 * into report text, so judge has to run before block. The clipboard marker is set before the
 * dictation and looked for again after the paste, which is how a put-back shows. The Polisher's
 * last output and refusal are shared static state, cleared before the dictation and copied right
 * after it. The box is emptied at the end, once its text has been read and judged.
 */
#include "Tools/EndToEndSentence.h"

#include "App/ProgramServices.h"
#include "Dictation/AppContext.h"
#include "Dictation/CorrectionWatcher.h"
#include "Dictation/Paster.h"
#include "Dictation/Polisher.h"
#include "Platform/Clipboard.h"
#include "Runtime/ConsoleLines.h"
#include "Runtime/Regex.h"
#include "Runtime/Scheduler.h"
#include "Text/WritingStyle.h"
#include "Tools/EndToEndBoxes.h"
#include "Tools/QualityJudge.h"
#include "Tools/SpeechSynthesizer.h"

#include <QDir>

using namespace Platform;

namespace EndToEnd {

namespace {

// The leading space matters: judge matches the end of the sentence with it and then cuts the same
// 12 characters off.
constexpr char spokenEnter[] = " press enter";
// The poll of the box after a paste.
constexpr int pollReads = 20;
constexpr double pollPause = 0.25;
// The clipboard check: from this long after the paste, and while the delivery's put-back (which
// waits for the target to read the paste) may still come, until this long.
constexpr double clipboardFrom = 2.2;
constexpr double clipboardUntil = 5.7;
constexpr double clipboardPoll = 0.1;

QString name(AppCategory category) {
    return QString::fromLatin1(rawValue(category).data(), qsizetype(rawValue(category).size()));
}

QString name(WritingStyle style) {
    return QString::fromLatin1(rawValue(style).data(), qsizetype(rawValue(style).size()));
}

QString name(TextProcessor::TrailingKey key) {
    return QString::fromLatin1(rawValue(key).data(), qsizetype(rawValue(key).size()));
}

// An application may hand accents back composed or decomposed; in form C an e with a separate
// acute accent equals the single character.
bool same(const QString& a, const QString& b) {
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString shown(const QString& text) {
    return QString(text).replace('\n', QStringLiteral(" ⏎ "));
}

// One line of a sentence's block, whatever its value holds.
QString line(const QString& label, const QString& value) {
    // The colon counts towards the nine padded columns: "said:" gets four spaces and "landed:"
    // two, in line with the hand-spaced time row in block.
    return QStringLiteral("     %1").arg(label + ':', -9) + Runtime::escaped(value) + '\n';
}

// A cancelled sleep ends early and without an error, so a polling loop goes on to its next read.
Task<void> pause(double seconds) {
    try {
        co_await sleepFor(seconds);
    } catch (const CancellationError&) {
    }
}

// What happened to one sentence, for its checks and its block.
struct Outcome {
    QString said;
    DictationTarget target;
    DictationPipeline::Result result;
    std::optional<QString> modelOutput;
    std::optional<QString> refusal;
    double thinking = 0;
    QString landed;
    double landing = 0;
    // Stays true when nothing was pasted or the paste was slow, so neither adds a problem.
    bool clipboardBack = true;
    QString clipboardWording = "put back";
    QStringList problems;
};

// The number sets this marker apart from other sentences' markers, so a leftover one doesn't count
// as put back.
void putMarker(int number) {
    auto& board = clipboard();
    board.clearContents();
    board.setString(clipboardMarker(number), ClipboardType::string);
    board.setString(QString(), ClipboardType::transient);
}

// Waits for the box to settle: the poll ends early when a read isn't blank and equals the read
// before it. That takes at least two reads, about 0.5 s. A box that stays blank uses up all 20
// reads, about 5 s, and a text still changing by then is returned as last read.
Task<QString> pollBox(AccessibilityElementRef box) {
    QString previous(QChar(0));
    QString read;
    for (int index = 0; index < pollReads; ++index) {
        co_await pause(pollPause);
        read = AccessibilityRead::string(box, AccessibilityAttribute::value).value_or(QString());
        if (!read.trimmed().isEmpty() && read == previous)
            break;
        previous = read;
    }
    co_return read;
}

bool markerBack(int number) {
    const auto text = clipboard().stringForType(ClipboardType::string);
    return text && same(*text, clipboardMarker(number));
}

// The waits count from the paste and not from this call: if pollBox took 0.5 s, the first look
// comes 1.7 s later.
Task<void> checkClipboard(Outcome& outcome, int number, double pasted, const Paster& paster) {
    const double waited = Runtime::scheduler().now() - pasted;
    if (waited < clipboardFrom)
        co_await pause(clipboardFrom - waited);
    if (paster.lastPasteWasSlow()) {
        outcome.clipboardWording = "left (slow paste, on purpose)";
        co_return;
    }
    while (!markerBack(number) && Runtime::scheduler().now() - pasted < clipboardUntil)
        co_await pause(clipboardPoll);
    // Read once more, because the loop also ends when the time runs out.
    outcome.clipboardBack = markerBack(number);
    outcome.clipboardWording = outcome.clipboardBack ? "put back" : "NOT put back";
}

void judge(Outcome& outcome, const QualityCheck::Case& sentence, const App& app) {
    auto& problems = outcome.problems;
    const auto& result = outcome.result;
    if (outcome.target.category != app.expected)
        problems << "Tavrin took " + app.name + " for " + name(outcome.target.category) +
                        ", expected " + name(app.expected);
    if (!outcome.landed.trimmed().isEmpty()) {
        if (!same(flat(outcome.landed), flat(result.final)))
            problems << "what landed isn't what Tavrin pasted";
    } else {
        problems << "nothing landed";
    }
    const bool enter = outcome.said.endsWith(spokenEnter);
    // A copy, because a spoken "press enter" is a key and not text: it comes off the expected
    // sentence and off the heard one. "Send it, press enter." as heard becomes "Send it.", with
    // one full stop in place of the comma, the command and its own full stop.
    QualityCheck::Case judged = sentence;
    judged.say = outcome.said;
    QString heard = result.raw;
    if (enter) {
        static const Regex spoken(
            uR"((?i)[ \t\n\x0B\f\r,.]*press[ \t\n\x0B\f\r]+enter[.!]?[ \t\n\x0B\f\r]*\z)");
        judged.say.chop(qsizetype(sizeof(spokenEnter) - 1));
        judged.polish.reset();
        judged.noBreak.reset();
        heard = spoken.replaced(heard, QStringLiteral("."));
    }
    if (const auto lost = QualityCheck::lostEnd(judged.say, result.raw))
        problems << *lost;
    // The landed text is judged here, not result.final, so damage done on the way into the box
    // counts too.
    problems << QualityCheck::check(judged, heard, outcome.landed, true);
    if (enter) {
        // Punctuation and blanks go from both ends first, so a typed "Press Enter." is still
        // found.
        static const Regex edges(uR"(^[\p{P} \t\n\x0B\f\r]+|[\p{P} \t\n\x0B\f\r]+\z)");
        if (edges.replaced(outcome.landed.toLower(), {}).endsWith("press enter"))
            problems << "\"press enter\" was typed as words";
    }
    if (!outcome.clipboardBack)
        problems << "the clipboard wasn't put back";
    if (enter && !result.key)
        problems << "the spoken \"press enter\" wasn't recognised";
    if (!enter && result.key)
        problems << "found a spoken " + name(*result.key) + " key that wasn't said";
}

QString block(const Outcome& outcome, const App& app, int number, WritingStyle style) {
    const auto& result = outcome.result;
    QString text = (outcome.problems.isEmpty() ? "ok  " : "FAIL") + QStringLiteral(" ") + app.name +
                   " #" + QString::number(number) + " (" + name(outcome.target.category) + ", " +
                   name(style) + " style)\n";
    text += line("said", outcome.said);
    text += line("heard", result.raw);
    // With a model output, a refusal means the guard turned it down; without one, the refusal is
    // given as the reason for no cleanup.
    if (outcome.modelOutput) {
        text += line("Polish", shown(*outcome.modelOutput));
        text += line("guard", outcome.refusal
                                  ? "refused (" + *outcome.refusal + "), typed as heard instead"
                                  : QStringLiteral("accepted"));
    } else {
        text += line("Polish",
                     "(no cleanup" + (outcome.refusal ? ", " + *outcome.refusal : QString()) + ")");
    }
    text += line("typed", shown(result.final) + (result.key ? "  (then " + name(*result.key) +
                                                                  ", not pressed by the test)"
                                                            : QString()));
    text += line("landed", shown(outcome.landed));
    text += QString::asprintf("     time:    %.1f s to think, landed %.1f s after the paste; "
                              "clipboard ",
                              outcome.thinking, outcome.landing) +
            outcome.clipboardWording + '\n';
    if (result.detail)
        text += line("detail", *result.detail);
    for (const QString& problem : outcome.problems)
        text += "     - " + Runtime::escaped(problem) + '\n';
    return text;
}

} // namespace

QString clipboardMarker(int number) {
    return "tavrin-e2e-clipboard-" + QString::number(number);
}

Task<Sentence> oneSentence(QualityCheck::Case sentence, int number, App app, pid_t pid,
                           const SentenceTools& tools) {
    const AccessibilityElementRef field = emptyField(pid);
    Outcome outcome;
    // The judge and the block read what was said: the voice's commands are for the voice only.
    outcome.said = QualityCheck::saidText(sentence.say).trimmed();
    outcome.target = AppContext::capture(ProgramServices::target(), {});
    const QString file =
        QDir(tools.folder).filePath(app.key + '-' + QString::number(number) + ".wav");
    auto samples = co_await tools.record(sentence.say, file);
    if (!samples)
        throw Stop(SpeechSynthesizer::refusal(sentence.say)
                       .value_or(QStringLiteral("couldn't make the recording with say")),
                   false);
    putMarker(number);
    // A value left from the sentence before would be reported as this one's if the dictation sets
    // none.
    Polisher::lastModelOutput.reset();
    Polisher::lastRefusal.reset();
    const double thinkingFrom = Runtime::scheduler().now();
    outcome.result = co_await tools.dictate(std::move(*samples), outcome.target.category,
                                            outcome.target.insertion);
    outcome.thinking = Runtime::scheduler().now() - thinkingFrom;
    outcome.modelOutput = Polisher::lastModelOutput;
    outcome.refusal = Polisher::lastRefusal;
    const QString typed = outcome.result.final;
    AccessibilityElementRef box = field;
    if (!typed.trimmed().isEmpty()) {
        // Asked for again right before the paste, since the recording and the dictation took time;
        // polling and clearing use this element.
        box = sameEmptyBox(field, pid);
        // Reset at the very end of the function, so it stays set when an exception leaves in
        // between.
        setLeftText(app.name);
        co_await tools.paste->deliver(typed, true);
        lastOwnInput() = Runtime::scheduler().now();
        // Taken once deliver has returned, so the landing time leaves the delivery out but
        // includes the read that confirms the text.
        const double pasted = Runtime::scheduler().now();
        outcome.landed = co_await pollBox(box);
        outcome.landing = Runtime::scheduler().now() - pasted;
        co_await checkClipboard(outcome, number, pasted, *tools.paste);
    }
    judge(outcome, sentence, app);
    const QString text = block(outcome, app, number, tools.style(outcome.target.category));
    if (!typed.trimmed().isEmpty()) {
        if (outcome.landed.trimmed().isEmpty()) {
            tools.print(text);
            throw Stop("the paste hadn't landed after 5 s, so the test stopped", true);
        }
        // Clearing can stop the run, and a throw hands the caller no Sentence, so the block is
        // kept before the exception goes on.
        try {
            co_await clear(box, pid, outcome.landed, typed, app.expected == AppCategory::aiChat);
        } catch (const Stop&) {
            // The box keeps the test's text; the block says what it is.
            tools.keep(text);
            throw;
        }
    }
    setLeftText(std::nullopt);
    co_return Sentence{outcome.problems.isEmpty(), text};
}

} // namespace EndToEnd
