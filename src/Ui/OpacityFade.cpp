/*
 * Moves a widget's opacity through a graphics effect, one scheduler callback at a time. run()
 * installs the effect and takes the first step at once; each step works out the opacity from the
 * time elapsed, not from a count of frames, so a late callback does not stretch the fade.
 */
#include "Ui/OpacityFade.h"

#include "Runtime/Scheduler.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <memory>

namespace OpacityFade {

namespace {

struct Run {
    QPointer<QWidget> widget;
    QPointer<QGraphicsOpacityEffect> effect;
    double from;
    double to;
    double start;
    double seconds;
    std::function<void()> done;
};

void step(std::shared_ptr<Run> run) {
    // The effect is null too once another effect has replaced it, since Qt deletes the old one;
    // the fade then stops without calling `done`.
    if (!run->widget || !run->effect)
        return;
    const double elapsed = Runtime::scheduler().now() - run->start;
    const double progress = run->seconds > 0 ? std::clamp(elapsed / run->seconds, 0.0, 1.0) : 1.0;
    // From 0 to 1 at half the time, the eased share is 1 - 0.5³, an opacity of 0.875.
    run->effect->setOpacity(run->from + (run->to - run->from) * eased(progress));
    if (progress < 1) {
        Runtime::scheduler().after(frameInterval, [run] { step(run); });
        return;
    }
    if (run->to >= 1)
        run->widget->setGraphicsEffect(nullptr);
    if (run->done)
        run->done();
}

} // namespace

double eased(double progress) {
    return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(std::clamp(progress, 0.0, 1.0));
}

void run(QWidget* widget, double from, double to, double seconds, std::function<void()> done) {
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(from);
    widget->setGraphicsEffect(effect);
    step(std::make_shared<Run>(
        Run{widget, effect, from, to, Runtime::scheduler().now(), seconds, std::move(done)}));
}

} // namespace OpacityFade
