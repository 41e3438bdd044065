#pragma once

#include "Settings/SettingsPane.h"
#include "Text/AppCategory.h"

#include <QString>
#include <functional>
#include <optional>

class Preferences;

// The Writing tab: a writing style per kind of application, the clean-up switches and the
// applications treated as another kind.
class WritingPane : public SettingsPane {
public:
    explicit WritingPane(Preferences& prefs);

    // Asks the user for an application; `AppChooser::choose` unless a test says otherwise.
    std::function<std::optional<QString>()> choose;

    // "Add App…": the chosen application, treated as the kind it would be taken for anyway.
    void addOverride();
    // The polish switch: whether it can be used, and what its line says.
    static bool polishAvailable();

protected:
    void build(QVBoxLayout* column) override;

private:
    void buildStyles(QVBoxLayout* column);
    QWidget* styleRow(AppCategory kind, QWidget* parent);
    void buildCleanup(QVBoxLayout* column);
    void buildOverrides(QVBoxLayout* column);
    QWidget* overrideRow(const QString& bundleID, QWidget* parent);

    Preferences& prefs;
};
