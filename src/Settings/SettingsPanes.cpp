/*
 * Maps a settings tab to a newly built pane, handing each pane only the shared objects it needs.
 */
#include "Settings/SettingsPanes.h"

#include "Settings/DictionaryPane.h"
#include "Settings/GeneralPane.h"
#include "Settings/PillPane.h"
#include "Settings/SettingsModel.h"
#include "Settings/ShortcutPane.h"
#include "Settings/WritingPane.h"

namespace SettingsPanes {

QWidget* make(SettingsTab tab, SettingsModel& model, Preferences& prefs, Usage& usage,
              Updates& updates) {
    switch (tab) {
    case SettingsTab::shortcut:
        return new ShortcutPane(model, prefs, model.controller.state());
    case SettingsTab::writing:
        return new WritingPane(prefs);
    case SettingsTab::dictionary:
        return new DictionaryPane(prefs);
    case SettingsTab::general:
        return new GeneralPane(model, prefs, updates);
    case SettingsTab::pill:
        return new PillPane(prefs, usage);
    }
    // A value outside the listed tabs gets a blank widget, so the result is never null. No pane is
    // given a parent here, so the caller must take ownership.
    return new QWidget;
}

} // namespace SettingsPanes
