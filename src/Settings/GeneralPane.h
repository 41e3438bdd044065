#pragma once

#include "Dictation/ModelDownload.h"
#include "Settings/SettingsPane.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

class Preferences;
class SettingsModel;
class Updates;

// The General tab: what's new, permissions, the speech model's download, behaviour, the pause
// for games, a way to report a problem and the About footer.
class GeneralPane : public SettingsPane {
public:
    GeneralPane(SettingsModel& model, Preferences& prefs, Updates& updates);

    // Posted with no object: the application checks for an update, or shows the set-up window.
    static inline const QString checkForUpdatesNotification =
        QStringLiteral("CorvaneCheckForUpdates");
    static inline const QString showOnboardingNotification =
        QStringLiteral("CorvaneShowOnboarding");

    // The sections top to bottom: "What's new" stands second after an update or with one
    // waiting, else after "Games & performance".
    static QStringList sections(bool updateNews, bool modelBusy);
    // A release note's stored date ("2025-03-04") as the user's locale writes it; any other
    // text unchanged.
    static QString date(const QString& stored);

    // The pane is no longer shown: the marks of the last update end, also in the store.
    static void leave(Updates& updates);

    // "Add App…" of the games section: appended once, then the guard looks again.
    void addPauseApp();
    void removePauseApp(const QString& bundleID);

    std::function<std::optional<QString>()> choose;

protected:
    void build(QVBoxLayout* column) override;

private:
    // The shared download is under way or failed: the "Speech model" section shows.
    static bool downloadBusy();
    // The version row's line, for a copy run from its build tree or an installed one.
    static QString versionLine();
    QWidget* makeSection(const QString& id);
    // Puts "What's new" where it stands now and shows the speech model's section while busy.
    void arrange();
    QWidget* whatsNew();
    QWidget* releaseNotes(QWidget* parent);
    QWidget* permissions();
    // A permission with its state and its fix; `missing`, when it gives a text, says why there
    // is nothing to allow yet, in place of the detail and the fix.
    QWidget* permissionRow(const QString& title, const QString& detail,
                           std::function<bool()> granted, std::function<void()> action,
                           std::function<std::optional<QString>()> missing = {});
    QWidget* speechModel();
    QWidget* behavior();
    QWidget* games();
    QWidget* bugReport();
    QWidget* aboutFooter();

    SettingsModel& model;
    Preferences& prefs;
    Updates& updates;
    QVBoxLayout* page = nullptr;
    std::map<QString, QWidget*> sectionWidgets;
    std::optional<QString> pausedShown;
    ModelDownload::State::Case downloadShown;
};
