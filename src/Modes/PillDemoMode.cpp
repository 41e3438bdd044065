/*
 * Picks a pill demo scene from the arguments, then shows it in a window or records it as PNG
 * frames until a timer quits the program. choose decides the scene for both sizeRefusal and
 * makeScene, so the size that is checked belongs to the scene that is built. run refuses an
 * oversized picture first and slows the clock before it reads the start time. After that either a
 * FrameRecorder draws frame after frame, each capture scheduling the next, or the window is
 * presented and its place printed at the first paint.
 */
#include "Modes/PillDemoMode.h"

#include "App/Dispatch.h"
#include "Modes/ModeOptions.h"
#include "Modes/PillDemo.h"
#include "Modes/PillPanelModes.h"
#include "Modes/SkinDemo.h"
#include "Orb/OrbEngine.h"
#include "Platform/Screens.h"
#include "Runtime/ConsoleLines.h"
#include "Ui/ImageBounds.h"
#include "Ui/WindowPlacement.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <cmath>

namespace PillDemoMode {

namespace {

bool has(const QStringList& arguments, const char* flag) {
    return arguments.contains(QString::fromLatin1(flag));
}

// An absent flag and a word that lookFromRaw does not accept both give nothing, and clipLook then
// leaves that part of the look alone.
template <class Look> std::optional<Look> option(const QStringList& arguments, const char* flag) {
    const auto value = Dispatch::argAfter(arguments, QString::fromLatin1(flag));
    return value ? lookFromRaw<Look>(*value) : std::nullopt;
}

using Runtime::printLine;

// The name of the demo flag the dispatcher ran, as its failure line begins.
QString modeName(const QStringList& arguments) {
    // The first flag in this list wins, and flag + 2 drops the dashes: "--skindemo" becomes
    // "SKINDEMO".
    for (const char* flag : {"--pilldemo", "--skindemo", "--celebratedemo", "--effectdemo"})
        if (has(arguments, flag))
            return QString::fromLatin1(flag + 2).toUpper();
    return QStringLiteral("PILLDEMO");
}

} // namespace

// The order of the tests settles conflicts. With "--effectdemo" the first of clip, tiles, faces
// and cases wins, and without one of them it is the effects scene. Without "--effectdemo" the
// tiles, faces and cases flags have no effect, and "--clip" goes before "--celebratedemo" and
// "--skindemo". With none of these flags the colour row is shown.
Scene choose(const QStringList& arguments) {
    const bool effects = has(arguments, "--effectdemo");
    if (effects && has(arguments, "--clip"))
        return Scene::clip;
    if (effects && has(arguments, "--tiles"))
        return Scene::tiles;
    if (effects && has(arguments, "--faces"))
        return Scene::faces;
    if (effects && has(arguments, "--cases"))
        return Scene::cases;
    if (effects)
        return Scene::effects;
    if (has(arguments, "--clip"))
        return Scene::clip;
    if (has(arguments, "--celebratedemo"))
        return Scene::celebrate;
    if (has(arguments, "--skindemo"))
        return Scene::skins;
    return Scene::colorRow;
}

QSizeF sceneSize(Scene scene) {
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a scene added without a size.
    switch (scene) {
    case Scene::clip:
        return PillClipView::baseSize;
    case Scene::tiles:
        return TilePauseDemoView::baseSize;
    case Scene::faces:
        return FaceDemoView::baseSize;
    case Scene::cases:
        return EffectCasesDemoView::baseSize;
    case Scene::effects:
        return EffectDemoView::baseSize;
    case Scene::celebrate:
        return CelebrateDemoView::baseSize;
    case Scene::skins:
        return SkinDemoView::baseSize;
    case Scene::colorRow:
        break;
    }
    return PillDemoView::baseSize;
}

// An absent value and one out of range look the same here: both give 1.
double zoom(const QStringList& arguments) {
    return ModeOptions::number(arguments, "--zoom").value_or(1);
}

double scale(const QStringList& arguments) {
    return ModeOptions::number(arguments, "--scale").value_or(1);
}

PillLook demoLook(const QStringList& arguments) {
    PillLook look;
    look.cheeks = true;
    look.showsText = has(arguments, "--text");
    const QString size = Dispatch::argAfter(arguments, "--size").value_or(QString());
    // A missing size and an unknown word both end as medium.
    look.size = size == "small"   ? PillSize::small
                : size == "large" ? PillSize::large
                                  : PillSize::medium;
    look.colorfulDots = !has(arguments, "--grey-dots");
    look.faceShape = FaceShape::pill;
    return look;
}

// Each flag overrides its own part of the given look, and the order matters for the effects:
// "--effect" comes after "--face", so with both the effect list set for the face is replaced.
// keepAllowedEffects must run after each change of the effects or the face shape, as it does in
// all three places below.
PillLook clipLook(PillLook look, const QStringList& arguments) {
    if (const auto skin = option<PillColor>(arguments, "--skin"))
        look.color = *skin;
    if (const auto face = option<FaceStyle>(arguments, "--face")) {
        look.effects = {PillEffect::face};
        look.keepAllowedEffects();
        look.face = *face;
    }
    if (has(arguments, "--colored"))
        look.faceColored = true;
    if (const auto glasses = Dispatch::argAfter(arguments, "--glasses"))
        look.glasses = savedGlassesStyle(*glasses);
    if (const auto shape = option<FaceShape>(arguments, "--shape")) {
        look.faceShape = *shape;
        look.keepAllowedEffects();
    }
    // "--build" names the one build there is, so it changes nothing.
    if (const auto effect = option<PillEffect>(arguments, "--effect")) {
        look.effects = {*effect};
        look.keepAllowedEffects();
    }
    if (const auto finish = option<PillFinish>(arguments, "--finish"))
        look.finish = *finish;
    if (const auto flavor = option<MarshmallowFlavor>(arguments, "--marshmallow"))
        look.marshmallow = *flavor;
    if (const auto thinking = option<ThinkingStyle>(arguments, "--thinking"))
        look.thinking = *thinking;
    return look;
}

std::unique_ptr<DemoScene> makeScene(const QStringList& arguments, double start) {
    const double z = zoom(arguments);
    // The cases scene and the effects scene are both given this one list, in this order.
    const std::vector effects{PillEffect::face, PillEffect::pixels, PillEffect::gradient,
                              PillEffect::equalizer};
    std::unique_ptr<DemoScene> scene;
    switch (choose(arguments)) {
    case Scene::clip:
        scene = std::make_unique<PillClipView>(clipLook(demoLook(arguments), arguments), start);
        break;
    case Scene::tiles:
        scene = std::make_unique<TilePauseDemoView>();
        break;
    case Scene::faces:
        scene = std::make_unique<FaceDemoView>(start);
        break;
    case Scene::cases:
        scene = std::make_unique<EffectCasesDemoView>(start, effects);
        break;
    case Scene::effects:
        scene = std::make_unique<EffectDemoView>(
            start, effects,
            std::vector{PillColor::rainbow, PillColor::ocean, PillColor::galaxy, PillColor::gold});
        break;
    case Scene::celebrate:
        scene = std::make_unique<CelebrateDemoView>(
            start, Dispatch::argAfter(arguments, "--updated"), has(arguments, "--rainbow"));
        break;
    case Scene::skins:
        scene = std::make_unique<SkinDemoView>(z, start,
                                               std::vector{PillColor::rainbow, PillColor::sunset,
                                                           PillColor::ocean, PillColor::aurora,
                                                           PillColor::galaxy, PillColor::gold});
        break;
    case Scene::colorRow:
        scene = std::make_unique<PillDemoView>(z, demoLook(arguments), start);
        break;
    }
    scene->setWindowTitle("Tavrin pill demo");
    // The window is the base size times the zoom: the colour row of 600 by 200 at zoom 1.5 becomes
    // 900 by 300. sizeRefusal works from the same product, so the two must change together.
    scene->resize((sceneSize(choose(arguments)) * z).toSize());
    return scene;
}

// Checks the window in every run, and when recording also a single frame, which is the window
// times "--scale": 600 by 200 at scale 2 means frames of 1200 by 400. Nothing is returned when
// neither is refused.
std::optional<QString> sizeRefusal(const QStringList& arguments) {
    const QSizeF window = sceneSize(choose(arguments)) * zoom(arguments);
    if (auto refused = ImageBounds::tooLarge("the window", ImageBounds::windowPixels(window)))
        return refused;
    if (!Dispatch::argAfter(arguments, "--record"))
        return std::nullopt;
    return ImageBounds::refusal("a frame", window * scale(arguments));
}

// The four numbers are the top left corner in global coordinates, then the width and the height,
// in Qt's device-independent units.
QString windowLine(const QWidget& window) {
    const QPoint origin = window.mapToGlobal(QPoint(0, 0));
    return QString("DEMO window %1 rect %2,%3,%4,%5")
        .arg(window.winId())
        .arg(origin.x())
        .arg(origin.y())
        .arg(window.width())
        .arg(window.height());
}

// The window is kept by reference, so it must outlive the recorder.
FrameRecorder::FrameRecorder(const QWidget& window, QString folder, double interval, double scale,
                             std::function<void(const QString&)> failed)
    : window(window), folder(std::move(folder)), interval(interval), scale(scale),
      failed(std::move(failed)) {}

// The pending callback holds this, so it has to be cancelled before the recorder is gone.
FrameRecorder::~FrameRecorder() {
    if (timer)
        Runtime::scheduler().cancel(*timer);
}

void FrameRecorder::start() {
    QDir().mkpath(folder);
    // Set before the first capture, because capture ends in scheduleNext, which counts from this
    // time.
    began = Runtime::scheduler().now();
    capture();
}

// Each frame is due at its own multiple of the interval, so the count over a run does not
// drift with the timer's rounding.
void FrameRecorder::scheduleNext() {
    // With a start at 10 and an interval of 0.5, the third capture leaves ticks at 3, so the next
    // frame is due at 11.5. If it is 11.2 by then, the delay is 0.3.
    const double due = began + ticks * interval;
    timer = Runtime::scheduler().after(due - Runtime::scheduler().now(), [this] {
        // This timer has fired, so its handle is dropped before capture stores a new one. If
        // capture stops instead, the destructor finds nothing to cancel.
        timer.reset();
        capture();
    });
}

void FrameRecorder::capture() {
    // ticks counts attempts and sets the timing, while counter counts written files and names
    // them. An attempt without an image uses up a tick but no number, so the file names have no
    // gaps.
    ++ticks;
    const QString path = QDir(folder).filePath(QString::asprintf("f%05d.png", counter));
    QImage image((QSizeF(window.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // QImage is null for an empty size or when its memory can't be had. The frame is then skipped
    // and the next one still scheduled.
    if (!image.isNull()) {
        // Lets the scene paint in its own units onto the larger image: a window of 360 by 110 at
        // scale 2 fills 720 by 220 pixels.
        image.setDevicePixelRatio(scale);
        // An opaque scene covers every pixel itself.
        if (!window.testAttribute(Qt::WA_OpaquePaintEvent))
            image.fill(Qt::transparent);
        // QWidget::render is not const, hence the cast. DrawChildren without DrawWindowBackground
        // keeps the widget's background out of the picture, so the transparent fill stays behind
        // the scene.
        const_cast<QWidget&>(window).render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        if (!image.save(path, "PNG")) {
            // Returning here skips scheduleNext, so the first failed write ends the recording.
            failed(path);
            return;
        }
        ++counter;
    }
    scheduleNext();
}

int run(const QStringList& arguments) {
    if (const auto refused = sizeRefusal(arguments)) {
        printLine(modeName(arguments) + " FAIL: " + *refused);
        return 1;
    }
    // Has to come before makeScene, whose start time is read from this clock. A slow factor of 4
    // sets the time scale to 0.25.
    OrbClock::setTimeScale(1 / PillPanelModes::slowFactor(arguments));
    // Closing the window does not end the run, which goes on until an exit call.
    qApp->setQuitOnLastWindowClosed(false);
    const auto scene = makeScene(arguments, OrbClock::animationTime());
    // Declared after the scene and so destroyed before it, as the recorder refers to the scene.
    std::unique_ptr<FrameRecorder> recorder;
    if (const auto folder = Dispatch::argAfter(arguments, "--record")) {
        // Frames are drawn from the scene, never read from the screen, so its window is never
        // mapped at all: nothing shows, takes the mouse or paints twice.
        scene->setWindowFlag(Qt::FramelessWindowHint);
        scene->setAttribute(Qt::WA_DontShowOnScreen);
        scene->setAttribute(Qt::WA_TransparentForMouseEvents);
        scene->show();
        // The rate becomes seconds between frames: "--fps 25" gives 0.04, and 30 is used when the
        // option is absent or out of range.
        recorder = std::make_unique<FrameRecorder>(
            *scene, *folder, 1 / ModeOptions::number(arguments, "--fps").value_or(30),
            scale(arguments), [](const QString& path) {
                Runtime::printErrorLine("Tavrin: could not write frame " + path);
                // Queued: the first frame is written before the loop runs.
                QMetaObject::invokeMethod(
                    qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
            });
        recorder->start();
    } else {
        // Printed once the window is on screen, where the window manager has placed it.
        scene->onFirstPaint([shown = scene.get()] { printLine(windowLine(*shown)); });
        WindowPlacement::present(*Platform::windowFor(scene.get()), true);
    }
    // Ends both kinds of run with status 0. For a recording it also sets the length, so the number
    // of frames is about this time multiplied by the frame rate.
    Runtime::scheduler().after(Dispatch::seconds(arguments, 14), [] { QCoreApplication::exit(0); });
    return qApp->exec();
}

} // namespace PillDemoMode
