#pragma once

#include "Settings/SettingsPane.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Preferences;
class SettingsModel;
class SettingsUpdates;

// The General tab: what's new, permissions, the speech model's download, behaviour, the pause
// for games, a way to report a problem and the About footer.
class GeneralPane : public SettingsPane {
public:
    GeneralPane(SettingsModel& model, Preferences& prefs, SettingsUpdates& updates);

    // The sections top to bottom: "What's new" stands second after an update or with one
    // waiting, else after "Games & performance".
    static QStringList sections(bool updateNews, bool modelBusy);
    // A release note's stored date ("2025-03-04") as the user's locale writes it; any other
    // text unchanged.
    static QString date(const QString& stored);

    // "Add App…" of the games section: appended once, then the guard looks again.
    void addPauseApp();
    void removePauseApp(const QString& bundleID);

    std::function<std::optional<QString>()> choose;
    // Opens the bug-report window (the application delegate's).
    static std::function<void()>& reportBug();
    // The product's web pages.
    static inline const QString site = QStringLiteral("https://tavrin.invalid");

protected:
    void build(QVBoxLayout* column) override;

private:
    void addSection(const QString& id, QVBoxLayout* column);
    QWidget* whatsNew();
    QWidget* permissions();
    QWidget* speechModel();
    QWidget* behavior();
    QWidget* games();
    QWidget* bugReport();
    QWidget* aboutFooter();

    SettingsModel& model;
    Preferences& prefs;
    SettingsUpdates& updates;
    std::optional<QString> pausedShown;
};
