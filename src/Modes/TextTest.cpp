/*
 * Runs fixed tables of cases through the text clean-up, trailing key detection, word counting,
 * unlock counting, and application and game detection, and reports each mismatch. Every check
 * takes the shared ModeReport, adds a failure for each wrong case and returns how many cases it
 * ran. run() sums those counts and sets them against the report's failures for the closing line
 * and the status. A failing case does not stop the ones after it, so one run shows all mismatches.
 */
#include "Modes/TextTest.h"

#include "Dictation/AppContext.h"
#include "Dictation/GameGuard.h"
#include "Model/Usage.h"
#include "Modes/ModeReport.h"
#include "Modes/TextPipelineCases.h"
#include "Platform/SettingsStore.h"

#include <QFileInfo>

namespace TextTest {

namespace {

using TextProcessor::TrailingKey;

// Opens the first line of every failure, so that failures stand out in the output.
const QString mark = QStringLiteral("  ✗ ");

QString keyName(const std::optional<TrailingKey>& key) {
    return key ? QString::fromUtf8(TextProcessor::rawValue(*key)) : QStringLiteral("nil");
}

QString orNil(const std::optional<QString>& text) {
    return text.value_or(QStringLiteral("nil"));
}

QString categoryName(AppCategory category) {
    return QString::fromUtf8(rawValue(category));
}

int checkKeys(ModeReport& report) {
    for (const KeyCase& row : keyCases()) {
        const auto split = TextProcessor::splitTrailingKey(row.input);
        // Text and key must both match: finding the right key but leaving its spoken words in the
        // text is still a failure.
        if (split.text != row.text || split.key != row.key)
            report.fail(mark + "key " + debugForm(row.input) + ": got " + debugForm(split.text) +
                        " " + keyName(split.key));
    }
    return int(keyCases().size());
}

int checkWordCounts(ModeReport& report) {
    for (const WordCountCase& row : wordCountCases()) {
        const int found = Usage::wordCount(row.text);
        if (found != row.count)
            report.fail(mark + "word count " + debugForm(row.text) + ": got " +
                        QString::number(found) + " want " + QString::number(row.count));
    }
    return int(wordCountCases().size());
}

// On a scratch suite of its own, so the user's real word count is never read or changed.
int checkUnlockCrossing(ModeReport& report) {
    auto suite = Platform::settingsStore(QStringLiteral("corvane.selftest.usage"));
    // Clears whatever an interrupted earlier run may have left, so the count starts from the value
    // set next.
    suite->removeAll();
    suite->set(QStringLiteral("usageWords"), qint64(1995));
    QString found;
    {
        // The block ends the life of `usage` before the suite is emptied again below.
        Usage usage(suite);
        // Two words bring 1995 to 1997, where no rung may be reported yet; five more make 2002,
        // which must report one. "early" and "nil" match no expected title, so either one fails
        // the case and names what went wrong.
        if (usage.record(QStringLiteral("two words"))) {
            found = QStringLiteral("early");
        } else {
            const auto rung = usage.record(QStringLiteral("one two three four five"));
            found = rung ? rung->title : QStringLiteral("nil");
        }
    }
    suite->removeAll();
    if (found != QLatin1String("Robot face + Core"))
        report.fail(mark + "unlock crossing: got " + found);
    return 1;
}

int checkPipeline(ModeReport& report) {
    // Built once and shared by all cases; options are made anew for each row, so no setting
    // carries over from one case to the next.
    const auto vocabulary = pipelineVocabulary();
    for (const PipelineCase& row : pipelineCases()) {
        TextOptions options;
        options.style = row.style;
        options.category = row.category;
        options.vocabulary = vocabulary;
        const QString input = QString::fromUtf8(row.input);
        const QString expected = QString::fromUtf8(row.expected);
        const QString got = TextProcessor::process(input, options, row.context);
        if (got != expected)
            report.fail(pipelineFailure(QString::fromUtf8(row.label), input, got, expected));
    }
    return int(pipelineCases().size());
}

// Either identifier can be left out; orNil() then prints it as "nil" in a failure line.
struct CategoryCase {
    std::optional<QString> bundleID;
    std::optional<QString> title;
    AppCategory expected;
};

int checkCategories(ModeReport& report) {
    using enum AppCategory;
    // The two Safari rows share a bundle ID and differ only in title, so they pass only if the
    // window title decides the category for a browser.
    const std::vector<CategoryCase> cases{
        {"com.apple.MobileSMS", std::nullopt, messaging},
        {"com.apple.mail", std::nullopt, email},
        {"com.google.Chrome", "Inbox (3) - hello@example.com - Gmail", email},
        {"com.apple.Safari", "Slack | general", messaging},
        {"com.apple.Safari", "Apple", other},
        {"com.apple.Terminal", std::nullopt, terminal},
        {"com.jetbrains.intellij", std::nullopt, code},
        {"com.unknown.app", std::nullopt, other},
    };
    for (const CategoryCase& row : cases) {
        const AppCategory found = AppContext::category(row.bundleID, std::nullopt, row.title, {});
        if (found != row.expected)
            report.fail(mark + "category " + orNil(row.bundleID) + " / " + orNil(row.title) +
                        ": got " + categoryName(found) + " expected " + categoryName(row.expected));
    }
    return int(cases.size());
}

int checkGames(ModeReport& report) {
    int ran = 0;
    for (const GameCase& row : gameCases()) {
        // Applications that are not installed are skipped, not failed. Only the paths present are
        // counted, so the total in the closing line can differ between machines.
        if (!QFileInfo::exists(row.path))
            continue;
        ++ran;
        const bool found = GameGuard::isGameCategory(Platform::bundleInfo(), row.path);
        if (found != row.expected)
            report.fail(mark + "game check " + row.path + ": got " +
                        (found ? QStringLiteral("true") : QStringLiteral("false")));
    }
    return ran;
}

} // namespace

const std::vector<KeyCase>& keyCases() {
    using enum TrailingKey;
    // A spoken key counts only when it closes the text, and the punctuation around it goes too:
    // "git status, press enter." leaves "git status" and enter. The phrase alone leaves an empty
    // text with its key. The last two rows must come back unchanged with no key, since there the
    // words belong to the sentence.
    static const std::vector<KeyCase> cases{
        {"git status, press enter.", "git status", enter},
        {"Run the tests. Hit return", "Run the tests", enter},
        {"cd ~/Dev press tab", "cd ~/Dev", tab},
        {"Press enter.", "", enter},
        {"Press enter to continue with the install.", "Press enter to continue with the install.",
         std::nullopt},
        {"I pressed enter twice.", "I pressed enter twice.", std::nullopt},
    };
    return cases;
}

const std::vector<WordCountCase>& wordCountCases() {
    static const std::vector<WordCountCase> cases{
        {"Hello there, how are you?", 5},
        {"I'm done — git status.", 4},
        {"  ", 0},
        {"3 cats and 12 dogs", 5},
    };
    return cases;
}

const std::vector<GameCase>& gameCases() {
    static const std::vector<GameCase> cases{
        {"/Applications/Dolphin.app", true},
        {"/Applications/Cemu.app", true},
        {"/System/Applications/Mail.app", false},
        {"/Applications/Safari.app", false},
        // The same kinds of application where Linux installs them: their desktop files.
        {"/usr/share/applications/dolphin-emu.desktop", true},
        {"/var/lib/flatpak/exports/share/applications/info.cemu.Cemu.desktop", true},
        {"/usr/share/applications/org.xfce.mousepad.desktop", false},
        {"/usr/share/applications/firefox-esr.desktop", false},
    };
    return cases;
}

QString debugForm(const QString& text) {
    // Escaping keeps a text on one line and makes its white space visible. The backslash is
    // escaped as well, so a real line break and a typed backslash followed by n print differently.
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'"' || c == u'\\')
            escaped += QString(u'\\') + c;
        else
            escaped += c;
    }
    return u'"' + escaped + u'"';
}

QStringList pipelineFailure(const QString& label, const QString& input, const QString& got,
                            const QString& expected) {
    const QString indent(6, u' ');
    // "got" plus the six-space indent is nine characters, as is "expected " with its space, so the
    // two texts stand in the same column and are easy to compare.
    return {mark + label + ": " + debugForm(input), indent + "got" + indent + debugForm(got),
            indent + "expected " + debugForm(expected)};
}

int run(QTextStream* out) {
    ModeReport report(QStringLiteral("TEXTTEST"), out);
    int total = checkKeys(report);
    // The key, word count, unlock and category checks give 6 + 4 + 1 + 8 = 19 cases; the pipeline
    // table and the applications found on the machine add the rest.
    total += checkWordCounts(report);
    total += checkUnlockCrossing(report);
    total += checkPipeline(report);
    total += checkCategories(report);
    total += checkGames(report);
    if (report.failures() == 0) {
        report.print(QStringLiteral("TEXTTEST OK: %1 cases").arg(total));
        return 0;
    }
    // Failures come first, then the cases run: two wrong out of 40 print as 2/40.
    report.print(QStringLiteral("TEXTTEST FAIL: %1/%2").arg(report.failures()).arg(total));
    return 1;
}

} // namespace TextTest
