/*
 * Prints two reports to standard output: the usage count with its milestones, and whether the game
 * guard would pause now and for what. Each report's text is built by a function that prints
 * nothing itself. The usage report reads its settings suite directly, while the game check runs on
 * a scratch copy that is emptied before and after use.
 */
#include "ToolModes.h"

#include "Platform/UserDefaults.h"
#include "Settings/Preferences.h"
#include "Usage.h"

#include <cstdio>

namespace ToolModes {

namespace {

const QString appDomain = QStringLiteral("dev.quillerbay.wispen");
const QString gameCheckSuite = QStringLiteral("corvane.gamecheck");

void printLine(const QString& line) {
    std::fputs((line + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Building the settings store repairs and seeds the suite it reads, so a tool reads the user's
// settings through a scratch copy and leaves the real suite as it found it.
std::shared_ptr<Platform::UserDefaults> scratchCopyOf(const Platform::UserDefaults& real) {
    auto scratch = Platform::defaultsSuite(gameCheckSuite);
    // Emptied first so that keys left by an interrupted run cannot mix with the copied settings.
    scratch->removeAll();
    for (const QString& key : real.keys())
        scratch->set(key, real.object(key));
    return scratch;
}

} // namespace

QStringList usageLines(const Usage& usage, const QLocale& locale) {
    QStringList lines{QStringLiteral("USAGE: %1 words · %2-day streak · %3 min saved")
                          .arg(locale.toString(usage.words()))
                          .arg(usage.streak())
                          .arg(usage.minutesSaved())};
    for (const Milestone& rung : Milestone::all()) {
        // A milestone is reached at exactly its word count, not one word later.
        const QString mark = usage.words() < rung.words ? QStringLiteral("🔒") : QStringLiteral("✓");
        const QString count = locale.toString(rung.words).leftJustified(8, ' ', true);
        lines << "  " + mark + " " + count + " " + rung.title;
    }
    return lines;
}

int usage() {
    auto defaults = Platform::defaultsSuite(appDomain);
    if (!defaults)
        defaults = Platform::standardDefaults();
    const Usage counter(defaults);
    for (const QString& line : usageLines(counter, QLocale::system()))
        printLine(line);
    return 0;
}

QString gameCheckLine(const GameGuard::Reason& reason) {
    return "GAMECHECK: " +
           (reason ? "would pause for " + *reason : QStringLiteral("nothing to pause for"));
}

int gameCheck() {
    const auto scratch = scratchCopyOf(*Platform::standardDefaults());
    // Declared outside the block so that it outlives the guard. The block ends the guard and the
    // preferences before the scratch suite is emptied, so neither is left to write into it.
    GameGuard::Reason reason;
    {
        Preferences prefs(scratch);
        GameGuard guard(prefs);
        guard.evaluate();
        reason = guard.reason();
    }
    scratch->removeAll();
    printLine(gameCheckLine(reason));
    return 0;
}

} // namespace ToolModes
