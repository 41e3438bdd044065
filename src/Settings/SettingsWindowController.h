#pragma once

#include "Settings/SettingsModel.h"
#include "Settings/SettingsTab.h"

#include <QSize>
#include <memory>

class GameGuard;
class Preferences;
class QLabel;
class QWidget;
class SettingsSaves;
class Updates;
class SettingsView;
class Usage;

namespace Platform {
class SettingsStore;
}

// The one settings window: built on the first `show`, hidden when closed, presented again on
// later requests. Its frame is kept in the settings store and restored when it is built. Above
// the panes, a line says while changes could not be saved.
class SettingsWindowController {
public:
    static constexpr QSize contentSize{760, 580};
    static constexpr QSize minimumSize{680, 460};
    static inline const QString frameKey = QStringLiteral("CorvaneSettings");

    struct Shared {
        Preferences* prefs = nullptr;
        Usage* usage = nullptr;
        Updates* updates = nullptr;
        std::shared_ptr<Platform::SettingsStore> store;
        SettingsSaves* saves = nullptr;
    };

    // Empty members of `shared` take the process's own.
    SettingsWindowController(std::unique_ptr<SettingsModel::Dictation> controller,
                             GameGuard* guardian, Shared shared);
    SettingsWindowController(std::unique_ptr<SettingsModel::Dictation> controller,
                             GameGuard* guardian);
    ~SettingsWindowController();

    void show(SettingsTab tab);

    QWidget* window() const { return windowWidget.get(); }
    // The line that says the settings could not be saved; hidden while they are.
    QLabel* unsavedLine() const { return unsaved; }
    SettingsView* view() const { return content; }
    SettingsModel& model() { return *settingsModel; }

    // The frame is no longer kept (previews of other sizes).
    void stopKeepingFrame();
    void setContentSize(QSize size);

private:
    void build();
    void keepFrame();
    void showSaving();

    std::unique_ptr<SettingsModel::Dictation> dictation;
    Shared shared;
    std::unique_ptr<SettingsModel> settingsModel;
    std::unique_ptr<QWidget> windowWidget;
    SettingsView* content = nullptr;
    QLabel* unsaved = nullptr;
    bool keepsFrame = true;
};
