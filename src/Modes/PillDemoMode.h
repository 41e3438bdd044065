#pragma once

#include "Model/PillStyle.h"
#include "Runtime/Scheduler.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class DemoScene;
class QWidget;

// "--pilldemo", "--skindemo", "--celebratedemo" and "--effectdemo": one window showing a
// demonstration scene of pills, or its frames recorded into a folder, until "--seconds".
namespace PillDemoMode {

enum class Scene { clip, tiles, faces, cases, effects, celebrate, skins, colorRow };

// The scene the options choose; the first rule that matches wins.
Scene choose(const QStringList& arguments);
// The scene's size in points before the zoom.
QSizeF sceneSize(Scene scene);
// "--zoom" when it is a positive finite number, else 1.
double zoom(const QStringList& arguments);
// "--scale", the recorded frames' size over the window's, when it is a positive finite number,
// else 1.
double scale(const QStringList& arguments);
// The look of the colour row and the clip scene from "--text", "--grey-dots" and "--size".
PillLook demoLook(const QStringList& arguments);
// The clip scene's look options, read in their order onto `look`.
PillLook clipLook(PillLook look, const QStringList& arguments);
// The scene the options choose, starting at clock time `start`; its widget is `zoom` × its
// size.
std::unique_ptr<DemoScene> makeScene(const QStringList& arguments, double start);

// Why the options ask for a window, or with "--record" frames, larger than may be drawn; nothing
// when they do not.
std::optional<QString> sizeRefusal(const QStringList& arguments);

// "DEMO window <id> rect x,y,width,height": the content area in top-left screen pixels.
QString windowLine(const QWidget& window);

// Writes the window's content, `scale` × its size, as "f00000.png", "f00001.png", ... into
// `folder`: one frame at once, then one every `interval` seconds. A frame that cannot be
// written ends the recording and goes to `failed` with its path.
class FrameRecorder {
public:
    FrameRecorder(const QWidget& window, QString folder, double interval, double scale,
                  std::function<void(const QString&)> failed);
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    void start();
    int frames() const { return counter; }

private:
    void capture();
    void scheduleNext();

    const QWidget& window;
    QString folder;
    double interval;
    double scale;
    std::function<void(const QString&)> failed;
    double began = 0;
    int counter = 0;
    // Frames tried, drawn or not: the next one is due at this multiple of the interval.
    int ticks = 0;
    std::optional<Runtime::Scheduler::TimerId> timer;
};

int run(const QStringList& arguments);

} // namespace PillDemoMode
