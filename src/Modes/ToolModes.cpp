/*
 * Prints two short console reports, one on usage and milestones, one on the game guard. Each is
 * split in two: one function builds the text from the values it is given, the other fetches the
 * live state, prints it and returns 0. The exit status therefore says nothing about what was
 * found.
 */
#include "Modes/ToolModes.h"

#include "App/ProgramServices.h"
#include "Model/Preferences.h"
#include "Model/Usage.h"
#include "Platform/SettingsStore.h"
#include "Runtime/ConsoleLines.h"

namespace ToolModes {

namespace {

const QString appDomain = QStringLiteral("dev.quillerbay.wispen");

using Runtime::printLine;

} // namespace

QStringList usageLines(const Usage& usage, const QLocale& locale) {
    QStringList lines{QStringLiteral("USAGE: %1 words · %2-day streak · %3 min saved")
                          .arg(locale.toString(usage.words()))
                          .arg(usage.streak())
                          .arg(usage.minutesSaved())};
    for (const Milestone& rung : Milestone::all()) {
        // A rung counts as reached at exactly its word count, not one word later.
        const QString mark = usage.words() < rung.words ? QStringLiteral("🔒") : QStringLiteral("✓");
        // Padded to eight characters so that the titles line up: "5,000" gets three spaces.
        const QString count = locale.toString(rung.words).leftJustified(8, ' ', true);
        lines << "  " + mark + " " + count + " " + rung.title;
    }
    return lines;
}

int usage() {
    auto defaults = Platform::settingsStore(appDomain);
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
    GameGuard guard(ProgramServices::gameGuard(), Preferences::shared());
    // The reason is read only after this evaluation, so the line describes the present moment.
    guard.evaluate();
    printLine(gameCheckLine(guard.reason()));
    return 0;
}

} // namespace ToolModes
