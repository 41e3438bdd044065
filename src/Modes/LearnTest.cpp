/*
 * Drives the vocabulary code with fixed words and compares what comes back, from judging a user's
 * correction through tidying and text processing to seeding the product's name into saved
 * settings. Checks that need saved settings open a scratch suite of their own, build a Preferences
 * on it and wipe it afterwards; opening a second Preferences on the same suite plays the part of
 * the next launch. The remaining checks call the judging and text functions directly. The entry
 * made by tidyCheck() feeds terminalChecks(), so those two run in that order, and one ModeReport
 * collects the results for the exit status.
 */
#include "Modes/LearnTest.h"

#include "Dictation/BoostGuard.h"
#include "Dictation/ContextWords.h"
#include "Dictation/CorrectionWatcher.h"
#include "Dictation/DictationPipeline.h"
#include "Model/Preferences.h"
#include "Modes/ModeReport.h"
#include "Platform/SettingsStore.h"
#include "Text/TextProcessor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <unistd.h>

namespace LearnTest {

namespace {

using Vocabulary = std::vector<VocabEntry>;

// Each check adds its own suffix, which keeps the suites apart from one another and from settings
// saved under other names.
const QString suitePrefix = QStringLiteral("corvane.learntest.");

// Each call creates a new id, so two entries with the same words still differ in `id`. A test that
// looks for the same entry later has to keep the one it stored, as ownSpellingChecks() does.
VocabEntry entry(const QString& written, const QString& spoken = {},
                 std::optional<bool> learned = std::nullopt,
                 std::optional<std::vector<AppCategory>> apps = std::nullopt) {
    return {QUuid::createUuid(), written, spoken, learned, std::move(apps)};
}

// An entry without a spoken form ends in the bar, as in "GitHub|", so expected strings can tell
// "no spoken form" from a wrong one.
QString pair(const VocabEntry& item) {
    return item.written + "|" + item.spoken;
}

QString summary(const Vocabulary& vocabulary) {
    QStringList pairs;
    for (const auto& item : vocabulary)
        pairs << pair(item);
    return pairs.join(" ; ");
}

QString quoted(const QString& text) {
    return '"' + text + '"';
}

QString listed(const QStringList& items) {
    QStringList shown;
    for (const auto& item : items)
        shown << quoted(item);
    return "[" + shown.join(", ") + "]";
}

// A wiped scratch suite, holding `stored` as an existing user's words when given.
std::shared_ptr<Platform::SettingsStore> scratch(const QString& suffix,
                                                 const std::optional<Vocabulary>& stored = {}) {
    auto suite = Platform::settingsStore(suitePrefix + suffix);
    if (!suite)
        return nullptr;
    // Values left by a run that stopped early would otherwise be read as an existing user's
    // settings and change what the seeding does.
    suite->removeAll();
    if (stored) {
        QJsonArray array;
        for (const auto& item : *stored)
            array.append(item.toJson());
        // The words go straight into the suite as compact JSON, without passing through
        // Preferences, so the first Preferences opened on it meets them as data that was already
        // there.
        suite->set("vocabulary", QJsonDocument(array).toJson(QJsonDocument::Compact));
    }
    return suite;
}

// The entry is read for `learn` alone; the other two kinds are reported by name without touching
// it.
QString verdictText(const CorrectionWatcher::Verdict& verdict) {
    using Kind = CorrectionWatcher::Verdict::Kind;
    switch (verdict.kind) {
    case Kind::learn:
        return pair(*verdict.entry);
    case Kind::ignore:
        return "ignore";
    case Kind::keepWatching:
        return "keepWatching";
    }
    return {};
}

void fixChecks(ModeReport& report) {
    struct Fix {
        QString inserted;
        QString now;
        std::optional<QString> learned;
    };
    // An empty `learned` means that no word may be learned, whether the verdict is to ignore the
    // edit or to keep watching. A change of case alone is learned without a spoken form. In the
    // last row the field's text has 21 padding spaces and a prompt line after the word, and these
    // must not end up in the entry.
    const Fix fixes[] = {
        {"Ask para keet about it", "Ask Parakeet about it", "Parakeet|para keet"},
        {"Send it to Brevelle today", "Send it to Brivelle today", "Brivelle|brevelle"},
        {"Push it to github now", "Push it to GitHub now", "GitHub|"},
        {"I think their right", "I think there right", std::nullopt},
        {"See you at noon", "See you at noon, bring the charger", std::nullopt},
        {"Call me tomorrow", "Never mind, I'll text", std::nullopt},
        {"o marchy\n~", "omarchy" + QString(21, ' ') + "\n~", "omarchy|o marchy"},
    };
    for (const Fix& fix : fixes) {
        // The range starts at 0 and spans the inserted text, as if the dictation had been the
        // field's entire content.
        const auto verdict =
            CorrectionWatcher::judge(fix.inserted, fix.now, {0, fix.inserted.size()}, {});
        const bool learned = verdict.kind == CorrectionWatcher::Verdict::Kind::learn;
        // `learned` is tested before the entry is read, since another verdict need not carry one.
        const bool passed =
            fix.learned ? learned && pair(*verdict.entry) == *fix.learned : !learned;
        report.check(passed,
                     quoted(fix.inserted) + " → " + quoted(fix.now) + ": " + verdictText(verdict));
    }
}

Vocabulary tidyCheck(ModeReport& report) {
    // Both entries are untidy forms of one word. Without its trailing period and prompt line, the
    // first one's spoken form merely repeats the written word; the second has padding in its
    // written form but a useful spoken form. Merged, they leave the single entry "omarchy|o
    // marchy".
    const Vocabulary tidied =
        Preferences::tidy({entry("omarchy", "omarchy.\n~"),
                           entry("omarchy" + QString(21, ' ') + "\n~", "o marchy", true)});
    QStringList pairs;
    for (const auto& item : tidied)
        pairs << pair(item);
    // The size is compared first, so tidied[0] is not read from an empty list.
    report.check(tidied.size() == 1 && pair(tidied[0]) == "omarchy|o marchy",
                 "tidy: " + listed(pairs));
    return tidied;
}

TextOptions options(WritingStyle style, AppCategory category, const Vocabulary& vocabulary) {
    TextOptions chosen;
    chosen.style = style;
    chosen.vocabulary = vocabulary;
    chosen.category = category;
    return chosen; // fillers, voice commands, lists, corrections and code casing on by default
}

// Terminal text must come out without a closing period or line break, because the comparison
// allows for a difference in case and nothing else: "SSH omarchy." has to become "ssh omarchy"
// once lowered.
void terminalChecks(ModeReport& report, const Vocabulary& vocabulary) {
    for (const QString input : {"ssh o marchy", "SSH omarchy.", "Ssh omarchy."}) {
        const QString result = TextProcessor::process(
            input, options(WritingStyle::veryCasual, AppCategory::terminal, vocabulary), {});
        QString shown = result;
        // A line break in the result is shown as a visible sign, so the report line stays on one
        // line.
        shown.replace('\n', "⏎");
        report.check(result.toLower() == "ssh omarchy",
                     "terminal " + quoted(input) + " → " + quoted(shown));
    }
}

void screenWordsCheck(ModeReport& report) {
    const QStringList found = ContextWords::candidates(
        "Hi Brivelle, the EmberGrove build for QRSV is ready. Thanks, Team. Reply to this email.",
        60);
    const QStringList wanted{"Brivelle", "EmberGrove", "QRSV"};
    const QStringList unwanted{"the", "build", "ready", "Thanks", "Reply", "email"};
    bool passed = true;
    // One found word outside the wanted list is enough to fail, since `passed` cannot become true
    // again.
    for (const auto& word : found)
        passed = passed && wanted.contains(word) && !unwanted.contains(word);
    report.check(passed, "screen words: " + listed(found));
}

void boostGuardChecks(ModeReport& report) {
    struct Swap {
        const char* heard;
        const char* term;
        bool allowed;
    };
    // A vocabulary term may replace a heard word when the two are nearly the same: "Brevelle" and
    // "Brivelle" differ in one letter, and "ember grove" matches once the space is gone. Ordinary
    // words that merely share some letters with a term, such as "tests" and "Tesla", must be left
    // as heard.
    const Swap swaps[] = {
        {"Hello", "ollama", false},     {"hello", "Ghostty", false},
        {"tests", "Tesla", false},      {"ember grove", "EmberGrove", true},
        {"parakeet", "Parakeet", true}, {"Quorrin", "Quorin", true},
        {"Omarkey", "Omarchy", true},   {"Brevelle", "Brivelle", true},
    };
    for (const Swap& swap : swaps) {
        const bool allowed = BoostGuard::allows(swap.heard, swap.term);
        report.check(allowed == swap.allowed, "boost " + quoted(swap.heard) + " → " +
                                                  quoted(swap.term) + ": " +
                                                  (allowed ? "allowed" : "refused"));
    }
}

void scopeCheck(ModeReport& report) {
    auto suite = scratch("scope");
    Preferences prefs(suite);
    // One entry is limited to terminals and the other has no limit. The unlimited one must also
    // appear in the chat result, which shows that the vocabulary was applied there and that the
    // missing word is due to its scope.
    prefs.setVocabulary(
        {entry("zoxide", "zox side", std::nullopt, std::vector<AppCategory>{AppCategory::terminal}),
         entry("Brivelle")});
    const QString spoken = "run zox side for Brivelle";
    const QString terminal =
        TextProcessor::process(spoken, prefs.textOptions(AppCategory::terminal), {});
    const QString chat =
        TextProcessor::process(spoken, prefs.textOptions(AppCategory::messaging), {});
    // Both results are already held as strings, so the suite can be wiped before they are judged.
    suite->removeAll();
    report.check(terminal.contains("zoxide") && !chat.contains("zoxide") &&
                     chat.contains("Brivelle"),
                 "per-app words: terminal " + quoted(terminal) + ", chat " + quoted(chat));
}

bool hasSeededForms(const VocabEntry& item) {
    return item.written == "Tavrin" && item.spokenForms().contains("tav rin");
}

void dictationChecks(ModeReport& report, const Vocabulary& vocabulary) {
    struct Row {
        const char* text;
        WritingStyle style;
        const char* expected;
    };
    using enum WritingStyle;
    // The expected text is what a chat should show. The rows with "Tivin" and "tavern" are near
    // misses that must stay as dictated, so that matching on similar sounds does not swallow other
    // words.
    const Row rows[] = {
        {"tav rin is great", formal, "Tavrin is great."},
        {"I use tav reen every day", formal, "I use Tavrin every day."},
        {"Tav-rin is great", formal, "Tavrin is great."},
        {"say hello to tavrin", casual, "Say hello to Tavrin"},
        {"tav rin works", veryCasual, "Tavrin works"},
        {"Open tav rin.", formal, "Open Tavrin."},
        {"Hello Tavin.", formal, "Hello Tavrin."},
        {"hello tavran", casual, "Hello Tavrin"},
        {"Hello Tivin.", formal, "Hello Tivin."},
        {"the tavern door", formal, "The tavern door."},
        {"hello there", formal, "Hello there."},
    };
    // Lowers the text and strips punctuation from both ends, leaving marks inside it alone:
    // "Tavrin is great." becomes "tavrin is great".
    const auto loose = [](const QString& text) {
        QString lowered = text.toLower();
        while (!lowered.isEmpty() && lowered.front().isPunct())
            lowered.remove(0, 1);
        while (!lowered.isEmpty() && lowered.back().isPunct())
            lowered.chop(1);
        return lowered;
    };
    for (const Row& row : rows)
        for (const AppCategory kind :
             {AppCategory::messaging, AppCategory::terminal, AppCategory::aiChat}) {
            // A terminal row is run as very casual whatever style the row names, which is why its
            // result cannot be compared letter by letter with the expected text.
            const WritingStyle style = kind == AppCategory::terminal ? veryCasual : row.style;
            const QString result =
                TextProcessor::process(row.text, options(style, kind, vocabulary), {});
            const QString expected = row.expected;
            bool passed = false;
            // Strictness depends on the kind of app: a chat must match exactly, a terminal after
            // loosening, and an AI chat just has to agree on whether the name appears. With 11
            // rows and 3 kinds this gives 33 lines.
            if (kind == AppCategory::messaging)
                passed = result == expected;
            else if (kind == AppCategory::terminal)
                passed = loose(result) == loose(expected);
            else
                passed = result.contains("Tavrin") == expected.contains("Tavrin");
            report.check(passed, "dictate [" + QString::fromLatin1(rawValue(kind).data()) + "] " +
                                     quoted(row.text) + " → " + quoted(result));
        }
}

void freshInstallChecks(ModeReport& report) {
    auto suite = scratch("seed.fresh");
    // Opening Preferences on the empty suite is what seeds the name; the object is gone after this
    // line and the suite stays.
    const Vocabulary vocabulary = Preferences(suite).vocabulary();
    report.check(vocabulary.size() == 1 && hasSeededForms(vocabulary[0]),
                 "fresh install knows Tavrin: " + summary(vocabulary));
    dictationChecks(report, vocabulary);
    const auto terms = DictationPipeline::boostTerms(vocabulary, {});
    const QStringList aliases = terms.empty() ? QStringList{} : terms[0].aliases;
    // An empty list is ruled out before terms[0] is read, both here and for the aliases above.
    report.check(!terms.empty() && terms[0].text == "Tavrin" && aliases.contains("tav rin"),
                 "the speech model listens for Tavrin (" + listed(aliases) + ")");
    report.check(Preferences(suite).vocabulary().size() == 1,
                 "opening again does not add it twice");
    suite->removeAll();
}

QStringList writtenForms(const Vocabulary& vocabulary) {
    QStringList forms;
    for (const auto& item : vocabulary)
        forms << item.written;
    return forms;
}

void existingUserChecks(ModeReport& report) {
    const Vocabulary stored{entry("Zed", "zee"), entry("Alpha"), entry("QRSV", "q r s v")};
    auto suite = scratch("seed.existing", stored);
    Vocabulary vocabulary = Preferences(suite).vocabulary();
    // The seeded entry goes in front and the user's own follow unchanged. The size test comes
    // first, so taking the part after the first entry is valid.
    const bool kept = vocabulary.size() == 4 && vocabulary[0].written == "Tavrin" &&
                      Vocabulary(vocabulary.begin() + 1, vocabulary.end()) == stored;
    report.check(kept, "existing words kept, in order, untouched: " + summary(vocabulary));
    {
        // The block ends this Preferences before the next one is opened, so the following check
        // sees what was saved, not what this object remembers.
        Preferences prefs(suite);
        Vocabulary without = prefs.vocabulary();
        std::erase_if(without, [](const VocabEntry& item) { return item.written == "Tavrin"; });
        prefs.setVocabulary(without);
    }
    // The name must not be seeded again just because it is missing: having been added once has to
    // outlive its deletion.
    report.check(Preferences(suite).vocabulary() == stored,
                 "deleting Tavrin sticks across restarts");
    {
        Preferences prefs(suite);
        Vocabulary more = prefs.vocabulary();
        more.push_back(entry("Omega"));
        prefs.setVocabulary(more);
    }
    // Saving a changed list is a second chance for the name to slip back in, so the written forms
    // are compared in full and in order.
    report.check(writtenForms(Preferences(suite).vocabulary()) ==
                     QStringList{"Zed", "Alpha", "QRSV", "Omega"},
                 "…and still gone after adding other words");
    suite->removeAll();
}

void ownSpellingChecks(ModeReport& report) {
    // The entry differs from the product's name in case and lacks the spoken form "tav rin". It
    // should count as the name already present and gain the missing form, keeping its id, its
    // spelling and its learned mark.
    const VocabEntry own = entry("tavrin", "tavin, tavren", true);
    auto suite = scratch("seed.own", Vocabulary{entry("Alpha"), own});
    const Vocabulary vocabulary = Preferences(suite).vocabulary();
    const auto found =
        std::find_if(vocabulary.begin(), vocabulary.end(), [](const VocabEntry& item) {
            return item.written.compare("Tavrin", Qt::CaseInsensitive) == 0;
        });
    const QStringList forms = found != vocabulary.end() ? found->spokenForms() : QStringList{};
    // The user's two forms must still come first and in their order; the added one may stand
    // anywhere after them.
    const bool passed =
        writtenForms(vocabulary) == QStringList{"Alpha", "tavrin"} && found != vocabulary.end() &&
        found->id == own.id && found->learned == true &&
        forms.mid(0, 2) == QStringList{"tavin", "tavren"} && forms.contains("tav rin");
    report.check(
        passed,
        "their own Tavrin is not duplicated, keeps its spelling and forms (gains tav rin): " +
            summary(vocabulary));
    // Comparing with the list from the first load shows that the missing forms are added once and
    // not on each launch.
    report.check(Preferences(suite).vocabulary() == vocabulary,
                 "…and is left alone on later launches");
    suite->removeAll();
}

void exactEntryCheck(ModeReport& report) {
    // Both "tav rin" and "tav reen" are already among the spoken forms, so there is nothing to add
    // and the entry must come back equal.
    const Vocabulary stored{entry("Tavrin", "tav rin, tav reen, tavin, tavran, tavren, tovrin")};
    auto suite = scratch("seed.exact", stored);
    report.check(Preferences(suite).vocabulary() == stored,
                 "an entry with both forms is left exactly as it was");
    suite->removeAll();
}

} // namespace

int run() {
    ModeReport report("LEARNTEST");
    // Reading is tried on this very process, which must give no text; otherwise the program could
    // pick up words from its own windows.
    report.check(ContextWords::readScreenText(getpid(), 0.3).isEmpty(),
                 "screen text from Corvane itself is skipped");
    fixChecks(report);
    const Vocabulary tidied = tidyCheck(report);
    terminalChecks(report, tidied);
    screenWordsCheck(report);
    boostGuardChecks(report);
    scopeCheck(report);
    freshInstallChecks(report);
    existingUserChecks(report);
    ownSpellingChecks(report);
    exactEntryCheck(report);
    return report.finish();
}

} // namespace LearnTest
