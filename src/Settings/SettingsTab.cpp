/*
 * Ties the settings tabs to their stored names and to what the sidebar and headers show, through
 * one static table. Lookups by tab index the table with the enum's value, while the way back from
 * a stored name scans the rows. The table is built on first use and lives until the program ends,
 * so references handed out by look() stay valid.
 */
#include "Settings/SettingsTab.h"

namespace {

struct Row {
    SettingsTab tab;
    const char* raw;
    SettingsTabLook look;
};

const std::array<Row, 5>& rows() {
    static const std::array<Row, 5> table{{
        {SettingsTab::shortcut,
         "shortcut",
         {"Shortcut", "keyboard.fill", QColor(0x00, 0x7A, 0xFF),
          "Choose the key you hold to talk."}},
        {SettingsTab::writing,
         "writing",
         {"Writing", "textformat", QColor(0xAF, 0x52, 0xDE),
          "How your words are cleaned up, and how they sound in each app."}},
        {SettingsTab::dictionary,
         "dictionary",
         {"Dictionary", "character.book.closed.fill", QColor(0xFF, 0x95, 0x00),
          "Words Tavrin should always get right."}},
        {SettingsTab::pill,
         "pill",
         {"Customization", "paintpalette.fill", QColor(0x58, 0x56, 0xD6),
          "How Tavrin looks while you talk. Point at anything to try it on."}},
        {SettingsTab::general,
         "general",
         {"General", "gearshape.fill", QColor(0x8E, 0x8E, 0x93),
          "Permissions, microphone, games, and everything else."}},
    }};
    return table;
}

const Row& row(SettingsTab tab) {
    // Rows must stand in the enum's order: pill has value 3 and so reads the fourth row.
    return rows()[std::size_t(tab)];
}

} // namespace

QString rawValue(SettingsTab tab) {
    return QString::fromLatin1(row(tab).raw);
}

std::optional<SettingsTab> settingsTabFromRaw(const QString& raw) {
    // The match is exact, case included: "pill" gives SettingsTab::pill, "Pill" or an empty string
    // gives nothing.
    for (const auto& candidate : rows())
        if (raw == QLatin1String(candidate.raw))
            return candidate.tab;
    return std::nullopt;
}

const SettingsTabLook& look(SettingsTab tab) {
    return row(tab).look;
}
