#pragma once

#include <QSize>
#include <QStringList>
#include <optional>

class Updates;

// "--settingspreview": the settings window alone on a tab, for 12 s or until its snapshot.
namespace SettingsPreview {

inline constexpr double previewSeconds = 12;

int run(const QStringList& arguments);

// The content height "--tall" asks for: its number, else 1500; nothing without "--tall".
std::optional<double> tallHeight(const QStringList& arguments);
// "--windowsize WIDTHxHEIGHT": exactly two numbers, else nothing.
std::optional<QSize> windowSize(const QStringList& arguments);
// "--fakeupdate VERSION": the version is offered through `updates`, so the tray and every pane
// see the same waiting update.
void offerFakeUpdate(const QStringList& arguments, Updates& updates);

} // namespace SettingsPreview
