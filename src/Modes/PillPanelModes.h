#pragma once

#include "Model/AppState.h"
#include "Runtime/Task.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <stop_token>

class PillController;
class QWidget;

// The command-line modes that show the real pill panel without a dictation.
namespace PillPanelModes {

// "--hudpreview": the pill in the phase the arguments name, for 10 s.
int preview(const QStringList& arguments);
// "--hudloop": the pill through a scripted dictation, over and over, until "--seconds".
int loop(const QStringList& arguments);

// The synthetic level of the preview at `t` seconds: two sines, never below 0.
double previewLevel(double t);
// The loop's speaking level at `t` seconds: 1.8 s of syllables under an arch, then 1 s at 0.03.
double loopLevel(double t);
// The factor "--slow" stretches every duration by; 1 when absent, not a number or not positive.
double slowFactor(const QStringList& arguments);

struct LoopTimes {
    double listening = 2.4;
    double transcribing = 1.2;
    double hidden = 1.2;
};
LoopTimes loopTimes(double slow, bool quick);

// The loop's script on `hud` over `state`; `firstShown` runs once, after the first show.
Task<void> loopScript(AppState& state, PillController& hud, LoopTimes times, double slow,
                      std::function<void()> firstShown, std::stop_token stop = {});

// A snapshot's pixels for each point of the window.
inline constexpr double snapshotScale = 2;

// Renders the window's content at twice its size into a PNG at `path` two seconds from now,
// then ends the process: status 0 when the file was written, 1 otherwise.
void snapshotWindow(QWidget* window, const QString& path);
// The same rendering, now; false when nothing could be drawn or written, or the image would be
// larger than may be drawn.
bool writeSnapshot(QWidget* window, const QString& path);

} // namespace PillPanelModes
