#pragma once

#include "Settings/SettingsTab.h"

#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class Preferences;
class QListWidget;
class QStackedWidget;
class SettingsModel;
class Updates;
class TipCard;
class Usage;

// The settings window's content: the sidebar of tabs with their badges on the left, the pane of
// the selected tab on the right with its first-visit tip over it.
class SettingsView : public QWidget {
public:
    SettingsView(SettingsModel& model, Preferences& prefs, Usage& usage, Updates& updates,
                 QWidget* parent = nullptr);
    ~SettingsView() override;

    // The sidebar badge of a tab, or nothing.
    std::optional<QString> badge(SettingsTab tab) const;
    static std::optional<QString> badge(SettingsTab tab, const std::optional<QString>& available,
                                        const std::optional<QString>& justUpdated, bool hasNew);

    QListWidget* sidebar() const { return list; }
    // The pane shown now.
    QWidget* detail() const;
    // The tip card over the pane, when one shows.
    TipCard* tipCard() const { return tip; }
    // How long a tip card takes to fade in or out.
    static constexpr double tipFadeSeconds = 0.2;

    // Makes the pane of a tab; the Customization tab's is given by its own subsystem.
    static std::function<QWidget*(SettingsTab, SettingsModel&, Preferences&, Usage&, Updates&)>&
    paneFactory();

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    // While a tip card shows, Tab and Shift+Tab keep the keys on it.
    bool focusNextPrevChild(bool next) override;

private:
    void refreshSidebar();
    void showTab(SettingsTab tab);
    void refreshTip();
    QWidget* pane(SettingsTab tab);
    // Gives the keys to the first control of the pane shown.
    void focusPane();

    SettingsModel& model;
    Preferences& prefs;
    Usage& usage;
    Updates& updates;
    QListWidget* list = nullptr;
    QStackedWidget* stack = nullptr;
    QWidget* detailArea = nullptr;
    TipCard* tip = nullptr;
    std::map<SettingsTab, QWidget*> panes;
    std::optional<SettingsTab> shownTab;
};
