#pragma once

#include <QSize>
#include <QString>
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
std::optional<QSizeF> windowSize(const QStringList& arguments);
// The content size the options give a window whose content is `shown` now: "--tall", then
// "--windowsize"; nothing when they change nothing.
std::optional<QSizeF> askedSize(const QStringList& arguments, QSize shown);
// Why a window of `content` points, with "--snapshot" its snapshot too, is larger than may be
// drawn; nothing when it is not.
std::optional<QString> sizeRefusal(const QStringList& arguments, QSizeF content);
// "--fakeupdate VERSION": the version is offered through `updates`, so the tray and every pane
// see the same waiting update.
void offerFakeUpdate(const QStringList& arguments, Updates& updates);

} // namespace SettingsPreview
