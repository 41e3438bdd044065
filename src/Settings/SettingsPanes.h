#pragma once

#include "Settings/SettingsTab.h"

class Preferences;
class QWidget;
class SettingsModel;
class Updates;
class Usage;

namespace SettingsPanes {

// The pane of a tab.
QWidget* make(SettingsTab tab, SettingsModel& model, Preferences& prefs, Usage& usage,
              Updates& updates);

} // namespace SettingsPanes
