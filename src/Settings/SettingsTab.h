#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <optional>

// The tabs of the settings window, in sidebar order. Stored and posted by raw value.
enum class SettingsTab { shortcut, writing, dictionary, pill, general };

inline constexpr std::array<SettingsTab, 5> allSettingsTabs{
    SettingsTab::shortcut, SettingsTab::writing, SettingsTab::dictionary, SettingsTab::pill,
    SettingsTab::general};

QString rawValue(SettingsTab tab);
std::optional<SettingsTab> settingsTabFromRaw(const QString& raw);

// What the sidebar row and the pane header of a tab show.
struct SettingsTabLook {
    QString title;
    QString symbol;
    QColor tint;
    QString subtitle;
};
const SettingsTabLook& look(SettingsTab tab);
